// The keychain module: the only code of the app that links QtKeychain. The program
// loads it the first time a password is kept or read (account/core/JRKeychainModule.h).
#include "account/core/JRKeychainModule.h"

class JRKeychainStoreModule : public QObject, public JRKeychainModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRKeychainModule_iid)
    Q_INTERFACES(JRKeychainModule)

public:
    JRPasswordStore *createStore(const QString &service) override { return new JRKeychainPasswordStore(service); }
};

#include "JRKeychainStoreModule.moc"
