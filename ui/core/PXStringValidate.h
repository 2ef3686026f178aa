#pragma once

#include <QString>
#include <optional>

// The input rules of the account forms. Each rule must match the whole text,
// which is tested in lower case.
class PXStringValidate {
public:
    // The bare rules.
    struct Rule {
        static bool validateUserName(const QString &text);          // 1-50 non-blank characters
        static bool validateUserNameNoChar(const QString &text);    // 5-20 digits or "_"
        static bool validateUserVerifyCode(const QString &text);    // exactly 4 digits or "_"
        static bool validateUserNameNoNumber(const QString &text);  // Latin letters only, or nothing
        static bool validatePhoneNumber(const QString &text);       // "1", one of 3-9, nine digits
        static bool validateEmail(const QString &text);
        static bool validateBlank(const QString &text);             // white space only, or nothing
        static bool checkPassword(const QString &text);             // 6-20 letters and digits, both kinds
    };

    // The message to show, or nothing when the text passes. A null or empty
    // text gets the "不为空" message; any other failure the format message.
    static std::optional<QString> validateUserName(const QString &text);
    static std::optional<QString> validateUserVerifyCode(const QString &text);
    static std::optional<QString> checkPassword(const QString &text);
    static std::optional<QString> validatePhoneNumber(const QString &text);
    static std::optional<QString> validateEmail(const QString &text);
};
