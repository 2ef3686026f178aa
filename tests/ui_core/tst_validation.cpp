/*
 * Runs each PXStringValidate check on a table of inputs and compares the message it returns. A
 * check returns no value when the text passes, or the message to show when it fails. Empty input
 * gets a message of its own, different from the format message. A second table covers three Rule
 * predicates, which return a plain bool.
 */
#include "ui/core/PXStringValidate.h"
#include "tests/support/TestIsolation.h"

#include <functional>

using Check = std::function<std::optional<QString>(const QString &)>;
// Registers Check so it can be a QTest data column.
Q_DECLARE_METATYPE(Check)

class TestValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
    void unusedRules_data();
    void unusedRules();
};

void TestValidation::messages_data()
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: passes

    const Check user = &PXStringValidate::validateUserName;
    const Check code = &PXStringValidate::validateUserVerifyCode;
    const Check phone = &PXStringValidate::validatePhoneNumber;
    const Check mail = &PXStringValidate::validateEmail;
    const Check pass = &PXStringValidate::checkPassword;

    QTest::newRow("user empty") << user << "" << "用户名不为空";
    // A null string is treated like an empty one.
    QTest::newRow("user null") << user << QString() << "用户名不为空";
    // Text made only of blanks is not empty, so it gets the format message.
    QTest::newRow("user blanks") << user << "   " << "用户名格式错误";
    QTest::newRow("user blank inside") << user << "zhang san" << "用户名格式错误";
    QTest::newRow("user 50") << user << QString(50, QLatin1Char('x')) << "";
    // 50 characters is the longest name that passes.
    QTest::newRow("user 51") << user << QString(51, QLatin1Char('x')) << "用户名格式错误";
    QTest::newRow("user chinese") << user << "张三" << "";
    // The ideographic space counts as a blank, like an ASCII space.
    QTest::newRow("user ideographic space") << user << QStringLiteral("张\u3000三") << "用户名格式错误";

    QTest::newRow("code 1234") << code << "1234" << "";
    // The code needs exactly four characters, and "_" is accepted where letters are not.
    QTest::newRow("code 12_4") << code << "12_4" << "";
    QTest::newRow("code 123") << code << "123" << "验证码格式错误";
    QTest::newRow("code 12345") << code << "12345" << "验证码格式错误";
    QTest::newRow("code abcd") << code << "abcd" << "验证码格式错误";
    QTest::newRow("code empty") << code << "" << "验证码不为空";

    QTest::newRow("phone 13x") << phone << "13800138000" << "";
    QTest::newRow("phone 19x") << phone << "19912345678" << "";
    // The second digit 2 is rejected, while 3 and 9 pass.
    QTest::newRow("phone 12x") << phone << "12800138000" << "手机号码格式错误";
    QTest::newRow("phone 10 digits") << phone << "1380013800" << "手机号码格式错误";
    // A bar in place of a digit fails, so only digits are accepted.
    QTest::newRow("phone bar is no digit") << phone << "1|800138000" << "手机号码格式错误";
    QTest::newRow("phone empty") << phone << "" << "手机号码不为空";

    QTest::newRow("mail ok") << mail << "li.si@exam-prep.com" << "";
    QTest::newRow("mail upper case") << mail << "LI@EXAMPLE.ORG" << "";
    // The top-level domain must be 2 to 5 letters: 1 and 6 both fail.
    QTest::newRow("mail 1-letter tld") << mail << "li@example.c" << "邮箱格式错误";
    QTest::newRow("mail 6-letter tld") << mail << "li@example.museum" << "邮箱格式错误";
    // Blanks at either end are not trimmed away.
    QTest::newRow("mail leading blank") << mail << " li@example.com" << "邮箱格式错误";
    QTest::newRow("mail trailing blank") << mail << "li@example.com " << "邮箱格式错误";
    QTest::newRow("mail no at") << mail << "example.com" << "邮箱格式错误";
    QTest::newRow("mail empty") << mail << "" << "邮箱不为空";

    const QString longMessage = QStringLiteral("密码长度不小于6位，必须包含字母和数字");
    QTest::newRow("pass abc123") << pass << "abc123" << "";
    // Upper-case letters count as letters.
    QTest::newRow("pass ABC123 tested in lower case") << pass << "ABC123" << "";
    QTest::newRow("pass letters only") << pass << "abcdef" << longMessage;
    QTest::newRow("pass digits only") << pass << "123456" << longMessage;
    QTest::newRow("pass 5 chars") << pass << "abc12" << longMessage;
    QTest::newRow("pass 20 chars") << pass << QStringLiteral("a1").repeated(10) << "";
    // The password must be 6 to 20 characters and hold both letters and digits.
    QTest::newRow("pass 21 chars") << pass << QStringLiteral("a1").repeated(10) + "b" << longMessage;
    QTest::newRow("pass blank inside") << pass << "abc 123" << longMessage;
    QTest::newRow("pass empty") << pass << "" << "密码不为空";
}

void TestValidation::messages()
{
    QFETCH(Check, check);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // A value means a failure, and it holds the message.
    const std::optional<QString> result = check(text);
    if (message.isEmpty())
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
    else
        QCOMPARE(result.value_or(QStringLiteral("<passed>")), message);
}

void TestValidation::unusedRules_data()
{
    // 0, 1 and 2 select the three Rule predicates in the switch below.
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passes");
    // validateUserNameNoChar passes only five or more digits.
    QTest::newRow("noChar 5 digits") << 0 << "12345" << true;
    QTest::newRow("noChar 4 digits") << 0 << "1234" << false;
    QTest::newRow("noChar letters") << 0 << "abcde" << false;
    QTest::newRow("noNumber letters") << 1 << "Zhang" << true;
    // Empty text holds no digit, so it passes validateUserNameNoNumber.
    QTest::newRow("noNumber empty") << 1 << "" << true;
    QTest::newRow("noNumber digit") << 1 << "zhang3" << false;
    QTest::newRow("blank empty") << 2 << "" << true;
    // Tabs count as blank, as spaces do.
    QTest::newRow("blank spaces and tab") << 2 << " \t " << true;
    QTest::newRow("blank text") << 2 << " a " << false;
}

void TestValidation::unusedRules()
{
    QFETCH(int, rule);
    QFETCH(QString, text);
    QFETCH(bool, passes);
    bool result = false;
    switch (rule) {
    case 0: result = PXStringValidate::Rule::validateUserNameNoChar(text); break;
    case 1: result = PXStringValidate::Rule::validateUserNameNoNumber(text); break;
    case 2: result = PXStringValidate::Rule::validateBlank(text); break;
    }
    QCOMPARE(result, passes);
}

JR_TEST_MAIN(TestValidation)
#include "tst_validation.moc"
