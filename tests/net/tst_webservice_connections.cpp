// What a web method does with a connection that may have gone stale, and with one
// closed before any byte of its reply: against the stand-in on loopback, through a
// relay at its idle limit or with the stand-in hanging up after running the method.
#include "tests/net/NetTestSupport.h"
#include "tests/support/IdleLimitRelay.h"
#include "tests/support/PlainProxy.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QBuffer>
#include <QHostInfo>
#include <QImage>
#include <QRandomGenerator>

using Client = AFWebServiceClient;

namespace {

// A photo-sized picture of noise: a few MB of PNG that no compression shrinks.
QByteArray largePicture()
{
    QImage image(1024, 1024, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The call's outcome once it has answered; null if it has not in 60 s.
std::shared_ptr<nettest::Outcome> callAndWait(const QString &selector, const QVariantList &args)
{
    auto outcome = std::make_shared<nettest::Outcome>();
    Client::sharedClient()->call(selector, args, nettest::recorder(outcome));
    if (!QTest::qWaitFor([&] { return outcome->calls > 0; }, 60000))
        return nullptr;
    return outcome;
}

} // namespace

class TestWebServiceConnections : public QObject {
    Q_OBJECT

    std::unique_ptr<jr::test::TestServer> m_server;

    int received(const QString &method) { return m_server->lastRequest(method).count; }

    // The services at an address only the proxy knows, the app told to use it as a
    // user's environment tells it (http_proxy, with `userInfo` "user:password" when given).
    void behind(jr::test::PlainProxy &proxy, const QByteArray &userInfo = {})
    {
        QVERIFY(proxy.start());
        proxy.route("services.invalid", m_server->port());
        for (const char *name : {"https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
            qunsetenv(name);
        QByteArray address = proxy.address().toLatin1();
        if (!userInfo.isEmpty())
            address.replace("http://", QByteArray("http://" + userInfo + '@'));
        qputenv("http_proxy", address);
        Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://services.invalid:%1").arg(m_server->port())));
    }

    // A change's outcome behind `proxy`: every try but the last was turned away. With the
    // right password the last passed and the server has the change once; with a wrong one
    // the proxy's 407 is the definite answer, named, and the server has nothing.
    void checkProxiedChange(const jr::test::PlainProxy &proxy, const QString &method, int before,
                            const nettest::Outcome &outcome, bool right)
    {
        QCOMPARE(outcome.calls, 1);
        const auto seen = proxy.seenTo(("/" + method).toLatin1());
        QVERIFY(!seen.isEmpty());
        for (const auto &request : seen.mid(0, seen.size() - 1))
            QVERIFY(!request.passed);
        if (right) {
            QVERIFY2(outcome.result->ok(), qPrintable(outcome.result->error().toString()));
            QCOMPARE(received(method), before + 1);
            QCOMPARE(seen.last().credentials, jr::test::PlainProxy::Credentials::Right);
            QVERIFY(seen.last().passed);
        } else {
            QVERIFY(!outcome.result->ok());
            QCOMPARE(outcome.result->error().kind, jr::WebServiceError::HttpStatus);
            QCOMPARE(outcome.result->error().httpStatus, 407);
            QCOMPARE(outcome.result->error().message, QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
            QCOMPARE(jr::changeOutcome(*outcome.result), jr::ChangeOutcome::Refused);
            QCOMPARE(received(method), before);
            QCOMPARE(seen.last().credentials, jr::test::PlainProxy::Credentials::Wrong);
            QVERIFY(!seen.last().passed);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
    }

    void cleanup()
    {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        QVERIFY(m_server->clearFaults());
        Client::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    void requests_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("changes");
        const QVariantMap profile{{QStringLiteral("UserId"), QStringLiteral("1")},
                                  {QStringLiteral("UserName"), QStringLiteral("demo")},
                                  {QStringLiteral("NickName"), QStringLiteral("新昵称")}};
        QTest::newRow("version check, a POST that reads")
            << "existsNewVersionWithVersionNum:block:" << QVariantList{"1.0.0"} << "ExistsNewVersion" << false;
        QTest::newRow("login, a GET that reads")
            << "validateUserWithUserName:passedWord:block:" << QVariantList{"demo", "demo2026"} << "ValidateUser" << false;
        QTest::newRow("comment list, a GET that reads")
            << "getInfoCommentListWithInfoId:page:pageSize:time:block:" << QVariantList{"1", "1", "10", ""}
            << "GetInfoCommentList" << false;
        QTest::newRow("hand-in")
            << "submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:"
            << QVariantList{"1", "101", "1", "1", "1:A"} << "SubmitPaper" << true;
        QTest::newRow("article comment")
            << "subInfoCommentWithUserId:infoId:content:block:" << QVariantList{"1", "1", "说得好"} << "SubInfoComment"
            << true;
        QTest::newRow("profile")
            << "updateUserInfoWithUserId:userInfo:block:" << QVariantList{"1", profile} << "UpdateUser" << true;
        QTest::newRow("feedback")
            << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"
            << QVariantList{"1", "13800138000", "1", "希望增加夜间模式"} << "InsertSuggest" << true;
        QTest::newRow("course comment, a GET that changes")
            << "subInfoCourseCommentWithUserId:packageId:courseId:content:block:" << QVariantList{"1", "1", "1", "讲得清楚"}
            << "SubInfoCourseComment" << true;
        QTest::newRow("recovery code, a GET that changes")
            << "smsSendWithMobile:block:" << QVariantList{"13800138000"} << "SMSSendByMobile" << true;
        QTest::newRow("avatar, a photo of a few MB")
            << "updateUserAvatarWithUserId:imageData:block:" << QVariantList{"1", largePicture()} << "UpUserHeadImage"
            << true;
    }

    // Every request succeeds where the server closes a kept-alive connection as the
    // request arrives: one that reads goes again on a new connection, one that changes
    // data never met the stale connection, having one opened for it. Each reaches the
    // server once.
    void staleConnectionNeverFailsARequest_data() { requests_data(); }
    void staleConnectionNeverFailsARequest()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        QFETCH(bool, changes);
        jr::test::IdleLimitRelay relay(m_server->port());
        QVERIFY(relay.start());
        Client::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        // A read leaves its connection kept alive, and the next request meets it stale.
        const auto warm = callAndWait(QStringLiteral("isHideStudyWithBlock:"), {});
        QVERIFY(warm && warm->result->ok());
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY2(outcome->result->ok(), qPrintable(outcome->result->error().toString()));
        QCOMPARE(received(method), before + 1);
        QCOMPARE(relay.closedUnanswered(), changes ? 0 : 1);
    }

    // The server runs the method and hangs up before any byte of its reply: a request
    // that changes data reaches it once and its caller hears that its outcome is
    // unknown; one that reads may have gone again, and fails all the same.
    void lostReplyChangesOnce_data() { requests_data(); }
    void lostReplyChangesOnce()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        QFETCH(bool, changes);
        // A kept-alive connection to start from, as in use.
        const auto warm = callAndWait(QStringLiteral("isHideStudyWithBlock:"), {});
        QVERIFY(warm && warm->result->ok());
        QVERIFY(m_server->setFault(method, jr::test::TestServer::FaultHangUp));
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, jr::WebServiceError::Transport);
        if (changes) {
            QVERIFY(outcome->result->outcomeUnknown());
            QCOMPARE(received(method), before + 1);
        }
        else
            QVERIFY(received(method) > before);
    }

    // What the screens send behind a proxy: the article, the open class's play, the
    // lesson's certification and the codes are GETs that change data; the login, the
    // profile and the code for a new account are a GET that reads and POSTs.
    void proxied_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("changes");
        const QVariantMap profile{{QStringLiteral("UserId"), QStringLiteral("1")},
                                  {QStringLiteral("UserName"), QStringLiteral("demo")},
                                  {QStringLiteral("NickName"), QStringLiteral("代理后")}};
        QTest::newRow("article") << "getInfoWithInfoId:hitNum:block:" << QVariantList{"1", "1"} << "GetInfo" << true;
        QTest::newRow("open class play")
            << "publicCoursePlayWithCourseId:block:" << QVariantList{"1"} << "PublicCoursePlay" << true;
        QTest::newRow("lesson certification")
            << "courseCertificationWithUserId:courseId:packageId:classId:orgCode:block:"
            << QVariantList{"1", "1", "1", "1", "1"} << "CourseCertification" << true;
        QTest::newRow("code to a phone")
            << "smsSendWithMobile:block:" << QVariantList{"13900139001"} << "SMSSendByMobile" << true;
        QTest::newRow("code to a user") << "smsSendWithUsername:block:" << QVariantList{"demo"} << "smsSendByUserName" << true;
        QTest::newRow("code to an address")
            << "mailSendWithEmail:block:" << QVariantList{"proxy@example.com"} << "mailSendCode" << true;
        QTest::newRow("login") << "validateUserWithUserName:passedWord:block:" << QVariantList{"demo", "demo2026"}
                               << "ValidateUser" << false;
        QTest::newRow("profile")
            << "updateUserInfoWithUserId:userInfo:block:" << QVariantList{"1", profile} << "UpdateUser" << true;
        QTest::newRow("code for a new account")
            << "smsSendWithPhoneNumber_RegisterUser:block:" << QVariantList{"13900139002"} << "RegisterUserSmsCodeSend"
            << true;
    }

    // Behind an HTTP proxy that tunnels nothing (CONNECT refused), with the services
    // reached only through it, every request goes through as a plain request and
    // reaches the server once.
    void behindAProxyWithoutTunnels_data() { proxied_data(); }
    void behindAProxyWithoutTunnels()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        jr::test::PlainProxy proxy;
        behind(proxy);
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY2(outcome->result->ok(), qPrintable(outcome->result->error().toString()));
        QCOMPARE(received(method), before + 1);
        QCOMPARE(proxy.passedTo(("/" + method).toLatin1()), 1);
        QCOMPARE(proxy.tunnelsRefused(), 0);
    }

    // Behind that proxy, a hop that loses the answer after the server ran the request:
    // one that changes data reaches the server once and its caller is told the outcome
    // is unknown; one that reads may have gone again.
    void lostAnswerBehindAProxyChangesOnce_data() { proxied_data(); }
    void lostAnswerBehindAProxyChangesOnce()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        QFETCH(bool, changes);
        jr::test::PlainProxy proxy;
        behind(proxy);
        proxy.loseAnswersTo(("/" + method).toLatin1());
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, jr::WebServiceError::Transport);
        QCOMPARE(proxy.tunnelsRefused(), 0);
        if (changes) {
            QCOMPARE(received(method), before + 1);
            QCOMPARE(proxy.lostTo(("/" + method).toLatin1()), 1);
            QVERIFY(outcome->result->error().outcomeUnknown);
        } else {
            QVERIFY(received(method) > before);
        }
    }

    // The changes a user makes behind a proxy that asks for credentials: the POSTs of
    // feedback, a comment, a hand-in, a password and a phone code, and a GET that
    // changes data. `phone` names the code's phone anew for each test (a phone gets
    // five codes an hour).
    void credentialed_data(const QString &phone)
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("method");
        QTest::newRow("feedback")
            << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"
            << QVariantList{"1", "13800138000", "1", "代理要密码"} << "InsertSuggest";
        QTest::newRow("article comment")
            << "subInfoCommentWithUserId:infoId:content:block:" << QVariantList{"1", "1", "代理之后"} << "SubInfoComment";
        QTest::newRow("hand-in")
            << "submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:"
            << QVariantList{"1", "101", "1", "1", "1:B"} << "SubmitPaper";
        // The old password wrong on purpose: the stand-in is told, and keeps the password.
        QTest::newRow("password")
            << "changePasswordWithUserID:oldPassword:newPassword:block:" << QVariantList{"1", "not-it", "demo2027"}
            << "ChangePassword";
        QTest::newRow("phone code") << "smsSendWithPhoneNumber:block:" << QVariantList{phone} << "smsSend";
        QTest::newRow("course comment, a GET")
            << "subInfoCourseCommentWithUserId:packageId:courseId:content:block:" << QVariantList{"1", "1", "1", "代理之后"}
            << "SubInfoCourseComment";
    }

    // With the proxy's credentials in http_proxy, each change goes through the proxy
    // with them once the proxy asked for them, and reaches the server once.
    void changesBehindAProxyAskingCredentials_data() { credentialed_data(QStringLiteral("13900139011")); }
    void changesBehindAProxyAskingCredentials()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        jr::test::PlainProxy proxy;
        proxy.requireCredentials("jr", "s3cret");
        behind(proxy, "jr:s3cret");
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY2(outcome->result->ok(), qPrintable(outcome->result->error().toString()));
        QCOMPARE(received(method), before + 1);
        const auto seen = proxy.seenTo(("/" + method).toLatin1());
        // A new proxy is asked once without them, to learn its scheme.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.first().credentials, jr::test::PlainProxy::Credentials::None);
        QVERIFY(!seen.first().passed);
        QCOMPARE(seen.last().credentials, jr::test::PlainProxy::Credentials::Right);
        QVERIFY(seen.last().passed);
    }

    // Credentials the proxy does not take: each change is refused (the proxy's 407),
    // definitely, and never reaches the server.
    void changesWithWrongCredentialsAreRefused_data() { credentialed_data(QStringLiteral("13900139012")); }
    void changesWithWrongCredentialsAreRefused()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        jr::test::PlainProxy proxy;
        proxy.requireCredentials("jr", "s3cret");
        behind(proxy, "jr:guess");
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, jr::WebServiceError::HttpStatus);
        QCOMPARE(outcome->result->error().httpStatus, 407);
        QVERIFY(!outcome->result->outcomeUnknown());
        QCOMPARE(jr::changeOutcome(*outcome->result), jr::ChangeOutcome::Refused);
        QCOMPARE(received(method), before);
        const auto seen = proxy.seenTo(("/" + method).toLatin1());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last().credentials, jr::test::PlainProxy::Credentials::Wrong);
        for (const auto &request : seen)
            QVERIFY(!request.passed);
    }

    // Behind a proxy that asks for Digest credentials, each change answers it (as the
    // reads do) and reaches the server once: every try before the one that passed was
    // turned away by the proxy. With a wrong password it is refused, definitely, and
    // never reaches the server.
    void changesBehindAProxyAskingDigest_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("userInfo");
        for (const char *userInfo : {"jr:s3cret", "jr:guess"}) {
            const bool right = QByteArray(userInfo) == "jr:s3cret";
            const auto row = [&](const char *what, const char *selector, const QVariantList &args, const char *method) {
                QTest::addRow("%s, %s", what, right ? "right password" : "wrong password")
                    << QString::fromLatin1(selector) << args << QString::fromLatin1(method) << QByteArray(userInfo);
            };
            row("feedback", "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:",
                {"1", "13800138000", "1", right ? "代理要摘要认证" : "摘要认证错了"}, "InsertSuggest");
            row("article comment", "subInfoCommentWithUserId:infoId:content:block:",
                {"1", "1", right ? "摘要认证之后" : "摘要认证错了"}, "SubInfoComment");
            row("hand-in", "submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:",
                {"1", "101", "1", "1", right ? "1:C" : "1:D"}, "SubmitPaper");
            row("password", "changePasswordWithUserID:oldPassword:newPassword:block:", {"1", "not-it", "demo2027"},
                "ChangePassword");
            row("course comment, a GET", "subInfoCourseCommentWithUserId:packageId:courseId:content:block:",
                {"1", "1", "1", right ? "摘要认证之后" : "摘要认证错了"}, "SubInfoCourseComment");
            row("avatar, a photo of a few MB", "updateUserAvatarWithUserId:imageData:block:", {"1", largePicture()},
                "UpUserHeadImage");
        }
    }
    void changesBehindAProxyAskingDigest()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        QFETCH(QByteArray, userInfo);
        const bool right = userInfo == "jr:s3cret";
        jr::test::PlainProxy proxy;
        proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme::Digest);
        behind(proxy, userInfo);
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        checkProxiedChange(proxy, method, before, *outcome, right);
    }

    // Behind a proxy asking for credentials, the changes answer only the scheme it asked
    // for: a password never goes in the clear (Basic) to a proxy that asks for Digest,
    // one offering both included, and a Digest answer names the request-target as the
    // request line carries it. The first change learns the scheme from a 407 (which
    // passes nothing on); every later one answers it from its first byte. Each reaches
    // the server exactly once; with a wrong password none does, and the proxy is named.
    // A read then answers the scheme too.
    void changesAnswerOnlyTheSchemeTheProxyAskedFor_data()
    {
        using Scheme = jr::test::PlainProxy::Scheme;
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QByteArray>("userInfo");
        QTest::newRow("Digest-only proxy") << int(Scheme::Digest) << QByteArray("jr:s3cret");
        QTest::newRow("Basic-only proxy") << int(Scheme::Basic) << QByteArray("jr:s3cret");
        QTest::newRow("proxy asking Digest or Basic") << int(Scheme::DigestOrBasic) << QByteArray("jr:s3cret");
        QTest::newRow("Digest-only proxy, wrong password") << int(Scheme::Digest) << QByteArray("jr:guess");
        QTest::newRow("proxy asking Digest or Basic, wrong password")
            << int(Scheme::DigestOrBasic) << QByteArray("jr:guess");
    }
    void changesAnswerOnlyTheSchemeTheProxyAskedFor()
    {
        using Scheme = jr::test::PlainProxy::Scheme;
        QFETCH(int, scheme);
        QFETCH(QByteArray, userInfo);
        const bool right = userInfo == "jr:s3cret";
        jr::test::PlainProxy proxy;
        proxy.requireCredentials("jr", "s3cret", Scheme(scheme));
        proxy.requireExactDigestUri();
        behind(proxy, userInfo);
        struct Change {
            const char *selector;
            QVariantList args;
            const char *method;
        };
        const QList<Change> changes{
            {"insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:",
             {"1", "13800138000", "1", right ? "只用代理要的方式" : "密码错了"}, "InsertSuggest"},
            {"subInfoCommentWithUserId:infoId:content:block:", {"1", "1", right ? "第二条评论" : "密码错了"},
             "SubInfoComment"},
            {"subInfoCourseCommentWithUserId:packageId:courseId:content:block:",
             {"1", "1", "1", right ? "讲得清楚" : "密码错了"}, "SubInfoCourseComment"},
            {"submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:", {"1", "101", "1", "1", "1:A"},
             "SubmitPaper"},
        };
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const Change &change = changes.at(i);
            const QString method = QString::fromLatin1(change.method);
            const int before = received(method);
            const auto outcome = callAndWait(QString::fromLatin1(change.selector), change.args);
            QVERIFY(outcome);
            checkProxiedChange(proxy, method, before, *outcome, right);
            if (QTest::currentTestFailed())
                return;
            const auto seen = proxy.seenTo(("/" + method).toLatin1());
            // One try to learn the scheme, for the first change only; a wrong password
            // costs a try more at most (a nonce given to an earlier change may be old).
            if (right)
                QCOMPARE(seen.size(), i == 0 ? 2 : 1);
            else
                QVERIFY(seen.size() <= 2);
        }
        // A read answers the same scheme from its first byte, the request-target named.
        const auto read = callAndWait(QStringLiteral("getInfoCommentListWithInfoId:page:pageSize:time:block:"),
                                      {"1", "1", "10", ""});
        QVERIFY(read);
        const auto readSeen = proxy.seenTo("/GetInfoCommentList");
        if (right) {
            QVERIFY2(read->result->ok(), qPrintable(read->result->error().toString()));
            QCOMPARE(readSeen.size(), 1);
            QVERIFY(readSeen.first().passed);
        } else {
            QCOMPARE(read->result->error().httpStatus, 407);
            QCOMPARE(read->result->error().message, QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
            for (const auto &request : readSeen)
                QVERIFY(!request.passed);
        }
        if (Scheme(scheme) == Scheme::Basic) {
            QCOMPARE(proxy.headsAnsweringWith("Digest"), 0);
        } else {
            QCOMPARE(proxy.headsAnsweringWith("Basic"), 0);
            QVERIFY(proxy.headsAnsweringWith("Digest") >= int(changes.size()));
        }
    }

    // Where no_proxy names the server, a change goes straight to it, as a read does,
    // proxy or no proxy in http_proxy.
    void changesSkipTheProxyWhereNoProxyNamesTheServer_data() { credentialed_data(QStringLiteral("13900139013")); }
    void changesSkipTheProxyWhereNoProxyNamesTheServer()
    {
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        // A name of this machine's that is not spelled as loopback (which never goes
        // through a proxy): the server is at it only when it leads to 127.0.0.1.
        const QString name = QHostInfo::localHostName().toLower();
        const QList<QHostAddress> addresses = QHostInfo::fromName(name).addresses();
        if (name.isEmpty() || name.startsWith(QLatin1String("localhost")) || !addresses.contains(QHostAddress(QHostAddress::LocalHost)))
            QSKIP("this machine's name does not lead to 127.0.0.1");
        jr::test::PlainProxy proxy;
        proxy.requireCredentials("jr", "s3cret");
        behind(proxy, "jr:s3cret");
        proxy.route(name.toLatin1(), m_server->port());
        qputenv("no_proxy", name.toLatin1());
        Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://%1:%2").arg(name).arg(m_server->port())));
        const int before = received(method);

        const auto outcome = callAndWait(selector, args);
        QVERIFY(outcome);
        QCOMPARE(outcome->calls, 1);
        QVERIFY2(outcome->result->ok(), qPrintable(outcome->result->error().toString()));
        QCOMPARE(received(method), before + 1);
        QCOMPARE(proxy.seen().size(), 0);

        // And with the name gone from no_proxy, the proxy is asked: the rule is no_proxy's.
        qputenv("no_proxy", "example.com");
        const auto proxied = callAndWait(QStringLiteral("isHideStudyWithBlock:"), {});
        QVERIFY(proxied && proxied->result->ok());
        QVERIFY(!proxy.seen().isEmpty());
    }
};

JR_TEST_MAIN(TestWebServiceConnections)
#include "tst_webservice_connections.moc"
