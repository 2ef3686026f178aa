#include "account/core/JRCenterInfo.h"

#include "account/core/JRPasswordStore.h"
#include "platform/core/UserDefaults.h"
#include "ui/core/JRStringCipher.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Fields taken from a record as they come; the others are sealed and opened.
bool isPlainField(const QString &field)
{
    static const QStringList plain{QStringLiteral("Avatar"), QStringLiteral("Birthday"), QStringLiteral("CIDType"),
                                   QStringLiteral("Gender"), QStringLiteral("UserId")};
    return plain.contains(field);
}

// A record value that is not text (a number, null) is brought to text; null stays "no value".
QString plainValue(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

std::shared_ptr<JRPasswordStore> &storeSlot()
{
    static std::shared_ptr<JRPasswordStore> store;
    return store;
}

// Runs fn on the main thread: the keychain jobs need its event loop.
void onMain(QObject *context, std::function<void()> fn)
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    else
        fn();
}

} // namespace

const QStringList &JRCenterInfo::profileFieldNames()
{
    static const QStringList names{
        QStringLiteral("Avatar"),   QStringLiteral("Birthday"),    QStringLiteral("CIDNum"),
        QStringLiteral("CIDType"),  QStringLiteral("Email"),       QStringLiteral("FixPhone"),
        QStringLiteral("Gender"),   QStringLiteral("MSNNum"),      QStringLiteral("MailAddress"),
        QStringLiteral("Mobile"),   QStringLiteral("Name"),        QStringLiteral("NickName"),
        QStringLiteral("PersonalSignature"), QStringLiteral("PostCode"), QStringLiteral("QQNum"),
        QStringLiteral("UserId"),   QStringLiteral("UserName")};
    return names;
}

const QStringList &JRCenterInfo::textFieldNames()
{
    static const QStringList names = profileFieldNames() + QStringList{QStringLiteral("PassWord")};
    return names;
}

const QStringList &JRCenterInfo::flagNames()
{
    static const QStringList names{QStringLiteral("wifiEnable"), QStringLiteral("PSHEnable"),
                                   QStringLiteral("rememberPass"), QStringLiteral("isLogin")};
    return names;
}

JRCenterInfo &JRCenterInfo::sharedInstance()
{
    // A function-local static is created once even when first calls race.
    static JRCenterInfo *info = new JRCenterInfo; // never released, like the user it stands for
    return *info;
}

JRCenterInfo::JRCenterInfo()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
    reload();
}

void JRCenterInfo::setPasswordStore(std::shared_ptr<JRPasswordStore> store)
{
    storeSlot() = std::move(store);
    // A new store may hold anything.
    sharedInstance().m_keychainMayHold = true;
}

std::shared_ptr<JRPasswordStore> JRCenterInfo::passwordStore()
{
    if (!storeSlot())
        storeSlot() = makeKeychainPasswordStore();
    return storeSlot();
}

QString JRCenterInfo::text(const QString &field) const
{
    QMutexLocker l(&m_mutex);
    return m_texts.value(field);
}

void JRCenterInfo::setText(const QString &field, const QString &value)
{
    {
        QMutexLocker l(&m_mutex);
        auto it = m_texts.constFind(field);
        const QString old = it == m_texts.constEnd() ? QString() : *it;
        if (old.isNull() == value.isNull() && old == value)
            return;
        m_texts.insert(field, value);
        if (field == QLatin1String("PassWord"))
            ++m_passwordGeneration;
        else if (field == QLatin1String("UserId"))
            ++m_loginSession;
    }
    Q_EMIT fieldChanged(field, value);
}

bool JRCenterInfo::flag(const QString &field) const
{
    QMutexLocker l(&m_mutex);
    return m_flags.value(field, false);
}

void JRCenterInfo::setFlag(const QString &field, bool value)
{
    {
        QMutexLocker l(&m_mutex);
        if (m_flags.value(field, false) == value)
            return;
        m_flags.insert(field, value);
        if (field == QLatin1String("isLogin"))
            ++m_loginSession;
    }
    Q_EMIT fieldChanged(field, value);
    if (field == QLatin1String("isLogin"))
        Q_EMIT isLoginChanged(value);
}

void JRCenterInfo::reload()
{
    auto &d = jr::UserDefaults::standard();
    for (const QString &field : profileFieldNames()) {
        const QVariant v = d.objectForKey(field);
        const bool usable = v.isValid() && (v.typeId() == QMetaType::QString || v.canConvert<double>());
        setText(field, usable ? v.toString() : QString());
    }
    for (const QString &field : flagNames())
        setFlag(field, d.boolForKey(field));
    // An older build kept the password in the clear: drop it from the file.
    if (d.objectForKey(kPasswordKey).isValid()) {
        d.removeObjectForKey(kPasswordKey);
        d.synchronize();
    }
    setPassWord(QString());
    // The last save ran with "remember" on: the keychain may hold the password.
    m_keychainMayHold = rememberPass();
    if (rememberPass())
        onMain(this, [this] { restorePassword(); });
}

bool JRCenterInfo::saveUserInfo()
{
    auto &d = jr::UserDefaults::standard();
    for (const QString &field : profileFieldNames()) {
        const QString v = text(field);
        if (v.isNull())
            d.removeObjectForKey(field);
        else
            d.setObject(field, v);
    }
    d.removeObjectForKey(kPasswordKey);
    for (const QString &field : flagNames())
        d.setBool(field, flag(field));
    const bool kept = d.synchronize();
    onMain(this, [this] { storePassword(); });
    return kept;
}

void JRCenterInfo::storePassword()
{
    const auto store = passwordStore();
    const QString password = PassWord();
    if (rememberPass() && !password.isEmpty()) {
        m_keychainMayHold = true;
        store->write(kPasswordKey, password, [this](bool stored) {
            // Silence would have the user expect the password back next time.
            if (!stored && !m_saidNotKept) {
                m_saidNotKept = true;
                Q_EMIT passwordNotKept();
            }
        });
    } else if (m_keychainMayHold) {
        // Only when something may be there: a keychain may ask the user to unlock it.
        m_keychainMayHold = false;
        store->remove(kPasswordKey, {});
    }
}

void JRCenterInfo::restorePassword()
{
    quint64 generation;
    {
        QMutexLocker l(&m_mutex);
        generation = m_passwordGeneration;
    }
    passwordStore()->read(kPasswordKey, [this, generation](std::optional<QString> password) {
        {
            QMutexLocker l(&m_mutex);
            // A password typed meanwhile wins over the stored one.
            if (generation != m_passwordGeneration)
                return;
        }
        if (!password || password->isEmpty() || !rememberPass())
            return;
        setPassWord(*password);
        Q_EMIT passwordRestored();
    });
}

QString JRCenterInfo::analyseDic(const QJsonObject &record, const QString &key)
{
    const QJsonValue v = record.value(key);
    const QString sealed = plainValue(v);
    if (sealed.isEmpty())
        return QStringLiteral("");
    const QString opened = JRStringCipher::openSealed(sealed);
    return opened.isNull() ? QStringLiteral("") : opened;
}

bool JRCenterInfo::setUserInfosWithDict(const QJsonObject &record)
{
    for (const QString &field : profileFieldNames()) {
        if (isPlainField(field))
            setText(field, plainValue(record.value(field)));
        else
            setText(field, analyseDic(record, field));
    }
    return saveUserInfo();
}

QVariantMap JRCenterInfo::getUserInfoDict() const
{
    // Every field that holds a value, empty text included: the server takes the
    // record member for member. Only a field the record never had is left out.
    QVariantMap map;
    for (const QString &field : profileFieldNames()) {
        const QString v = text(field);
        if (!v.isNull())
            map.insert(field, v);
    }
    return map;
}

quint64 JRCenterInfo::loginSession() const
{
    QMutexLocker l(&m_mutex);
    return m_loginSession;
}

void JRCenterInfo::beginLogin()
{
    QMutexLocker l(&m_mutex);
    ++m_loginSession;
}

void JRCenterInfo::resetUser()
{
    QMutexLocker l(&m_mutex);
    if (!m_texts.value(QStringLiteral("UserId")).isEmpty())
        ++m_loginSession;
    for (const QString &field : profileFieldNames())
        m_texts.insert(field, QStringLiteral(""));
}

void JRCenterInfo::logout()
{
    setIsLogin(false);
    if (!rememberPass())
        setPassWord(QString());
    saveUserInfo();
}

void JRCenterInfo::notifyProfileChanged() { Q_EMIT profileChanged(); }
