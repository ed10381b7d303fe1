// Role maintenance in the demo broker: create, change and delete roles, with the rules that keep the protected
// roles and the permission codes safe.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QTest>

namespace {
// Marks a request without a body. refusals() also swaps it in where a row holds an empty object.
const QJsonValue kNoBody(QJsonValue::Undefined);
}

// Both tests use one broker process, which the unique_ptr releases with the test object. The
// refusals should leave the roles as they are, while createChangeDelete works on a role of its own
// and on user 3, whom it leaves with DEALER alone.
class TestRoleEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Admin's token, used for the whole create, change and delete sequence and for reading the
    // roles back.
    QString m_admin;

    // Fetches the list anew on each call, so it shows what the broker holds now and not what a
    // reply claimed. The comparison is case-sensitive: ask for the stored form, such as DESK_HEAD.
    // An empty object means that there is no such role.
    QJsonObject roleNamed(const QString &name)
    {
        // toArray() returns by value, so the array lives as long as the loop although the reply it
        // came from is already gone.
        for (const QJsonValue &v : m_broker->api("GET", QStringLiteral("/roles"), kNoBody, m_admin).data().toArray()) {
            if (v.toObject().value(QStringLiteral("name")).toString() == name)
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    // A failed check here stops the whole run, so the tests can use the broker and the admin token
    // without checking them again.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }

    // The status tells the kinds of refusal apart: 403 for a user who may not write roles, 400 for
    // content that can't be accepted, 409 for a clash with an existing or protected role, 404 for
    // a role that doesn't exist.
    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // Shared by the first two rows: the same body is refused for two different reasons,
        // depending on who sends it.
        const QJsonObject granting{{QStringLiteral("name"), QStringLiteral("BANKER")},
                                   {QStringLiteral("permissions"), QJsonArray{QStringLiteral("BANK_MANAGE")}}};
        QTest::newRow("dealer may not write roles")
            << QStringLiteral("dealer1") << QStringLiteral("Dealer@123") << QByteArray("POST")
            << QStringLiteral("/roles") << granting << 403;
        // 400 and not 403: here the permission in the body is refused, not the caller, who may
        // hand out no more than they hold.
        QTest::newRow("manager cannot grant what it lacks")
            << QStringLiteral("manager1") << QStringLiteral("Manager@123") << QByteArray("POST")
            << QStringLiteral("/roles") << granting << 400;
        QTest::newRow("unknown code") << QStringLiteral("admin") << QStringLiteral("Admin@123") << QByteArray("POST")
                                      << QStringLiteral("/roles")
                                      << QJsonObject{{QStringLiteral("name"), QStringLiteral("X_ROLE")},
                                                     {QStringLiteral("permissions"),
                                                      QJsonArray{QStringLiteral("NOPE_READ")}}}
                                      << 400;
        // The lower-case name still clashes with DEALER, because names are brought to their stored
        // upper-case form first. A comparison of the raw text would let a second dealer role in.
        QTest::newRow("existing name") << QStringLiteral("admin") << QStringLiteral("Admin@123") << QByteArray("POST")
                                       << QStringLiteral("/roles")
                                       << QJsonObject{{QStringLiteral("name"), QStringLiteral("dealer")}} << 409;
        QTest::newRow("SUPER_ADMIN keeps its name")
            << QStringLiteral("admin") << QStringLiteral("Admin@123") << QByteArray("PUT") << QStringLiteral("/roles/1")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("OWNER")}} << 409;
        // The empty object stands for "no body", as in the next row.
        QTest::newRow("ADMIN is not deleted")
            << QStringLiteral("admin") << QStringLiteral("Admin@123") << QByteArray("DELETE")
            << QStringLiteral("/roles/2") << QJsonObject{} << 409;
        QTest::newRow("unknown role") << QStringLiteral("admin") << QStringLiteral("Admin@123") << QByteArray("DELETE")
                                      << QStringLiteral("/roles/999") << QJsonObject{} << 404;
    }

    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const QString token = m_broker->login(user, password);
        // The body column holds QJsonObject, which can't express a missing value, so an empty
        // object is turned into kNoBody. A row therefore can't be used to send a literal {} to the
        // broker.
        const auto reply = m_broker->api(method, path, body.isEmpty() ? kNoBody : QJsonValue(body), token);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.success());
    }

    // One sequence in which each step builds on the one before. A failed check returns at once, so
    // the role and its assignment to user 3 would then stay in the broker for the rest of the run.
    void createChangeDelete()
    {
        auto reply =
            m_broker->api("POST", QStringLiteral("/roles"),
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("desk lead")},
                                      {QStringLiteral("description"), QStringLiteral("Leads a desk")},
                                      {QStringLiteral("permissions"),
                                       QJsonArray{QStringLiteral("CLIENT_READ"), QStringLiteral("RISK_READ")}}},
                          m_admin);
        QCOMPARE(reply.status, 200);
        const QJsonObject created = reply.data().toObject();
        // The name is normalised on the way in: "desk lead" is put in upper case and its blank
        // becomes an underscore.
        QCOMPARE(created.value(QStringLiteral("name")).toString(), QStringLiteral("DESK_LEAD"));
        // The id stays the same through the rename, so the later requests address the role by it
        // and not by its name.
        const int id = created.value(QStringLiteral("id")).toInt();

        // Given to dealer1, renamed, then deleted: dealer1 follows the rename and loses the role.
        reply = m_broker->api(
            "PUT", QStringLiteral("/users/3"),
            QJsonObject{{QStringLiteral("roles"), QJsonArray{QStringLiteral("DEALER"), QStringLiteral("DESK_LEAD")}}},
            m_admin);
        // The list sent above names DEALER again beside the new role, because the checks further
        // down expect user 3 to hold both.
        QCOMPARE(reply.status, 200);
        reply = m_broker->api("PUT", QStringLiteral("/roles/%1").arg(id),
                              QJsonObject{{QStringLiteral("id"), id},
                                          {QStringLiteral("name"), QStringLiteral("DESK_HEAD")},
                                          {QStringLiteral("description"), QStringLiteral("Heads")},
                                          {QStringLiteral("permissions"), QJsonArray{QStringLiteral("CLIENT_READ")}}},
                              m_admin);
        QCOMPARE(reply.status, 200);
        const QJsonObject changed = roleNamed(QStringLiteral("DESK_HEAD"));
        QCOMPARE(changed.value(QStringLiteral("description")).toString(), QStringLiteral("Heads"));
        // The role was created with CLIENT_READ and RISK_READ, and the change sent CLIENT_READ
        // alone. A count of 1 shows that the list is replaced; merging would leave 2.
        QCOMPARE(changed.value(QStringLiteral("permissions")).toArray().size(), 1);
        // User 3 wasn't written again after the rename, so the new name must have reached the user
        // through the role. Arrays compare in order: DESK_HEAD has to stand where DESK_LEAD stood.
        // The extra parentheses around the expected array keep its comma from splitting the
        // macro's arguments.
        QCOMPARE(m_broker->api("GET", QStringLiteral("/users/3"), kNoBody, m_admin)
                     .data()
                     .toObject()
                     .value(QStringLiteral("roles"))
                     .toArray(),
                 (QJsonArray{QStringLiteral("DEALER"), QStringLiteral("DESK_HEAD")}));

        // The role is deleted while a user still holds it. That is allowed and must not leave a
        // dangling name behind, which the next read of user 3 checks.
        reply = m_broker->api("DELETE", QStringLiteral("/roles/%1").arg(id), kNoBody, m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(roleNamed(QStringLiteral("DESK_HEAD")).isEmpty());
        QCOMPARE(m_broker->api("GET", QStringLiteral("/users/3"), kNoBody, m_admin)
                     .data()
                     .toObject()
                     .value(QStringLiteral("roles"))
                     .toArray(),
                 (QJsonArray{QStringLiteral("DEALER")}));
    }
};

// No window system is needed; the .moc include below supplies the meta-object code for the class
// defined in this source file.
QTEST_GUILESS_MAIN(TestRoleEndpoints)
#include "tst_roleendpoints.moc"
