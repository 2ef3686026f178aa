// Unwrapping a web-service reply (XML root text -> JSON object) against a bare
// JSON parse of the same text. The unwrap should cost at most twice the parse.
#include "bench/BenchmarkMain.h"
#include "net/WebServiceReply.h"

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

// The same page with its texts unencoded.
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

// Both in one loop, for the ratio the goal is stated in (unwrap / JSON parse, at
// most 2): 0 the encoded page, 1 the plain Chinese text (libxml2 reads
// non-ASCII text on a slower path, so this pair shows the worst case).
void BM_UnwrapOverJsonRatio(benchmark::State &state)
{
    const QByteArray &json = state.range(0) ? kPlainJson : kJson;
    const QByteArray &envelopeBytes = state.range(0) ? kPlainEnvelope : kEnvelope;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.anchor([&] {
            QJsonDocument doc = QJsonDocument::fromJson(json);
            benchmark::DoNotOptimize(doc);
        });
        bool ok = true;
        clock.subject([&] {
            jr::WebServiceResult result = jr::classifyWebServiceReply(200, "text/xml; charset=utf-8", envelopeBytes);
            ok = result.ok() && result.reply().infoList().size() == 100;
            benchmark::DoNotOptimize(result);
        });
        if (!ok) {
            jrbench::fail(state, "unwrap failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * envelopeBytes.size());
    clock.report(state, "json_us", "unwrap_us");
}
BENCHMARK(BM_UnwrapOverJsonRatio)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    return jrbench::runBenchmarks(argc, argv);
}
