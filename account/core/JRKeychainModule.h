#pragma once

#include "account/core/JRPasswordStore.h"

#include <QString>
#include <QtPlugin>

// The system keychain behind one small interface: QtKeychain (and what it brings)
// lives in a module loaded the first time a password is stored or read.
class JRKeychainModule {
public:
    virtual ~JRKeychainModule() = default;
    // A store on the system keychain under that service name.
    virtual JRPasswordStore *createStore(const QString &service) = 0;
};

#define JRKeychainModule_iid "org.jrapp.JRKeychainModule/1.0"
Q_DECLARE_INTERFACE(JRKeychainModule, JRKeychainModule_iid)

namespace jr::account {

// The module, loaded on the first call (main thread); nullptr when it cannot be loaded.
JRKeychainModule *keychainModule();
bool isKeychainModuleLoaded();

} // namespace jr::account
