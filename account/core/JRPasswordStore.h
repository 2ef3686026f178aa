#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Where a remembered password lives between launches: never the settings file.
// Calls come on the main thread and finish there, possibly later.
class JRPasswordStore {
public:
    using ReadDone = std::function<void(std::optional<QString> password)>;
    using WriteDone = std::function<void(bool stored)>;

    virtual ~JRPasswordStore() = default;
    virtual void write(const QString &key, const QString &password, WriteDone done) = 0;
    // nullopt when nothing is stored or the store cannot be reached.
    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void remove(const QString &key, std::function<void()> done) = 0;
};

// The system keychain's store (JRKeychainPasswordStore), made by the keychain
// module, which is loaded on this first call (account/core/JRKeychainModule.h).
// Without the module nothing is kept, as without a keychain service.
std::shared_ptr<JRPasswordStore> makeKeychainPasswordStore(const QString &service = QStringLiteral("jrapp.account"));

// The system keychain (Secret Service, KWallet, macOS Keychain, Windows
// Credential Store). Without a running keychain service nothing is kept, and
// there is no plain-text fallback. Built into the keychain module only.
class JRKeychainPasswordStore : public JRPasswordStore {
public:
    explicit JRKeychainPasswordStore(const QString &service = QStringLiteral("jrapp.account"));
    void write(const QString &key, const QString &password, WriteDone done) override;
    void read(const QString &key, ReadDone done) override;
    void remove(const QString &key, std::function<void()> done) override;

    // A job that has not answered after this long counts as failed (a hung bus).
    static constexpr int kJobTimeoutMs = 5000;

private:
    QString m_service;
};
