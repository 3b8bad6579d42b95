// The demo server's account side as a client meets it: a QR sign-in held open until the
// confirm address "scans" it, a phone sign-in with the code the server logs, the binding of a
// phone-only account, and a membership order paid through the confirm address.
#include "PageFixture.h"

#include "Utils/Records.h"
#include "Utils/Request.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

class DemoAccountsTest : public QObject, private PageFixture {
    Q_OBJECT

    // One request through the program's request function, waited for.
    static QVariantMap call(const QString &path, const Utils::FormBody &body) {
        // Krequest hands back a call object whose finished signal carries the reply. The lambda
        // captures locals by reference, so this function must not return before the wait below
        // ends.
        Utils::ApiCall *call = Utils::Krequest(path, body, 60000);
        QVariant result;
        bool done = false;
        connect(call, &Utils::ApiCall::finished, [&](const QVariant &reply) {
            result = reply;
            done = true;
        });
        // The wait here is 65000 ms, longer than the 60000 passed to Krequest. If finished never
        // fires in that time, an empty map comes back, and callers then read no "code" and no
        // "data".
        if (!QTest::qWaitFor([&] { return done; }, 65000))
            return {};
        return result.toMap();
    }

    // A started request; its reply lands in the result (which outlives the test that started it).
    static std::shared_ptr<QVariant> start(const QString &path, const Utils::FormBody &body) {
        // The result lives on the heap and the slot holds its own copy of the pointer. A reply
        // that arrives late still has a place to land. Callers keep a reference to *out and test
        // it for null.
        auto out = std::make_shared<QVariant>();
        Utils::ApiCall *call = Utils::Krequest(path, body, 60000);
        connect(call, &Utils::ApiCall::finished, [out](const QVariant &reply) { *out = reply; });
        return out;
    }

    // Plain HTTPS GET against the test server, built from hostAndPort() plus the given path and
    // query. The wait's outcome is ignored, so the body is whatever the reply holds when the wait
    // ends. The reply is released with deleteLater.
    QByteArray get(const QString &pathAndQuery) {
        QNetworkReply *reply = Utils::globalHttpClient()->get(
            QNetworkRequest(QUrl(QStringLiteral("https://") + m_server->hostAndPort() + pathAndQuery)));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 60000);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    // The query defaults to empty, which lets the server pick the waiting scene or order itself. A
    // body that is not a JSON object gives an empty map, whose "code" reads as 0.
    QVariantMap confirm(const QString &query = {}) {
        return QJsonDocument::fromJson(get(QStringLiteral("/demo/confirm") + query)).object().toVariantMap();
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() { initTest(); }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase() { cleanupSuite(); }

    // The QR ticket gives a scene id and an image address. The image must decode to that scene's
    // confirm address. A status request for the scene stays unanswered until confirm is called,
    // and after that it answers with the signed-in user.
    void qrSignInWaitsForTheScan() {
        const QVariantMap ticket = call(QStringLiteral("tv/getopen"), {}).value(QStringLiteral("data")).toMap();
        const QString scene = ticket.value(QStringLiteral("scene_id")).toString();
        QVERIFY(!scene.isEmpty());

        // The picture is a QR code of the confirm address of that scene.
        const QByteArray png = get(QUrl(ticket.value(QStringLiteral("url")).toString()).path());
        // Checking that the bytes are a valid PNG first means a zbarimg mismatch points at the QR
        // content, not at a broken download.
        QVERIFY(!QImage::fromData(png, "PNG").isNull());
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(png);
        // zbarimg reads the file by name, so the bytes must reach disk while the QTemporaryFile is
        // still open and not yet removed.
        file.flush();
        QProcess zbar;
        // "--raw" prints only the decoded text and "-q" silences status lines. The output is
        // therefore just the address plus a newline, which trimmed() removes.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file.fileName()});
        QVERIFY(zbar.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
                 QStringLiteral("https://%1/demo/confirm?scene=%2").arg(m_server->hostAndPort(), scene));

        // start returns right away. The state reference below stays valid for as long as held
        // keeps the shared result alive.
        const auto held = start(QStringLiteral("tv/wxloginstate"), {{QStringLiteral("scene_id"), scene}});
        const QVariant &state = *held;
        // This waits until the server has actually received the request. Without it, a null state
        // could only mean the request had not been sent yet, and the hold check would prove
        // nothing.
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/wxloginstate")).size(), 1);
        QTest::qWait(1500);   // a window for an answer that must not come: the hold shows no state
        QVERIFY2(state.isNull(), "the status request is held until the scan");

        // The confirm reply echoes the scene it confirmed. That ties this confirm to the scene
        // above rather than to one left over from elsewhere.
        const QVariantMap confirmed = confirm(QStringLiteral("?kind=signin"));
        QCOMPARE(confirmed.value(QStringLiteral("code")).toInt(), 200);
        QCOMPARE(confirmed.value(QStringLiteral("data")).toMap().value(QStringLiteral("scene_id")).toString(), scene);
        // Once confirmed, the held request must answer within 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(!state.isNull(), 3000);
        QCOMPARE(Utils::replyCode(state), 200);
        const QVariantMap user = Utils::replyData(state).toMap();
        QCOMPARE(Utils::toInt(user.value(QStringLiteral("id"))), 1002);

        // Once confirmed it stays confirmed; an unknown scene is refused at once.
        QCOMPARE(Utils::replyCode(call(QStringLiteral("tv/wxloginstate"), {{QStringLiteral("scene_id"), scene}})), 200);
        // An unknown scene gets 400 straight away. If it were held like a real one, call would
        // wait the full 65 s.
        QCOMPARE(Utils::replyCode(call(QStringLiteral("tv/wxloginstate"), {{QStringLiteral("scene_id"), QStringLiteral("nope")}})), 400);
    }

    // stdout is pointed at a temporary file so that the code the server prints can be read back.
    // The original descriptor is restored before any check runs, so a failing QCOMPARE, which
    // returns from the test, never leaves stdout redirected.
    void phoneSignInWithTheLoggedCode() {
        // The server "sends" the code into its own log: standard output.
        QTemporaryFile log;
        QVERIFY(log.open());
        // Flushing before dup2 sends earlier buffered output to the real stdout instead of into
        // the log.
        std::fflush(stdout);
        // A duplicate of the original stdout descriptor, used to put it back after the two
        // requests.
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(log.handle(), STDOUT_FILENO);
        const QString phone = QStringLiteral("13912345678");
        const int sent = Utils::replyCode(call(QStringLiteral("tv/sendCode"), {{QStringLiteral("phone"), phone}}));
        const int again = Utils::replyCode(call(QStringLiteral("tv/sendCode"), {{QStringLiteral("phone"), phone}}));
        // Flushing again pushes anything the server printed through stdio into the file before the
        // descriptor is switched back.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        // The checks come after the restore, so their messages go to the real stdout.
        QCOMPARE(sent, 200);
        QVERIFY2(again != 200, "a second code within a minute is refused");
        // The server's lines were written through the descriptor, not through this QFile. Seeking
        // to 0 makes readAll start from the first byte.
        log.seek(0);
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(!logged.contains(phone), "the log names the number by its last digits only");
        // Captures exactly six digits after "sign-in code". If the log has no such line, the whole
        // log is printed as the failure message.
        const QRegularExpressionMatch code = QRegularExpression(QStringLiteral("sign-in code (\\d{6})")).match(logged);
        QVERIFY2(code.hasMatch(), qPrintable(logged));

        // A number that differs from the valid one only in its first digit gets 400.
        QCOMPARE(Utils::replyCode(call(QStringLiteral("tv/sendCode"), {{QStringLiteral("phone"), QStringLiteral("23912345678")}})), 400);
        // A wrong code must be refused. The "||" covers the one case in a million where the real
        // code is 000000, in which event the wrong-code check is skipped instead of failing by
        // chance.
        QVERIFY(Utils::replyCode(call(QStringLiteral("tv/appphoneLogin"),
                                      {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), QStringLiteral("000000")}}))
                != 200 || code.captured(1) == QLatin1String("000000"));
        const QVariantMap reply = call(QStringLiteral("tv/appphoneLogin"),
                                       {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), code.captured(1)}});
        QCOMPARE(Utils::replyCode(reply), 200);
        const QVariantMap user = Utils::replyData(reply).toMap();
        const qint64 id = Utils::toInt(user.value(QStringLiteral("id")));
        QVERIFY(id > 0);
        QCOMPARE(user.value(QStringLiteral("phone")).toString(), phone);
        // A phone-only account reports its phone number as web_openid. The binding below must
        // replace it.
        QCOMPARE(user.value(QStringLiteral("web_openid")).toString(), phone);
        // An end_time of 0 means a fresh account starts with no membership.
        QCOMPARE(Utils::toInt(user.value(QStringLiteral("end_time"))), 0);
        // A code is good for one sign-in.
        QVERIFY(Utils::replyCode(call(QStringLiteral("tv/appphoneLogin"),
                                      {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), code.captured(1)}}))
                != 200);

        // Binding WeChat to that account: the status request (with the user's id) answers once
        // the binding is confirmed, and the refreshed record no longer has the phone as openid.
        m_controller->assign(QStringLiteral("userInfo"), user);
        // The binding ticket is requested after userInfo is assigned, so the request goes out as
        // that user.
        const QVariantMap ticket = call(QStringLiteral("tv/bindWechatQr"), {}).value(QStringLiteral("data")).toMap();
        const QString scene = ticket.value(QStringLiteral("scene_id")).toString();
        QVERIFY(!scene.isEmpty());
        // Earlier tests may already have sent status requests to the same server. The count is
        // taken here so the wait below looks for exactly one more.
        const int statusAsked = int(m_server->requestsFor(QStringLiteral("tv/wxloginstate")).size());
        const auto held = start(QStringLiteral("tv/wxloginstate"), {{QStringLiteral("scene_id"), scene}});
        const QVariant &state = *held;
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/wxloginstate")).size(), statusAsked + 1);
        QTest::qWait(500);   // a window for an answer that must not come: the hold shows no state
        QVERIFY(state.isNull());
        // With no query, confirm acts on what is waiting, here the binding scene. The "kind" in
        // its reply shows which sort of request it confirmed.
        QCOMPARE(confirm().value(QStringLiteral("data")).toMap().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("binding"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isNull(), 3000);
        QCOMPARE(Utils::replyCode(state), 200);
        // The record is fetched again because the user map held above still shows the phone number
        // as web_openid.
        const QVariantMap fresh = Utils::replyData(call(QStringLiteral("tv/userUpdate"), {{QStringLiteral("device"), QStringLiteral("web")}})).toMap();
        QCOMPARE(fresh.value(QStringLiteral("phone")).toString(), phone);
        QVERIFY(fresh.value(QStringLiteral("web_openid")).toString() != phone);
    }

    void paidOrderAddsItsDays() {
        // Only the id is assigned. Every user-bound call below then acts for account 1002.
        m_controller->assign(QStringLiteral("userInfo"), QVariantMap{{QStringLiteral("id"), 1002}});
        const QVariantList plans = Utils::replyData(call(QStringLiteral("member/VipList"), {{QStringLiteral("device"), QStringLiteral("web")}})).toList();
        // The demo server offers exactly three plans, and the first is used throughout.
        QCOMPARE(plans.size(), 3);
        const QVariantMap plan = plans.at(0).toMap();
        QVERIFY(!plan.value(QStringLiteral("title")).toString().isEmpty());
        QVERIFY(!plan.value(QStringLiteral("title_zh")).toString().isEmpty());
        QVERIFY(!plan.value(QStringLiteral("money")).toString().isEmpty());
        const int days = int(Utils::toInt(plan.value(QStringLiteral("day"))));
        QVERIFY(days > 0);
        // Reads the current end_time through userUpdate, once before and once after payment.
        const auto endTime = [this] {
            return Utils::toInt(Utils::replyData(call(QStringLiteral("tv/userUpdate"), {{QStringLiteral("device"), QStringLiteral("web")}}))
                                    .toMap().value(QStringLiteral("end_time")));
        };
        const qint64 before = endTime();

        const auto order = [&] {
            return Utils::replyData(call(QStringLiteral("tv/tvbuy"), {{QStringLiteral("vid"), plan.value(QStringLiteral("id"))}})).toMap();
        };
        const QVariantMap older = order();
        const QVariantMap newer = order();
        QVERIFY(!newer.value(QStringLiteral("qrcode")).toString().isEmpty());
        // Each order gets a larger id than the one before, which is how the newer one is told
        // apart.
        QVERIFY(Utils::toInt(newer.value(QStringLiteral("orderid"))) > Utils::toInt(older.value(QStringLiteral("orderid"))));

        const auto olderPoll = start(QStringLiteral("tv/getpaystate"), {{QStringLiteral("orderid"), older.value(QStringLiteral("orderid"))}});
        const auto newerPoll = start(QStringLiteral("tv/getpaystate"), {{QStringLiteral("orderid"), newer.value(QStringLiteral("orderid"))}});
        const QVariant &olderState = *olderPoll;
        const QVariant &newerState = *newerPoll;
        // Both polls must be at the server before their silence means anything.
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 2);
        QTest::qWait(500);   // a window for answers that must not come: the hold shows no state
        QVERIFY(olderState.isNull() && newerState.isNull());

        // The command pays the newest order; only its poll answers.
        const QVariantMap paid = confirm();
        // With no query, confirm pays the newest order only, as the orderid in its reply shows.
        QCOMPARE(Utils::toInt(paid.value(QStringLiteral("data")).toMap().value(QStringLiteral("orderid"))),
                 Utils::toInt(newer.value(QStringLiteral("orderid"))));
        QTRY_VERIFY_WITH_TIMEOUT(!newerState.isNull(), 3000);
        QCOMPARE(Utils::replyCode(newerState), 200);
        // The older order stays unpaid, so its poll stays held and its result stays null.
        QVERIFY(olderState.isNull());
        // end_time grows by exactly the plan's "day" value, with no conversion of units.
        QCOMPARE(endTime(), before + days);

        // 99 is not among the listed plan ids, so the order is refused.
        QCOMPARE(Utils::replyCode(call(QStringLiteral("tv/tvbuy"), {{QStringLiteral("vid"), 99}})), 400);
        // An order id that does not match a live order is refused at once instead of being held.
        QCOMPARE(Utils::replyCode(call(QStringLiteral("tv/getpaystate"), {{QStringLiteral("orderid"), 1}})), 400);
    }

    // Each confirm answering 200 clears one waiting scene or order. The loop stops at the first
    // other code, and after at most 20 rounds the next confirm must report 404.
    void confirmWithNothingWaiting() {
        // Earlier tests' scenes may still wait; pay or confirm them all, then nothing is left.
        for (int i = 0; i < 20 && confirm().value(QStringLiteral("code")).toInt() == 200; ++i) {
        }
        QCOMPARE(confirm().value(QStringLiteral("code")).toInt(), 404);
    }
};

QTEST_MAIN(DemoAccountsTest)
#include "tst_demoaccounts.moc"
