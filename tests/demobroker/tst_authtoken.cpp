// Token signing and checking, and the session registry, against the library.

#include "auth/jwt.h"
#include "auth/sessionregistry.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// Tests token signing and the session registry as plain library calls, without a broker process or
// network. Tokens are built from one set of claims and checked against a fixed "now", so results
// do not depend on the clock of the machine. The refusal table changes one aspect of a good token
// per row, and the registry test counts signals to see that sessions are announced when they start
// and end.
class TestAuthToken : public QObject
{
    Q_OBJECT

private:
    const QByteArray m_secret = QByteArrayLiteral("a-secret-of-at-least-thirty-two-characters");
    // Passed to verify() and sweepExpired() as the current time in seconds, so expiry can be
    // tested without waiting.
    const qint64 m_now = 1'800'000'000;

    // The issue time lies ten seconds in the past; the caller picks only the expiry. The times are
    // cast to double, which holds whole numbers of this size exactly.
    QJsonObject claims(qint64 exp) const
    {
        return QJsonObject{{QStringLiteral("sub"), QStringLiteral("client1")},
                           {QStringLiteral("userId"), 101},
                           {QStringLiteral("roles"), QStringLiteral("ROLE_CLIENT")},
                           {QStringLiteral("sid"), QStringLiteral("s-1")},
                           {QStringLiteral("iat"), double(m_now - 10)},
                           {QStringLiteral("exp"), double(exp)}};
    }

private Q_SLOTS:
    void signedTokenVerifies()
    {
        const QString token = Jwt::sign(claims(m_now + 60), m_secret);
        QCOMPARE(token.count(QLatin1Char('.')), 2);
        // The parts use base64url without '=' padding.
        QVERIFY(!token.contains(QLatin1Char('=')));
        const auto verified = Jwt::verify(token, m_secret, m_now);
        QVERIFY(verified);
        QCOMPARE(verified->value(QStringLiteral("userId")).toInteger(), 101);
        QCOMPARE(verified->value(QStringLiteral("sid")).toString(), QStringLiteral("s-1"));
    }

    void rejectedTokens_data()
    {
        QTest::addColumn<QString>("token");
        const QString good = Jwt::sign(claims(m_now + 60), m_secret);
        const QStringList parts = good.split(QLatin1Char('.'));

        QJsonObject raised = claims(m_now + 60);
        // User id 101 becomes 1 while the old signature is kept, as in an attempt to act as
        // another user.
        raised.insert(QStringLiteral("userId"), 1);
        const QString forgedPayload =
            QString::fromLatin1(Jwt::base64Url(QJsonDocument(raised).toJson(QJsonDocument::Compact)));

        const QString noneHeader = QString::fromLatin1(Jwt::base64Url(R"({"alg":"none","typ":"JWT"})"));

        QTest::newRow("expired") << Jwt::sign(claims(m_now - 1), m_secret);
        QTest::newRow("other secret") << Jwt::sign(claims(m_now + 60), "another-secret-of-thirty-two-characters!!");
        QTest::newRow("payload changed") << parts[0] + QLatin1Char('.') + forgedPayload + QLatin1Char('.') + parts[2];
        // A header asking for "none" must not switch the signature check off, whether the
        // signature is empty or, in the next row, left over from the good token.
        QTest::newRow("alg none") << noneHeader + QLatin1Char('.') + parts[1] + QLatin1Char('.');
        QTest::newRow("alg none, old signature")
            << noneHeader + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2];
        QTest::newRow("two parts") << parts[0] + QLatin1Char('.') + parts[1];
        QTest::newRow("empty") << QString();
        QTest::newRow("garbage") << QStringLiteral("not.a.token");
        // Correctly signed, but without an expiry it would be valid forever, so it is refused.
        QTest::newRow("no exp") << Jwt::sign(QJsonObject{{QStringLiteral("sub"), QStringLiteral("x")}}, m_secret);
    }

    void rejectedTokens()
    {
        QFETCH(QString, token);
        QVERIFY(!Jwt::verify(token, m_secret, m_now));
    }

    void sessionRegistryAnnouncesStartAndEnd()
    {
        SessionRegistry registry;
        QSignalSpy started(&registry, &SessionRegistry::sessionStarted);
        QSignalSpy ended(&registry, &SessionRegistry::sessionEnded);
        // Makes two client sessions for user 101, the first already expired at m_now - 1, and one
        // staff session for user 3 that runs until m_now + 100.
        for (int i = 0; i < 3; ++i) {
            LoginSession session;
            session.sessionId = SessionRegistry::newSessionId();
            session.userId = i < 2 ? 101 : 3;
            session.isClient = i < 2;
            session.expiresAtSecs = m_now + (i == 0 ? -1 : 100);
            registry.start(session);
        }
        QCOMPARE(started.count(), 3);
        QVERIFY(!registry.active().first().sessionId.contains(QLatin1Char('.')));

        QCOMPARE(registry.sweepExpired(m_now), 1);
        QCOMPARE(ended.last().at(1).toString(), QStringLiteral("EXPIRED"));
        // Staff user 3 and client 101 are different accounts even if their ids met.
        QCOMPARE(registry.endAllOf(true, 3, QStringLiteral("REPLACED")), 0);
        // The sweep already removed one session of client 101, so one is left to end, and the
        // staff session is what remains.
        QCOMPARE(registry.endAllOf(true, 101, QStringLiteral("REPLACED")), 1);
        QCOMPARE(registry.count(), 1);
        QVERIFY(!registry.end(QStringLiteral("unknown"), QStringLiteral("LOGOUT")));
        // One signal from the sweep and one from endAllOf; the calls that found nothing added
        // none.
        QCOMPARE(ended.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAuthToken)
#include "tst_authtoken.moc"
