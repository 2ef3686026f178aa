#include "settings/screens/JRWebPage.h"

JRWebPage::JRWebPage(QWidget *parent) : JRWebController(parent) {}

void JRWebPage::viewDidLoad()
{
    // The first load starts as the view is made: listen before.
    connect(this, &JRWebController::loadStarted, this, [this] { setLoading(true); });
    // A failed load ends the busy state too; the page stays blank.
    connect(this, &JRWebController::loadFinished, this, [this] { setLoading(false); });
    JRWebController::viewDidLoad();
    takeKeysOnClick(this);
    if (QWidget *web = contentView())
        web->setAccessibleName(title());
}

void JRWebPage::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
