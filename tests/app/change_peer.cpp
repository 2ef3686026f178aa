// Another start of the app with one change out: it logs in, makes the change on its
// screen as a user does, prints "pressed" and runs until SIGTERM (which quits as the
// app does) or a kill; what its HUD says meanwhile, a line each ("told" and the texts).
// Arguments: the application name whose data folder holds the record of changes, the
// server's address, the change ("article comment", "class comment", "feedback",
// "nickname"), what it asks for, the user name and password; for a class comment, its
// package and course.
#include "tests/account/AccountTestSupport.h"
#include "tests/support/TypeText.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "net/AFWebServiceClient.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "platform/core/QuitSignals.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/Window.h"
#include "settings/screens/JRFeedBackController.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "video/screens/ClassCommentSending.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Logs in through the shared web service client, builds a window whose navigation controller is
// shown without a bar, then picks one change by its argument and drives its screen with simulated
// clicks and typing. After printing "pressed", it polls the shared HUD until the event loop ends.
// The user provider at startup reads the login state that logIn sets, so logging in must come
// before any screen sends. Exit codes: 2 for bad arguments or an unknown change, 3 for a failed
// login, 4 when a screen never shows or a toolbar never expands.
bool logIn(const QString &name, const QString &password)
{
    // The callback fills this optional; qWaitFor keeps the event loop running for up to 20 seconds
    // until it is set.
    std::optional<jr::WebServiceResult> result;
    AFWebServiceClient::sharedClient()->validateUserWithUserName(name, password,
                                                                 [&](const jr::WebServiceResult &r) { result = r; });
    // A timeout, a failed result or an empty data array all count as a failed login; only the
    // first element of the data is used.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000) || !result->ok()
        || result->reply().data().isEmpty())
        return false;
    JRCenterInfo &user = JRCenterInfo::sharedInstance();
    user.setPassWord(password);
    user.setUserInfosWithDict(result->reply().data().first().toObject());
    // The login flag is set last, after the password and user fields, so the provider never
    // reports a user whose fields are still empty.
    user.setIsLogin(true);
    return true;
}

bool show(jr::NavigationController *nav, jr::ViewController *screen)
{
    // The push is not animated, but the wait still needs the event loop until the screen is on top
    // and visible; after 10 seconds it gives up and main exits with 4.
    nav->pushViewController(screen, false);
    return QTest::qWaitFor([&] { return nav->topViewController() == screen && screen->isVisible(); }, 10000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Seven arguments mean the program plus six; nine add a package and a course. A class comment
    // given only seven arguments falls through to the final else and exits with 2.
    if (argc != 7 && argc != 9)
        return 2;
    const QStringList args = app.arguments();
    QCoreApplication::setApplicationName(args.at(1));
    jr::quitOnSignals();
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(args.at(2)));
    // Reports the current user only while the login flag is set, and nullopt otherwise.
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        const JRCenterInfo &info = JRCenterInfo::sharedInstance();
        if (!info.isLogin())
            return std::nullopt;
        return jr::WebServiceUser{info.UserId(), info.UserName()};
    });
    // The in-memory store is installed before logIn stores the password.
    JRCenterInfo::setPasswordStore(std::make_shared<jr::test::MemoryPasswordStore>());
    if (!logIn(args.at(5), args.at(6)))
        return 3;

    jr::Window window;
    auto *root = new jr::ViewController;
    auto *nav = new jr::NavigationController(root);
    nav->setNavigationBarHidden(true);
    JRAppContext::setNavigationController(nav);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();

    const QString change = args.at(3);
    const QString text = args.at(4);
    if (change == QLatin1String("article comment")) {
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("3"));
        item->setRemarkCount(QStringLiteral("0"));
        auto *screen = new JRCommentsController;
        screen->setConsultingItem(item);
        if (!show(nav, screen))
            return 4;
        // The click lands at (40, 15) inside the send view; text is set only after the toolbar
        // reports it has expanded.
        QTest::mouseClick(screen->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        if (!QTest::qWaitFor([&] { return screen->toolBar()->isExpanded(); }, 10000))
            return 4;
        screen->toolBar()->textView()->setText(text);
        QTest::mouseClick(screen->toolBar()->upSendButton(), Qt::LeftButton);
    } else if (change == QLatin1String("class comment") && argc == 9) {
        auto *screen = new jr::ViewController;
        if (!show(nav, screen))
            return 4;
        // The HUD is created on the navigation controller before sending and is handed to
        // sendClassComment, with arguments 7 and 8 as package and course.
        const auto sending = JRHUDManager::sharedInstance()->progressHUDOnView(nav, nullptr, 0,
                                                                                QStringLiteral("正在发表"), QString());
        jr::video::sendClassComment(sending, {screen, nav}, args.at(7), args.at(8), text, {}, {});
    } else if (change == QLatin1String("feedback")) {
        auto *screen = new JRFeedBackController;
        if (!show(nav, screen))
            return 4;
        jr::test::typeText(screen->textView(), text);
        jr::test::typeText(screen->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    } else if (change == QLatin1String("nickname")) {
        auto *screen = new JRChangeUserInfoController(0, {});
        // The field starts with the current nickname and is cleared before typing, so it ends up
        // holding only the new text.
        screen->setStr(JRCenterInfo::sharedInstance().NickName());
        if (!show(nav, screen))
            return 4;
        screen->contentView()->textField()->clear();
        jr::test::typeText(screen->contentView()->textField(), text);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    } else {
        return 2;
    }
    // Flushed at once so a reader on a pipe sees the line without waiting for the buffer.
    std::printf("pressed\n");
    std::fflush(stdout);
    QString said;
    QTimer watch;
    // Prints only when the text changes. With no HUD the text is empty, so nothing prints until
    // one appears; label "A" with empty details prints "told A ".
    QObject::connect(&watch, &QTimer::timeout, [&said] {
        jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
        const QString now = hud ? hud->labelText() + QLatin1Char(' ') + hud->detailsLabelText() : QString();
        if (now == said)
            return;
        said = now;
        std::printf("told %s\n", now.toUtf8().constData());
        std::fflush(stdout);
    });
    watch.start(5);
    return app.exec();
}
