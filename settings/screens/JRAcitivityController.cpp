#include "settings/screens/JRAcitivityController.h"

#include "ui/widgets/JRPlaceholder.h"

JRAcitivityController::JRAcitivityController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("发现"));
}

void JRAcitivityController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRAcitivityController::runScript(const QString &script)
{
    m_scripts.append(script);
}
