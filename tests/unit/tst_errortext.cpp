/*
 * Checks how a RestResult is judged and read, and which text errorText() picks for a failed
 * request. The helpers answer() and noAnswer() fill results by hand, so nothing goes over a
 * network. Tables feed errorText() and accepted(), and readingAnswers() tries the accessors on
 * wrapped, bare and empty bodies.
 */
#include "net/rest/errortext.h"
#include "net/rest/restresult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Builds the result of a request that the server answered. Only 200 to 299 count as ok, and the
// error text is set only outside that range. Empty json leaves the body at its default.
RestResult answer(int status, const QByteArray &json)
{
    RestResult r;
    r.status = status;
    r.ok = status >= 200 && status < 300;
    if (!json.isEmpty()) {
        // Text that does not parse would end up as an empty object here, so rows must pass valid
        // JSON.
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        r.body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    if (!r.ok)
        r.errorString = QStringLiteral("Request failed with status code %1").arg(status);
    return r;
}

// Only the error text is set; the status, ok and the body keep their defaults.
RestResult noAnswer(const QString &error)
{
    RestResult r;
    r.errorString = error;
    return r;
}

} // namespace

// Lets the test tables carry a RestResult inside a QVariant. It must stand at global scope, before
// the first use as a column type.
Q_DECLARE_METATYPE(RestResult)

class ErrorTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The flags open further sources after the body's message: its error member, and the result's
    // errorString. When nothing usable is found, the fallback text is expected.
    void errorText_data()
    {
        QTest::addColumn<RestResult>("result");
        QTest::addColumn<bool>("useErrorMember");
        QTest::addColumn<bool>("useTransportText");
        QTest::addColumn<QString>("expected");

        const QString fb = QStringLiteral("Save failed");
        QTest::newRow("500 with message")
            << answer(500, R"({"success":false,"message":"Duplicate"})") << false << false << "Duplicate";
        QTest::newRow("500 without body") << answer(500, {}) << false << false << fb;
        QTest::newRow("message wins over error")
            << answer(400, R"({"message":"M","error":"E"})") << true << true << "M";
        QTest::newRow("error member when allowed")
            << answer(400, R"({"error":"Bad Request"})") << true << false << "Bad Request";
        QTest::newRow("error member not allowed") << answer(400, R"({"error":"Bad Request"})") << false << false << fb;
        QTest::newRow("empty message falls through")
            << answer(400, R"({"message":"","error":"E"})") << true << false << "E";
        QTest::newRow("message that is not text") << answer(400, R"({"message":12})") << false << false << fb;
        QTest::newRow("status text when allowed")
            << answer(404, {}) << false << true << "Request failed with status code 404";
        QTest::newRow("transport text when allowed")
            << noAnswer("Connection refused") << true << true << "Connection refused";
        QTest::newRow("transport text not allowed") << noAnswer("Connection refused") << true << false << fb;
        QTest::newRow("2xx, success false, message")
            << answer(200, R"({"success":false,"message":"Closed"})") << false << false << "Closed";
        // Both flags are on, yet the error member is passed over in this 2xx answer and the
        // fallback is shown.
        QTest::newRow("2xx, success false, no message")
            << answer(200, R"({"success":false,"error":"E"})") << true << true << fb;
        QTest::newRow("list body") << answer(500, "[1]") << true << false << fb;
    }

    void errorText()
    {
        QFETCH(RestResult, result);
        QFETCH(bool, useErrorMember);
        QFETCH(bool, useTransportText);
        QFETCH(QString, expected);
        // The leading colons pick the free function, since the test method of the same name hides
        // it here. The braces give the flags in the order error member, transport text.
        QCOMPARE(::errorText(result, QStringLiteral("Save failed"), {useErrorMember, useTransportText}), expected);
    }

    // Acceptance needs a 2xx status, and a success member, if present, must be the boolean true.
    // Without that member the status alone decides.
    void accepted_data()
    {
        QTest::addColumn<RestResult>("result");
        QTest::addColumn<bool>("expected");

        QTest::newRow("2xx, success true") << answer(200, R"({"success":true,"data":[]})") << true;
        QTest::newRow("2xx, success false") << answer(200, R"({"success":false,"message":"No"})") << false;
        QTest::newRow("2xx, success not a boolean") << answer(200, R"({"success":"yes"})") << false;
        QTest::newRow("2xx, object without a verdict") << answer(201, R"({"id":7})") << true;
        QTest::newRow("2xx, bare list") << answer(200, "[1,2]") << true;
        QTest::newRow("2xx, no body") << answer(204, {}) << true;
        QTest::newRow("500, success true") << answer(500, R"({"success":true})") << false;
        QTest::newRow("no answer") << noAnswer("Connection refused") << false;
    }

    void accepted()
    {
        QFETCH(RestResult, result);
        QFETCH(bool, expected);
        QCOMPARE(result.accepted(), expected);
    }

    void readingAnswers()
    {
        const RestResult envelope = answer(200, R"({"success":true,"message":"ok","data":[{"id":1},{"id":2}]})");
        QVERIFY(envelope.success());
        QCOMPARE(envelope.message(), QStringLiteral("ok"));
        QCOMPARE(envelope.list().size(), 2);
        // The data member is a list, so there is no object to give, and the envelope is not
        // returned instead.
        QVERIFY(envelope.object().isEmpty());

        const RestResult bare = answer(200, R"([{"id":1}])");
        // An array has no success member, so success() is false although the status is 200.
        QVERIFY(!bare.success());
        QCOMPARE(bare.list().size(), 1);

        const RestResult bareObject = answer(200, R"({"id":9,"name":"x"})");
        QCOMPARE(bareObject.object().value("id").toInt(), 9);

        // Null data counts as absent, so the accessors turn to the body: object() returns it
        // whole, and list() is empty because it is no array.
        const RestResult nullData = answer(200, R"({"success":true,"data":null})");
        QVERIFY(nullData.list().isEmpty());
        QCOMPARE(nullData.object().value("success").toBool(), true); // the whole body

        // The number is present, so data() returns it, but it cannot be read as a list.
        const RestResult numberData = answer(200, R"({"success":true,"data":5})");
        QCOMPARE(numberData.data().toInt(), 5);
        QVERIFY(numberData.list().isEmpty());

        QVERIFY(answer(204, {}).list().isEmpty());
        QVERIFY(noAnswer("x").object().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ErrorTextTest)
#include "tst_errortext.moc"
