// Without the web module beside the program, an in-app page says so where the page
// would be, instead of a blank grey area.
#include "news/core/ConsultingItem.h"
#include "news/core/ConsultingManger.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "ui/web/JRWebController.h"
#include "ui/web/JRWebModule.h"

#include <QLabel>
#include <QtTest/QtTest>

namespace {
// A window of the given size with a stack over an empty screen.
struct Stage {
    jr::Window window;
    jr::NavigationController *nav = new jr::NavigationController(new jr::ViewController);

    explicit Stage(const QSize &size)
    {
        window.setRootViewController(nav);
        window.resize(size);
        window.show();
    }
};
} // namespace

class TestWebMissing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageSaysWhyItIsEmpty_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    void pageSaysWhyItIsEmpty()
    {
        QFETCH(QSize, size);
        Stage stage(size);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        jr::NavigationController *nav = stage.nav;
        JRWebController *page = JRWebController::withBundlePage(QString::fromUtf8("用户协议"), QStringLiteral("agree"));
        nav->pushViewController(page, false);
        QTRY_COMPARE(nav->topViewController(), page);

        QVERIFY(!jr::web::module());
        QVERIFY(!jr::web::loadError().isEmpty());
        QVERIFY(!page->contentView());
        auto *notice = page->findChild<QWidget *>(QStringLiteral("webUnavailable"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->geometry(), page->rect());
        QStringList texts;
        for (QLabel *label : notice->findChildren<QLabel *>()) {
            QVERIFY(label->isVisible());
            QVERIFY(label->wordWrap());
            // Whole, not cut: as wide as the page allows and as tall as its lines.
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
            texts << label->text();
        }
        QCOMPARE(texts, (QStringList{QString::fromUtf8("无法显示网页"),
                                     QString::fromUtf8("应用缺少显示网页的组件，请重新安装应用。")}));
        QVERIFY(notice->accessibleName().contains(QString::fromUtf8("无法显示网页")));
    }

    // An article's body is a web page too: the note stands where the body would,
    // under the picture and the title, inside the article's column.
    void articleSaysWhyItsBodyIsEmpty_data() { pageSaysWhyItIsEmpty_data(); }
    void articleSaysWhyItsBodyIsEmpty()
    {
        QFETCH(QSize, size);
        Stage stage(size);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        jr::NavigationController *nav = stage.nav;
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("3"));
        item->setContent(QStringLiteral("<p>正文</p>"));
        ConsultingManger manager;
        auto *detail = new JRConsultingDetailController;
        detail->setConsultingItem(item);
        detail->setConsultingManger(&manager);
        nav->pushViewController(detail, false);
        QTRY_COMPARE(nav->topViewController(), detail);

        QWidget *notice = nullptr;
        QTRY_VERIFY((notice = detail->findChild<QWidget *>(QStringLiteral("webUnavailable"))) && notice->isVisible());
        const QRect shown(notice->mapTo(detail, QPoint()), notice->size());
        QVERIFY(shown.top() >= JRConsultingDetailController::kPictureHeight);
        QVERIFY(shown.left() >= 0 && shown.right() < detail->width());
        for (QLabel *label : notice->findChildren<QLabel *>()) {
            QVERIFY(label->isVisible());
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }
};

int main(int argc, char **argv)
{
    // As if the module were not beside the program.
    qputenv("JR_WEB_MODULE", "/nonexistent/libjrweb.so");
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    TestWebMissing tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_web_missing.moc"
