// Unwrapping a web-service reply (XML root text -> JSON object) against a bare
// JSON parse of the same text. The unwrap should cost at most twice the parse.
#include "net/WebServiceReply.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

QString encoded(const QString &text)
{
    // The server's encoded text: base64 with "+" "/" "=" swapped.
    return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
}

// A page of 100 articles as the news list gets it: the article record's fields,
// its text fields in the encoded form.
QByteArray articlePageJson()
{
    QJsonArray list;
    for (int i = 0; i < 100; ++i) {
        const QString id = QString::number(10000 + i);
        list.append(QJsonObject{
            {"InfoId", id},
            {"Title", encoded(QStringLiteral("2026年基金从业资格考试第%1期复习要点与真题解析").arg(i))},
            {"PubDate", "2026-12-12 08:30:00"},
            {"Image", encoded(QStringLiteral("http://127.0.0.1:8765/images/news/%1.jpg").arg(i))},
            {"HotImage", encoded(QStringLiteral("http://127.0.0.1:8765/images/news/hot%1.jpg").arg(i))},
            {"PdfUrl", ""},
            {"Hits", QString::number(1000 + 7 * i)},
            {"Description", encoded(QStringLiteral("本期重点讲解证券投资基金的分类与估值方法，第%1讲。").arg(i))},
            {"ShareContent", encoded(QStringLiteral("分享：基金从业考试复习要点 第%1期").arg(i))},
            {"RemarkCount", QString::number(i % 13)},
            {"ShareLink", QStringLiteral("http://127.0.0.1:8765/share/news/%1").arg(id)},
        });
    }
    const QJsonObject page{{"InfoCount", 1234}, {"PageCount", 124}, {"InfoList", list}};
    const QJsonObject reply{{"Result", "1"}, {"ErrorMsg", ""}, {"Data", QJsonArray{page}}, {"time", "2026-12-12 09:00:00"}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray envelope(const QByteArray &json)
{
    QByteArray escaped = json;
    escaped.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">" + escaped + "</string>";
}

// The same page with its texts unencoded: libxml2 reads non-ASCII text on a
// slower path, so this pair shows the worst case.
QByteArray plainTextPageJson()
{
    QByteArray json = articlePageJson();
    QJsonDocument doc = QJsonDocument::fromJson(json);
    QJsonObject reply = doc.object();
    QJsonArray data = reply.value("Data").toArray();
    QJsonObject page = data.first().toObject();
    QJsonArray list = page.value("InfoList").toArray();
    for (auto it = list.begin(); it != list.end(); ++it) {
        QJsonObject o = it->toObject();
        for (const char *key : {"Title", "Description", "ShareContent"}) {
            QString v = o.value(key).toString().replace('_', '+').replace('*', '/').replace('%', '=');
            o.insert(key, QString::fromUtf8(QByteArray::fromBase64(v.toLatin1())));
        }
        *it = o;
    }
    page.insert("InfoList", list);
    reply.insert("Data", QJsonArray{page});
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

const QByteArray kJson = articlePageJson();
const QByteArray kEnvelope = envelope(kJson);
const QByteArray kPlainJson = plainTextPageJson();
const QByteArray kPlainEnvelope = envelope(kPlainJson);

void BM_RawJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(kJson);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * kJson.size());
}
BENCHMARK(BM_RawJsonParse);

void BM_UnwrapReply(benchmark::State &state)
{
    for (auto _ : state) {
        jr::WebServiceResult result = jr::classifyWebServiceReply(200, "text/xml; charset=utf-8", kEnvelope);
        if (!result.ok() || result.reply().infoList().size() != 100)
            state.SkipWithError("unwrap failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * kEnvelope.size());
}
BENCHMARK(BM_UnwrapReply);

void BM_RawJsonParse_PlainText(benchmark::State &state)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(kPlainJson);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_RawJsonParse_PlainText);

void BM_UnwrapReply_PlainText(benchmark::State &state)
{
    for (auto _ : state) {
        jr::WebServiceResult result = jr::classifyWebServiceReply(200, "text/xml; charset=utf-8", kPlainEnvelope);
        if (!result.ok() || result.reply().infoList().size() != 100)
            state.SkipWithError("unwrap failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_UnwrapReply_PlainText);

// Both in one loop, for the ratio the goal is stated in (unwrap / JSON parse, at
// most 2): 0 the encoded page, 1 the plain Chinese text.
void BM_UnwrapOverJsonRatio(benchmark::State &state)
{
    const QByteArray &json = state.range(0) ? kPlainJson : kJson;
    const QByteArray &envelopeBytes = state.range(0) ? kPlainEnvelope : kEnvelope;
    qint64 jsonNs = 0, unwrapNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        QJsonDocument doc = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(doc);
        jsonNs += clock.nsecsElapsed();
        clock.start();
        jr::WebServiceResult result = jr::classifyWebServiceReply(200, "text/xml; charset=utf-8", envelopeBytes);
        benchmark::DoNotOptimize(result);
        unwrapNs += clock.nsecsElapsed();
        if (!result.ok())
            state.SkipWithError("unwrap failed");
    }
    state.counters["json_us"] = jsonNs / 1e3 / double(state.iterations());
    state.counters["unwrap_us"] = unwrapNs / 1e3 / double(state.iterations());
    state.counters["ratio"] = double(unwrapNs) / double(jsonNs);
}
BENCHMARK(BM_UnwrapOverJsonRatio)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
