#include "net/auth/roles.h"
#include "net/auth/token.h"
#include "net/auth/user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenWithPayload(const QByteArray &payloadJson)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + base64Url(payloadJson) + QStringLiteral(".c2lnbmF0dXJl");
}

} // namespace

class TokenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesUnpaddedBase64Url()
    {
        // Chosen so that the encoding holds both "-" and "_" and needs padding.
        const QByteArray json = R"({"sub":"a>>>?b","userId":7,"note":"~~~???>>>"})";
        const QString token = tokenWithPayload(json);
        const QString payload = token.section(QLatin1Char('.'), 1, 1);
        QVERIFY(payload.contains(QLatin1Char('-')));
        QVERIFY(payload.contains(QLatin1Char('_')));
        QVERIFY(payload.size() % 4 != 0);

        const auto claims = Token::decodeClaims(token);
        QVERIFY(claims);
        QCOMPARE(claims->value("sub").toString(), QStringLiteral("a>>>?b"));
        QCOMPARE(claims->value("userId").toInt(), 7);
    }

    void decodeFailures_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no dot") << QStringLiteral("abcdef");
        QTest::newRow("empty") << QString();
        QTest::newRow("empty payload") << QStringLiteral("head..sig");
        QTest::newRow("not base64") << QStringLiteral("head.%%%%.sig");
        QTest::newRow("impossible length") << QStringLiteral("head.abcde.sig");
        QTest::newRow("not json") << tokenWithPayload("hello");
        QTest::newRow("json but not an object") << tokenWithPayload("[1,2]");
        QTest::newRow("invalid utf-8") << tokenWithPayload(QByteArray("{\"sub\":\"\xff\xfe\"}"));
    }

    void decodeFailures()
    {
        QFETCH(QString, token);
        QVERIFY(!Token::decodeClaims(token));
    }

    void payloadWithoutSignature()
    {
        const QString token = QStringLiteral("head.") + base64Url(R"({"sub":"x"})");
        QCOMPARE(Token::decodeClaims(token)->value("sub").toString(), QStringLiteral("x"));
    }

    void userFromClaims_data()
    {
        QTest::addColumn<QJsonValue>("roles");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");

        QTest::newRow("role and codes") << QJsonValue("ROLE_DEALER,CLIENT_READ,RISK_READ") << "ROLE_DEALER"
                                        << QStringList{"ROLE_DEALER", "CLIENT_READ", "RISK_READ"};
        QTest::newRow("no role entry") << QJsonValue("CLIENT_READ") << "ROLE_USER" << QStringList{"CLIENT_READ"};
        QTest::newRow("two roles, first wins") << QJsonValue("AUDIT_READ,ROLE_MANAGER,ROLE_ADMIN") << "ROLE_MANAGER"
                                               << QStringList{"AUDIT_READ", "ROLE_MANAGER", "ROLE_ADMIN"};
        QTest::newRow("blanks kept") << QJsonValue("ROLE_ADMIN, AUDIT_READ") << "ROLE_ADMIN"
                                     << QStringList{"ROLE_ADMIN", " AUDIT_READ"};
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "ROLE_USER" << QStringList{};
        QTest::newRow("empty text") << QJsonValue("") << "ROLE_USER" << QStringList{};
        QTest::newRow("role prefix is case-sensitive")
            << QJsonValue("role_admin") << "ROLE_USER" << QStringList{"role_admin"};
        QTest::newRow("list of texts") << QJsonValue(QJsonArray{"ROLE_CLIENT", "X"}) << "ROLE_CLIENT"
                                       << QStringList{"ROLE_CLIENT", "X"};
    }

    void userFromClaims()
    {
        QFETCH(QJsonValue, roles);
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);

        QJsonObject claims{{"userId", 42}, {"sub", "dealer1"}, {"sid", "s-1"}};
        if (!roles.isUndefined())
            claims.insert("roles", roles);
        const User user = User::fromClaims(claims);
        QCOMPARE(user.role, role);
        QCOMPARE(user.permissions, permissions);
        QCOMPARE(user.username, QStringLiteral("dealer1"));
        QCOMPARE(user.sessionId, QStringLiteral("s-1"));
        QCOMPARE(user.idText(), QStringLiteral("42"));
    }

    void userIdKeepsItsType()
    {
        QVERIFY(User::fromClaims({{"userId", 5}}).id.isDouble());
        QCOMPARE(User::fromClaims({{"userId", "c-5"}}).id, QJsonValue("c-5"));
        QVERIFY(User::fromClaims({}).id.isNull());
    }

    void userRecordAsStored()
    {
        const User user =
            User::fromClaims({{"userId", 3}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}, {"sid", "abc"}});
        const QJsonObject stored = user.toJson();
        QCOMPARE(stored.value("id"), QJsonValue(3));
        QCOMPARE(stored.value("username").toString(), QStringLiteral("client1"));
        QCOMPARE(stored.value("role").toString(), QStringLiteral("ROLE_CLIENT"));
        QCOMPARE(stored.value("permissions").toArray(), QJsonArray{"ROLE_CLIENT"});
        QCOMPARE(stored.value("sessionId").toString(), QStringLiteral("abc"));
    }

    void roleTests_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("super");
        QTest::addColumn<QString>("shown");

        QTest::newRow("client") << "ROLE_CLIENT"
                                << "client1" << true << false << false << "CLIENT";
        QTest::newRow("dealer") << "ROLE_DEALER"
                                << "dealer1" << false << true << false << "DEALER";
        QTest::newRow("manager") << "ROLE_MANAGER"
                                 << "m" << false << true << false << "MANAGER";
        QTest::newRow("super admin") << "ROLE_SUPER_ADMIN"
                                     << "boss" << false << true << true << "SUPER_ADMIN";
        QTest::newRow("lower-case staff role") << "role_head_dealer"
                                               << "x" << false << true << false << "role_head_dealer";
        QTest::newRow("plain user") << "ROLE_USER"
                                    << "someone" << false << false << false << "USER";
        QTest::newRow("user named admin") << "ROLE_USER"
                                          << "AdMiN" << false << true << false << "USER";
        QTest::newRow("client role is exact") << "ROLE_CLIENT_X"
                                              << "c" << false << false << false << "CLIENT_X";
        QTest::newRow("first ROLE_ only") << "ROLE_ROLE_X"
                                          << "c" << false << false << false << "ROLE_X";
    }

    void roleTests()
    {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(bool, client);
        QFETCH(bool, staff);
        QFETCH(bool, super);
        QFETCH(QString, shown);
        QCOMPARE(Roles::isClient(role), client);
        QCOMPARE(Roles::isStaff(role, username), staff);
        QCOMPARE(Roles::isSuper(role), super);
        QCOMPARE(Roles::displayName(role), shown);
    }

    void roleRecords()
    {
        QVERIFY(Roles::isProtectedRecord("SUPER_ADMIN"));
        QVERIFY(Roles::isProtectedRecord("ADMIN"));
        QVERIFY(!Roles::isProtectedRecord("DEALER"));
        QVERIFY(!Roles::isEditableRecord("SUPER_ADMIN"));
        QVERIFY(Roles::isEditableRecord("ADMIN"));
    }
};

QTEST_GUILESS_MAIN(TokenTest)
#include "tst_token.moc"
