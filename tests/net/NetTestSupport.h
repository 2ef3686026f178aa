#pragma once

#include "net/AFWebServiceClient.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QtTest>

#include <memory>

namespace nettest {

// Everything one call of the client hands back, recorded for the test.
struct Outcome {
    int calls = 0;
    bool onMainThread = false;
    std::optional<jr::WebServiceResult> result;
};

// A completion that records into a shared Outcome (the test may end before a late call).
inline jr::WebServiceCompletion recorder(const std::shared_ptr<Outcome> &out)
{
    return [out](const jr::WebServiceResult &r) {
        ++out->calls;
        out->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        out->result = r;
    };
}

// Form decoding as a server does it: '+' is a space, then percent escapes.
inline QList<QPair<QString, QString>> parseForm(const QByteArray &raw)
{
    QList<QPair<QString, QString>> out;
    if (raw.isEmpty())
        return out;
    for (const QByteArray &part : raw.split('&')) {
        const int eq = part.indexOf('=');
        auto decode = [](QByteArray b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b.replace('+', ' '))); };
        out.append({decode(eq < 0 ? part : part.left(eq)), eq < 0 ? QString() : decode(part.mid(eq + 1))});
    }
    return out;
}

} // namespace nettest
