#include "course/screens/JROpenClassController.h"

#include "ui/widgets/JRPlaceholder.h"

JROpenClassController::JROpenClassController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("公开课"));
}

void JROpenClassController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JROpenClassController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}
