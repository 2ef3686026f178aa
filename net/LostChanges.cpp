#include "net/LostChanges.h"

#include "net/AFWebServiceClient.h"

#include <QElapsedTimer>
#include <QHash>

namespace jr {

namespace {

struct Noted {
    QString content;
    qint64 sentAt = 0;
};

QHash<QString, Noted> &noted()
{
    static QHash<QString, Noted> changes;
    return changes;
}

} // namespace

qint64 LostChanges::now()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void LostChanges::note(const QString &what, const QString &content, qint64 sentAt)
{
    noted().insert(what, Noted{content, sentAt});
}

std::optional<qint64> LostChanges::pending(const QString &what, const QString &content)
{
    const auto it = noted().constFind(what);
    if (it == noted().cend() || it->content != content)
        return std::nullopt;
    return qMax<qint64>(0, now() - it->sentAt);
}

void LostChanges::forget(const QString &what)
{
    noted().remove(what);
}

bool LostChanges::mayStillArrive(qint64 sentAt)
{
    return now() < sentAt + AFWebServiceClient::sharedClient()->changeDeadlineMs();
}

} // namespace jr
