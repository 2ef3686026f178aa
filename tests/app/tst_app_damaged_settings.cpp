// A launch over a settings file the app cannot read: a folder where the file belongs,
// a file far larger than a profile, one of zeros (as a crash leaves a file being
// written), or one of bytes that are no text (one program for each, as the file is read
// once per process). The user is told over the first screen that a copy was kept, and the
// app goes on afresh with a file of its own.
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"
#include "ui/core/Util.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {
constexpr qint64 kLargeBytes = 2 * 1024 * 1024;
constexpr qint64 kZeroBytes = 4096;
// Lines of bytes that are no text, as another file's written over the profile.
const QByteArray kGarbage = QByteArray(60, char(0xc3)).append('\n').repeated(40);

const QString kTold = QStringLiteral(
    "本机保存的设置无法读取，已另存一份并恢复默认设置。之前登录的账号请重新登录，推送、Wi-Fi下观看等请重新设置。");

// Where the app keeps its settings, worked out before anything has opened them.
QString settingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("UserDefaults.ini"));
}
} // namespace

class TestAppDamagedSettings : public QObject {
    Q_OBJECT
    QStringList m_announced;

private Q_SLOTS:
    void initTestCase()
    {
        const QString path = settingsPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
#ifdef JR_SETTINGS_AS_FOLDER
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        QFile note(path + QStringLiteral("/inner/note"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("kept");
#elif defined(JR_SETTINGS_ZEROS)
        QFile zeros(path);
        QVERIFY(zeros.open(QIODevice::WriteOnly));
        QVERIFY(zeros.resize(kZeroBytes));
#elif defined(JR_SETTINGS_GARBAGE)
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        QCOMPARE(garbage.write(kGarbage), qint64(kGarbage.size()));
#else
        // Readable words at its head, as a profile that grew: none of them is taken.
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write("[General]\nuserFistLogin=true\nisLogin=true\n");
        QVERIFY(large.resize(kLargeBytes));
#endif
        jr::a11y::setAnnouncementListener([this](QWidget *, const QString &text) { m_announced << text; });
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    }

    void cleanupTestCase() { jr::a11y::setAnnouncementListener({}); }

    void damagedSettingsAreToldAndStartAfresh()
    {
        const QString path = settingsPath();
        // Launched as the program launches, its first frame held until painted.
        jr::holdUntilFirstFrame();
        AppDelegate delegate;
        jr::Application::shared()->setDelegate(&delegate);
        const auto unset = qScopeGuard([] { jr::Application::shared()->setDelegate(nullptr); });
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        runAfterFirstPaint(delegate.window(), [] { jr::firstFrameShown(); });
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        QApplication::setActiveWindow(delegate.window());

        // Told, over the welcome pages the lost settings bring back.
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QVERIFY(!jr::isFirstFrameHeld());
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        QCOMPARE(alert->title(), QStringLiteral("提 示"));
        QCOMPARE(alert->message(), kTold);
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
        QVERIFY(delegate.newfeatureController());
        QCOMPARE(delegate.window()->rootViewController(), delegate.newfeatureController());
        // On the screen, on top of what the window shows.
        QLabel *words = nullptr;
        for (QLabel *label : alert->findChildren<QLabel *>())
            if (label->text() == kTold)
                words = label;
        QVERIFY(words);
        QVERIFY(jr::test::isOnScreen(words));
        QCOMPARE(delegate.window()->childAt(words->mapTo(delegate.window(), words->rect().center())), words);
        // And to a screen reader: an alert of those words, told as it showed.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(alert);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("提 示"));
        QCOMPARE(iface->text(QAccessible::Description), kTold);
        QTRY_VERIFY(m_announced.contains(QStringLiteral("提 示 ") + kTold));

        // The file as it was, kept beside.
        const QFileInfo kept(path + QStringLiteral(".unreadable"));
#ifdef JR_SETTINGS_AS_FOLDER
        QVERIFY(kept.isDir());
        QFile note(kept.filePath() + QStringLiteral("/inner/note"));
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("kept"));
#elif defined(JR_SETTINGS_ZEROS)
        QVERIFY(kept.isFile());
        QCOMPARE(kept.size(), kZeroBytes);
#elif defined(JR_SETTINGS_GARBAGE)
        QFile copy(kept.filePath());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), kGarbage);
#else
        QVERIFY(kept.isFile());
        QCOMPARE(kept.size(), kLargeBytes);
#endif

        // The keys are on 确定: Return closes it, and the app goes on.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        JRNewfeatureViewController *pages = delegate.newfeatureController();
        pages->showPage(pages->pageCount() - 1);
        QTRY_VERIFY(pages->startButton()->isVisible());
        QTest::mouseClick(pages->startButton(), Qt::LeftButton);
        QTRY_COMPARE(delegate.window()->rootViewController(),
                     static_cast<jr::ViewController *>(delegate.navigationController()));

        // What it stores now goes to a settings file of its own, read back as written.
        QVERIFY(jr::UserDefaults::standard().synchronize());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFileInfo(path).isSymLink());
        QSettings stored(path, QSettings::IniFormat);
        QCOMPARE(stored.value(kUserFistLoginKey).toBool(), true);
        // Said once.
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(m_announced.count(QStringLiteral("提 示 ") + kTold), 1);
    }
};

JR_TEST_GUI_MAIN(TestAppDamagedSettings)
#include "tst_app_damaged_settings.moc"
