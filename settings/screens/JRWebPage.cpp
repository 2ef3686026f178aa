#include "settings/screens/JRWebPage.h"

JRWebPage::JRWebPage(QWidget *parent) : JRWebController(parent) {}

void JRWebPage::viewDidLoad()
{
    JRWebController::viewDidLoad();
    installBackKeys(this);
    QWebEngineView *web = contentView();
    if (!web)
        return;
    web->setAccessibleName(title());
    connect(web, &QWebEngineView::loadStarted, this, [this] {
        setLoading(true);
        Q_EMIT loadStarted();
    });
    connect(web, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A failed load ends the busy state too; the page stays blank.
        setLoading(false);
        Q_EMIT loadFinished(ok);
    });
    if (m_address.isValid())
        web->load(m_address);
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
