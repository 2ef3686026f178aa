/*
 * Checks account-form input against regular expressions. Each rule anchors its pattern to the
 * whole text, lower-cases the text and matches it. The form methods turn a failed rule into one of
 * two Chinese messages: one when the text is empty and one when the text is present but wrongly
 * formed.
 */
#include "ui/core/PXStringValidate.h"

#include <QRegularExpression>

namespace {

// Whole-text match on the lower-case form, with Unicode classes for \s and \d
// as the original engine had them.
bool matches(const QString &text, const QString &pattern)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::UseUnicodePropertiesOption);
    // Because the text is lower-cased first, the A-Z ranges in the patterns never match anything,
    // and upper-case input is judged as lower case.
    return re.match(text.toLower()).hasMatch();
}

std::optional<QString> message(bool passes, const QString &text, const char *emptyMessage, const char *formatMessage)
{
    if (passes)
        return std::nullopt;
    // A null QString also counts as empty and gets the "不为空" message.
    return QString::fromUtf8(text.isEmpty() ? emptyMessage : formatMessage);
}

} // namespace

bool PXStringValidate::Rule::validateUserName(const QString &text)
{
    return matches(text, QStringLiteral("^\\S{1,50}$"));
}

bool PXStringValidate::Rule::validateUserNameNoChar(const QString &text)
{
    // Letters fail here: "12345" and "1_2_3" pass, "abc12" does not.
    return matches(text, QStringLiteral("^[\\d_]{5,20}$"));
}

bool PXStringValidate::Rule::validateUserVerifyCode(const QString &text)
{
    return matches(text, QStringLiteral("^[\\d_]{4,4}$"));
}

bool PXStringValidate::Rule::validateUserNameNoNumber(const QString &text)
{
    return matches(text, QStringLiteral("^[a-zA-Z]*$"));
}

bool PXStringValidate::Rule::validatePhoneNumber(const QString &text)
{
    // The second digit is 3-9; "|" is not a digit.
    return matches(text, QStringLiteral("^1[3-9][0-9]{9}$"));
}

bool PXStringValidate::Rule::validateEmail(const QString &text)
{
    return matches(text, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
}

bool PXStringValidate::Rule::validateBlank(const QString &text)
{
    // Also true for the empty text, since * allows zero characters.
    return matches(text, QStringLiteral("\\s*"));
}

bool PXStringValidate::Rule::checkPassword(const QString &text)
{
    // The two lookaheads reject a text made of digits only or letters only: "abc123" passes,
    // "123456" and "abcdef" fail, and "abc_12" fails the character class.
    return matches(text, QStringLiteral("^(?![0-9]+$)(?![a-zA-Z]+$)[0-9A-Za-z]{6,20}$"));
}

std::optional<QString> PXStringValidate::validateUserName(const QString &text)
{
    return message(Rule::validateUserName(text), text, "用户名不为空", "用户名格式错误");
}

std::optional<QString> PXStringValidate::validateUserVerifyCode(const QString &text)
{
    return message(Rule::validateUserVerifyCode(text), text, "验证码不为空", "验证码格式错误");
}

std::optional<QString> PXStringValidate::checkPassword(const QString &text)
{
    return message(Rule::checkPassword(text), text, "密码不为空", "密码长度不小于6位，必须包含字母和数字");
}

std::optional<QString> PXStringValidate::validatePhoneNumber(const QString &text)
{
    return message(Rule::validatePhoneNumber(text), text, "手机号码不为空", "手机号码格式错误");
}

std::optional<QString> PXStringValidate::validateEmail(const QString &text)
{
    return message(Rule::validateEmail(text), text, "邮箱不为空", "邮箱格式错误");
}
