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
    jr::navitem::setRightItemWithEmpty(navigationItem());

    JRWebModule *engine = jr::web::module();
    if (!engine)
        return;
    QWidget *web = engine->createView(this, {});
    web->setObjectName(QStringLiteral("contentView"));
    web->setGeometry(0, 0, width(), height());
    m_contentView = web;
    // No base address: the pages are self-contained and must not reach out.
    engine->setHtml(web, m_content, QUrl());
    web->show();
}

void JRWebController::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    if (m_contentView && jr::web::module())
        jr::web::module()->runJavaScript(m_contentView, script, std::move(result));
    else if (result)
        result(QVariant());
}

void JRWebController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(0, 0, width(), height());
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
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRWebController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}
