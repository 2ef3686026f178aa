#include "exam/screens/JRExamController.h"

#include "ui/widgets/JRPlaceholder.h"

JRExamController::JRExamController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("我的习题"));
}

void JRExamController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRExamController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}
