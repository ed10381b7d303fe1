// Role maintenance in the demo broker: create, change and delete roles, with the rules that keep the protected
// roles and the permission codes safe.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
const QJsonValue kNoBody(QJsonValue::Undefined);
}

class TestRoleEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_admin;

    QJsonObject roleNamed(const QString &name)
    {
        for (const QJsonValue &v : m_broker->api("GET", u"/roles"_s, kNoBody, m_admin).data().toArray()) {
            if (v.toObject().value(u"name"_s).toString() == name)
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(u"admin"_s, u"Admin@123"_s);
        QVERIFY(!m_admin.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        const QJsonObject granting{{u"name"_s, u"BANKER"_s}, {u"permissions"_s, QJsonArray{u"BANK_MANAGE"_s}}};
        QTest::newRow("dealer may not write roles")
            << u"dealer1"_s << u"Dealer@123"_s << QByteArray("POST") << u"/roles"_s << granting << 403;
        QTest::newRow("manager cannot grant what it lacks")
            << u"manager1"_s << u"Manager@123"_s << QByteArray("POST") << u"/roles"_s << granting << 400;
        QTest::newRow("unknown code") << u"admin"_s << u"Admin@123"_s << QByteArray("POST") << u"/roles"_s
                                      << QJsonObject{{u"name"_s, u"X_ROLE"_s},
                                                     {u"permissions"_s, QJsonArray{u"NOPE_READ"_s}}}
                                      << 400;
        QTest::newRow("existing name") << u"admin"_s << u"Admin@123"_s << QByteArray("POST") << u"/roles"_s
                                       << QJsonObject{{u"name"_s, u"dealer"_s}} << 409;
        QTest::newRow("SUPER_ADMIN keeps its name") << u"admin"_s << u"Admin@123"_s << QByteArray("PUT")
                                                    << u"/roles/1"_s << QJsonObject{{u"name"_s, u"OWNER"_s}} << 409;
        QTest::newRow("ADMIN is not deleted")
            << u"admin"_s << u"Admin@123"_s << QByteArray("DELETE") << u"/roles/2"_s << QJsonObject{} << 409;
        QTest::newRow("unknown role") << u"admin"_s << u"Admin@123"_s << QByteArray("DELETE") << u"/roles/999"_s
                                      << QJsonObject{} << 404;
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
        const auto reply = m_broker->api(method, path, body.isEmpty() ? kNoBody : QJsonValue(body), token);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.success());
    }

    void createChangeDelete()
    {
        auto reply = m_broker->api("POST", u"/roles"_s,
                                   QJsonObject{{u"name"_s, u"desk lead"_s},
                                               {u"description"_s, u"Leads a desk"_s},
                                               {u"permissions"_s, QJsonArray{u"CLIENT_READ"_s, u"RISK_READ"_s}}},
                                   m_admin);
        QCOMPARE(reply.status, 200);
        const QJsonObject created = reply.data().toObject();
        QCOMPARE(created.value(u"name"_s).toString(), u"DESK_LEAD"_s);
        const int id = created.value(u"id"_s).toInt();

        // Given to dealer1, renamed, then deleted: dealer1 follows the rename and loses the role.
        reply = m_broker->api("PUT", u"/users/3"_s, QJsonObject{{u"roles"_s, QJsonArray{u"DEALER"_s, u"DESK_LEAD"_s}}},
                              m_admin);
        QCOMPARE(reply.status, 200);
        reply = m_broker->api("PUT", u"/roles/%1"_s.arg(id),
                              QJsonObject{{u"id"_s, id},
                                          {u"name"_s, u"DESK_HEAD"_s},
                                          {u"description"_s, u"Heads"_s},
                                          {u"permissions"_s, QJsonArray{u"CLIENT_READ"_s}}},
                              m_admin);
        QCOMPARE(reply.status, 200);
        const QJsonObject changed = roleNamed(u"DESK_HEAD"_s);
        QCOMPARE(changed.value(u"description"_s).toString(), u"Heads"_s);
        QCOMPARE(changed.value(u"permissions"_s).toArray().size(), 1);
        QCOMPARE(m_broker->api("GET", u"/users/3"_s, kNoBody, m_admin).data().toObject().value(u"roles"_s).toArray(),
                 (QJsonArray{u"DEALER"_s, u"DESK_HEAD"_s}));

        reply = m_broker->api("DELETE", u"/roles/%1"_s.arg(id), kNoBody, m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(roleNamed(u"DESK_HEAD"_s).isEmpty());
        QCOMPARE(m_broker->api("GET", u"/users/3"_s, kNoBody, m_admin).data().toObject().value(u"roles"_s).toArray(),
                 (QJsonArray{u"DEALER"_s}));
    }
};

QTEST_GUILESS_MAIN(TestRoleEndpoints)
#include "tst_roleendpoints.moc"
