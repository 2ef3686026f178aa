#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#if __has_include(<QApplication>)
#include <QApplication>
#define JR_TEST_GUI_APPLICATION QApplication
#elif __has_include(<QGuiApplication>)
#include <QGuiApplication>
#define JR_TEST_GUI_APPLICATION QGuiApplication
#endif

namespace jr::test {

// Points HOME and the XDG folders at a fresh temporary folder so a test never
// reads or writes the user's real profile, and parallel tests never meet.
// Must be created before the Q(Core)Application; the folder is removed when it dies.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment &) = delete;
    IsolatedEnvironment &operator=(const IsolatedEnvironment &) = delete;

    // The root of the temporary profile (empty if none is active).
    static QString root();

private:
    QTemporaryDir m_dir;
};

} // namespace jr::test

// Like QTEST_GUILESS_MAIN / QTEST_MAIN, with an isolated profile.
#define JR_TEST_MAIN(TestClass)                                  \
    int main(int argc, char **argv)                              \
    {                                                            \
        jr::test::IsolatedEnvironment jrIsolation_;              \
        QCoreApplication app(argc, argv);                        \
        TestClass tc;                                            \
        QTEST_SET_MAIN_SOURCE_PATH                               \
        return QTest::qExec(&tc, argc, argv);                    \
    }

// QApplication when the test links Qt6::Widgets, else QGuiApplication (Qt6::Gui).
#define JR_TEST_GUI_MAIN(TestClass)                              \
    int main(int argc, char **argv)                              \
    {                                                            \
        jr::test::IsolatedEnvironment jrIsolation_;              \
        JR_TEST_GUI_APPLICATION app(argc, argv);                 \
        TestClass tc;                                            \
        QTEST_SET_MAIN_SOURCE_PATH                               \
        return QTest::qExec(&tc, argc, argv);                    \
    }
