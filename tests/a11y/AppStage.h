#pragma once

// The launched app both screen-reader walks go through, against the stand-in.
#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestServer.h"

#include <QtTest>

#include <memory>

namespace a11ytest {

// Starts the stand-in and points the app at it, online, past the welcome pages.
inline std::unique_ptr<jr::test::TestServer> startStandIn()
{
    // The calls carry the app's version, as the launcher sets it.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    auto server = std::make_unique<jr::test::TestServer>();
    if (!server->isRunning())
        return nullptr;
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server->baseUrl()));
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    jr::UserDefaults::standard().setBool(QStringLiteral("userFistLogin"), true);
    jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    return server;
}

// Launches the app and waits for its window; nullptr when either fails.
inline AppDelegate *launch()
{
    auto *delegate = new AppDelegate;
    jr::Application::shared()->setDelegate(delegate);
    if (!delegate->didFinishLaunchingWithOptions({}) || !QTest::qWaitForWindowExposed(delegate->window())) {
        jr::Application::shared()->setDelegate(nullptr);
        delete delegate;
        return nullptr;
    }
    return delegate;
}

inline void close(AppDelegate *&delegate)
{
    if (!delegate)
        return;
    for (auto *alert : jr::AlertView::visibleAlerts())
        alert->dismiss();
    jr::Application::shared()->setDelegate(nullptr);
    delete std::exchange(delegate, nullptr);
}

} // namespace a11ytest
