#include "account/core/JRKeychainModule.h"

#include "platform/core/LateModule.h"

#include <QTimer>

namespace {

jr::LateModule<JRKeychainModule> &late()
{
    static jr::LateModule<JRKeychainModule> module(JR_KEYCHAIN_MODULE_FILE, "JR_KEYCHAIN_MODULE");
    return module;
}

// No keychain at all: nothing is kept, as with a keychain service that is not running.
class NoKeychainStore : public JRPasswordStore {
public:
    void write(const QString &, const QString &, WriteDone done) override { later([done] { if (done) done(false); }); }
    void read(const QString &, ReadDone done) override { later([done] { if (done) done(std::nullopt); }); }
    void remove(const QString &, std::function<void()> done) override { later([done] { if (done) done(); }); }

private:
    // Answers come later, as the keychain's do.
    static void later(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }
};

} // namespace

namespace jr::account {

JRKeychainModule *keychainModule()
{
    return late().get();
}

bool isKeychainModuleLoaded()
{
    return late().isLoaded();
}

} // namespace jr::account

std::shared_ptr<JRPasswordStore> makeKeychainPasswordStore(const QString &service)
{
    if (JRKeychainModule *module = jr::account::keychainModule())
        return std::shared_ptr<JRPasswordStore>(module->createStore(service));
    return std::make_shared<NoKeychainStore>();
}
