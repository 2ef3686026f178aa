/*
 * Keeps one web view, created on demand through the web module, and reparents it onto whichever
 * widget asks for the loading animation. An event filter on that host watches for resizes so the
 * view keeps covering it. Both the host and the view are held by guarded pointers, so a deleted
 * one reads as null. The view is released when the application is about to quit, in the
 * destructor, or on request, and is made again on next use.
 */
#include "ui/web/JRLoadingManager.h"

#include "ui/web/JRWebModule.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QUrl>

JRLoadingManager::JRLoadingManager() : QObject(nullptr)
{
    // The web engine must be gone before the application object is.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &JRLoadingManager::releaseWebView);
}

JRLoadingManager::~JRLoadingManager()
{
    releaseWebView();
}

JRLoadingManager *JRLoadingManager::sharedInstance()
{
    // The instance is allocated once and never deleted, so its destructor does not run at process
    // exit; the aboutToQuit connection does the releasing instead.
    static JRLoadingManager *instance = new JRLoadingManager; // main thread only, lives for the process
    return instance;
}

void JRLoadingManager::releaseWebView()
{
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = nullptr;
    // Deleting through a null QPointer does nothing, so a second release is harmless.
    delete m_loadingWebView.data();
}

QWebEngineView *JRLoadingManager::loadingWebView()
{
    if (!m_loadingWebView) {
        JRWebModule *engine = jr::web::module();
        // Without the web module there is no animation, and callers treat nullptr as having
        // nothing to show.
        if (!engine)
            return nullptr;
        QWidget *web = engine->createView(nullptr, {});
        web->setObjectName(QStringLiteral("loadingWebView"));
        web->setAttribute(Qt::WA_TransparentForMouseEvents);
        web->setFocusPolicy(Qt::NoFocus);
        web->setContextMenuPolicy(Qt::NoContextMenu);
        QFile file(QString::fromLatin1(kPageResource));
        // If the resource cannot be read, the view gets empty HTML.
        const QString html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        engine->setHtml(web, html, QUrl());
        m_loadingWebView = web;
    }
    return static_cast<QWebEngineView *>(m_loadingWebView.data());
}

QWidget *JRLoadingManager::host() const
{
    return m_host;
}

void JRLoadingManager::showWebLoadingOnView(QWidget *view, LoadingBlock)
{
    if (!view)
        return;
    QWidget *web = loadingWebView();
    if (!web)
        return;
    // When the animation moves to another host, the old host stops being watched.
    if (m_host && m_host != view)
        m_host->removeEventFilter(this);
    if (web->parentWidget() != view) {
        web->setParent(view);
        // The host may go away with the animation still on it; take it off first.
        connect(view, &QObject::destroyed, web, [web, view] {
            if (web->parentWidget() == view)
                web->setParent(nullptr);
        });
    }
    m_host = view;
    view->installEventFilter(this);
    web->setGeometry(view->rect());
    web->show();
    web->raise();
}

void JRLoadingManager::webLoadingDismiss(bool, double, QWidget *, LoadingBlock)
{
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = nullptr;
    // Dismissing detaches the view rather than deleting it, so the loaded page is reused by the
    // next show.
    if (m_loadingWebView && m_loadingWebView->parentWidget()) {
        m_loadingWebView->hide();
        m_loadingWebView->setParent(nullptr);
    }
}

bool JRLoadingManager::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the current host are followed; every event is passed on.
    if (watched == m_host && event->type() == QEvent::Resize && m_loadingWebView)
        m_loadingWebView->setGeometry(m_host->rect());
    return QObject::eventFilter(watched, event);
}
