/*
 * A screen that creates its web view in viewDidLoad through the web module, or puts an unavailable
 * notice in its place when the module is missing, and keeps either one the size of the whole
 * screen. Every load goes through startLoad, which prefers a remote address over the stored HTML
 * and does nothing until the view exists; load() and reload() only record or repeat the request.
 * Appearing shows the navigation bar, and disappearing takes focus out of the page and hides the
 * bar again.
 */
#include "ui/web/JRWebController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/NavBarButtonItem.h"

#include "ui/web/JRWebModule.h"

#include <QFile>
#include <QUrl>

JRWebController::JRWebController(QWidget *parent) : JRBaseController(parent) {}

JRWebController::~JRWebController() = default;

QString JRWebController::bundlePage(const QString &name)
{
    // The name is put into the resource path as it stands; a page that is missing or cannot be
    // read gives an empty string.
    QFile file(QStringLiteral(":/pages/%1.html").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

JRWebController *JRWebController::withBundlePage(const QString &title, const QString &pageName)
{
    auto *controller = new JRWebController;
    controller->setTitle(title);
    controller->setContent(bundlePage(pageName));
    return controller;
}

void JRWebController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    // The right side of the bar is set to an empty item.
    jr::navitem::setRightItemWithEmpty(navigationItem());

    JRWebModule *engine = jr::web::module();
    if (!engine) {
        QWidget *notice = jr::web::createUnavailableNotice(this);
        notice->setGeometry(0, 0, width(), height());
        m_notice = notice;
        notice->show();
        return;
    }
    JRWebViewOptions options;
    // The finished callback can arrive after the screen is gone; the guarded pointer makes it skip
    // the signal then.
    QPointer<JRWebController> self(this);
    options.loadFinished = [self](bool ok) {
        if (self)
            Q_EMIT self->loadFinished(ok);
    };
    QWidget *web = engine->createView(this, options);
    web->setObjectName(QStringLiteral("contentView"));
    web->setGeometry(0, 0, width(), height());
    m_contentView = web;
    // The load is started before the view is shown.
    startLoad();
    web->show();
}

void JRWebController::load(const QUrl &url)
{
    // The address is always stored, so a call made before viewDidLoad is used when startLoad first
    // runs.
    m_address = url;
    if (m_contentView)
        startLoad();
}

void JRWebController::reload()
{
    if (m_contentView)
        startLoad();
}

void JRWebController::startLoad()
{
    JRWebModule *engine = jr::web::module();
    if (!engine || !m_contentView)
        return;
    Q_EMIT loadStarted();
    // A valid address takes precedence over the stored content text.
    if (m_address.isValid())
        engine->load(m_contentView, m_address);
    else
        // No base address: the pages are self-contained and must not reach out.
        engine->setHtml(m_contentView, m_content, QUrl());
}

void JRWebController::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    // Without a view or the module, the result callback still runs once, with an empty QVariant,
    // so a caller waiting on it still gets an answer.
    if (m_contentView && jr::web::module())
        jr::web::module()->runJavaScript(m_contentView, script, std::move(result));
    else if (result)
        result(QVariant());
}

void JRWebController::runPageScript(const QString &script, std::function<void(const QVariant &)> result)
{
    if (m_contentView && jr::web::module())
        jr::web::module()->runPageScript(m_contentView, script, std::move(result));
    else if (result)
        result(QVariant());
}

void JRWebController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(0, 0, width(), height());
    if (m_notice)
        m_notice->setGeometry(0, 0, width(), height());
}

void JRWebController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRWebController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    // Any focused widget inside the page gives up its focus, so the departing page does not keep
    // keyboard input.
    jr::web::letGoOfKeys(m_contentView);
    // The bar is hidden again, since the outer stack shows it only while this screen is on top.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRWebController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}
