// The reports of the demo broker: the shape of each report's rows, newest first; each caller's reach and the
// dealer subtree asked for (a dealer out of reach is not found); a username filter (an unknown one gives nothing);
// and date bounds read as UTC instants.

#include "demobrokerprocess.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

// Undefined, not null: the value passed when a request has no body.
const QJsonValue kNoBody(QJsonValue::Undefined);

/// The clients each seeded login reaches (dealer1 over subdealer1).
const QSet<qint64> kDealer1Clients{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 126, 128, 131};

// Converts to UTC before formatting and adds the Z by hand, since the pattern has no zone. A
// moment of 10:00 at +05:30 becomes 04:30:00.000Z.
QString utc(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace

// The tests share one broker process. initTestCase() signs in the admin and deletes one ledger
// entry, which gives the archive report its row; the tests then only read reports and sign users
// in. Each sign-in is itself a row in the login report, so the date test depends on who has signed
// in before it.
class TestReportEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_admin;

    DemoBrokerProcess &broker() { return *m_broker; }
    DemoBrokerProcess::Reply report(const QString &path, const QString &token, const QString &query = {})
    {
        // The question mark is added even when the query is empty. The query goes in as it stands,
        // so callers must percent-encode values that need it.
        return broker().api("GET", QStringLiteral("/reports/") + path + QLatin1Char('?') + query, kNoBody, token);
    }
    QJsonArray rows(const QString &path, const QString &token, const QString &query = {})
    {
        // For tests about content. A status other than 200 only logs a warning and normally ends
        // as an empty list, so callers check for rows; tests about the status itself call
        // report().
        const DemoBrokerProcess::Reply reply = report(path, token, query);
        if (reply.status != 200)
            qWarning() << path << query << reply.status << reply.message();
        return reply.data().toArray();
    }
    static QSet<qint64> ids(const QJsonArray &rows, const char *key = "id")
    {
        // A set drops order and repeats, so it suits questions of who is in a report and not of
        // sequence.
        QSet<qint64> out;
        for (const QJsonValue &row : rows)
            out.insert(row.toObject().value(QLatin1String(key)).toInteger());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
        // One ledger entry of client1 deleted, so that the archive has a row.
        const QJsonArray ledger = rows(QStringLiteral("money"), m_admin, QStringLiteral("targetUsername=client1"));
        QVERIFY(!ledger.isEmpty());
        // Stays 0 if no completed deposit is found, which the check after the loop turns into a
        // failure before anything is deleted.
        qint64 entry = 0;
        for (const QJsonValue &row : ledger) {
            // A deposit books no trade's money, so it may be deleted on its own.
            if (row.toObject().value(QStringLiteral("status")).toString() == QLatin1String("COMPLETED") &&
                row.toObject().value(QStringLiteral("type")).toString() == QLatin1String("DEPOSIT")) {
                entry = row.toObject().value(QStringLiteral("id")).toInteger();
                break;
            }
        }
        QVERIFY(entry > 0);
        // The reason and the admin as performer are read back in eachReportHasItsShape(), so a
        // change here needs one there.
        const auto deleted = broker().api("POST", QStringLiteral("/dealer/history/transaction/bulk-delete"),
                                          QJsonObject{{"ids", QJsonArray{entry}}, {"reason", "Posted twice"}}, m_admin);
        QCOMPARE(deleted.status, 200);
    }
    void cleanupTestCase() { m_broker.reset(); }

    void eachReportHasItsShape_data()
    {
        // `timeField` names the column that must run newest first. It differs by report: trades
        // and deleted records go by updatedAt, money and users by createdAt.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("timeField");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("login") << "login"
                               << "loginTime"
                               << QStringList{"id", "loginTime", "logoutTime", "username", "role", "ipAddress"};
        QTest::newRow("money") << "money"
                               << "createdAt" << QStringList{"id",   "createdAt", "clientUsername", "userType",
                                                             "type", "amount",    "status",         "description"};
        QTest::newRow("trade book") << "trade-book"
                                    << "updatedAt"
                                    << QStringList{"id",   "updatedAt", "clientUsername", "userType", "symbol",
                                                   "side", "quantity",  "price",          "type"};
        QTest::newRow("deleted") << "deleted"
                                 << "updatedAt"
                                 << QStringList{"id",   "createdAt", "updatedAt",   "clientUsername", "userType",
                                                "type", "amount",    "performedBy", "deletedReason"};
        QTest::newRow("users") << "users"
                               << "createdAt"
                               << QStringList{"id",     "username", "email", "mobile", "walletBalance", "creditBalance",
                                              "enabled"};
    }
    void eachReportHasItsShape()
    {
        QFETCH(QString, path);
        QFETCH(QString, timeField);
        QFETCH(QStringList, fields);
        const QJsonArray list = rows(path, m_admin);
        // An empty report would pass the loop below without checking anything.
        QVERIFY(!list.isEmpty());
        // Sorts after any timestamp that starts with a four-digit year, so the first row passes.
        // ISO times in one format sort as text in time order, which is why plain string comparison
        // is enough.
        QString previous = QStringLiteral("9999");
        for (const QJsonValue &v : list) {
            const QJsonObject row = v.toObject();
            for (const QString &field : fields)
                QVERIFY2(row.contains(field), qPrintable(field));
            // On two bools != means exactly one: a row with both fields fails, and so does a row
            // with neither.
            if (path == QLatin1String("deleted")) // a deleted transaction has an amount, a trade or order a quantity
                QVERIFY(row.contains(QStringLiteral("amount")) != row.contains(QStringLiteral("quantity")));
            const QString time = row.value(timeField).toString();
            // Equal times are allowed, since several rows may share one.
            QVERIFY2(time <= previous, qPrintable(time + QStringLiteral(" after ") + previous)); // newest first
            previous = time;
        }
        if (path == QLatin1String("deleted")) {
            // The newest deletion comes first, and that is the one made in initTestCase(). Another
            // deletion made later in this class would take its place.
            const QJsonObject row = list.first().toObject();
            QCOMPARE(row.value("deletedReason").toString(), QStringLiteral("Posted twice"));
            QCOMPARE(row.value("performedBy").toString(), QStringLiteral("admin"));
            QCOMPARE(row.value("clientUsername").toString(), QStringLiteral("client1"));
            QVERIFY(row.value("amount").toDouble() > 0); // the size removed, whatever the entry's sign
        }
        if (path == QLatin1String("trade-book")) {
            for (const QJsonValue &v : list)
                QVERIFY(QStringList({"BUY", "SELL"}).contains(v.toObject().value("side").toString()));
        }
    }

    void eachCallerSeesTheirReach()
    {
        const QString dealer1 = broker().login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"));
        QVERIFY(!dealer1.isEmpty());
        QJsonArray users = rows(QStringLiteral("users"), dealer1);
        QSet<qint64> clients;
        QSet<qint64> staff;
        // The condition picks one of the two sets by reference, and the id goes into that one.
        for (const QJsonValue &v : users)
            (v.toObject().value("userType").toString() == QLatin1String("CLIENT") ? clients : staff)
                .insert(v.toObject().value("id").toInteger());
        QCOMPARE(clients, kDealer1Clients);
        // Staff rows are the dealer (3) and the subdealer below (5), so a dealer's own account is
        // part of the report.
        QCOMPARE(staff, (QSet<qint64>{3, 5}));
        for (const QJsonValue &v : rows(QStringLiteral("money"), dealer1))
            QVERIFY(v.toObject().value("clientUsername").toString() != QLatin1String("client112"));

        // Another dealer's subtree is out of reach; the own one and one below are fine.
        const auto outside = report(QStringLiteral("users"), dealer1, QStringLiteral("dealerId=4"));
        // Dealer 4 gets a 404 and not an empty report, which a caller might take for a dealer
        // without users.
        QCOMPARE(outside.status, 404);
        QCOMPARE(report(QStringLiteral("users"), dealer1, QStringLiteral("dealerId=3")).status, 200);
        // Seen from the admin, who reaches everyone, so the narrowing here comes from dealerId
        // alone. Clients in the result must belong to dealer1's tree, and the only staff row may
        // be the subdealer, not the dealer above.
        users = rows(QStringLiteral("users"), m_admin, QStringLiteral("dealerId=5"));
        QVERIFY(!users.isEmpty());
        for (const QJsonValue &v : users) {
            const QJsonObject row = v.toObject();
            if (row.value("userType").toString() == QLatin1String("CLIENT"))
                QVERIFY(kDealer1Clients.contains(row.value("id").toInteger()));
            else
                QCOMPARE(row.value("id").toInteger(), 5);
        }
        // Without this, a filter that was ignored could go unnoticed if the admin's full list
        // happened to fit the checks above.
        QVERIFY(ids(users).size() < ids(rows(QStringLiteral("users"), m_admin)).size());
    }

    void usernameNarrowsTheReport()
    {
        // Written in capitals on purpose: the filter ignores case, while the rows show the name as
        // stored.
        const QJsonArray mine = rows(QStringLiteral("money"), m_admin, QStringLiteral("targetUsername=CLIENT1"));
        QVERIFY(!mine.isEmpty());
        for (const QJsonValue &v : mine)
            QCOMPARE(v.toObject().value("clientUsername").toString(), QStringLiteral("client1"));
        // An unknown name is an ordinary filter without matches, so the answer is 200 and no rows,
        // unlike an unreachable dealerId.
        const auto nobody = report(QStringLiteral("money"), m_admin, QStringLiteral("targetUsername=nobody-here"));
        QCOMPARE(nobody.status, 200);
        QCOMPARE(nobody.data().toArray().size(), 0);
    }

    void datesAreUtcInstants()
    {
        // Two minutes on each side of the login leave room for a slow run and for rounding of the
        // times.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-120);
        QVERIFY(!broker().login(QStringLiteral("client1"), QStringLiteral("Client@123")).isEmpty());
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(120);
        // Both values go into a single arg() call. Encoded times contain "%3A", and with chained
        // calls the second one could read the "%3" in it as a place marker.
        auto client1Logins = [this](const QDateTime &from, const QDateTime &to) {
            const QString query = QStringLiteral("targetUsername=client1&startDate=%1&endDate=%2")
                                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(utc(from))),
                                           QString::fromLatin1(QUrl::toPercentEncoding(utc(to))));
            return rows(QStringLiteral("login"), m_admin, query).size();
        };
        // At least one, because the test needs only the login it has just made. The window before
        // it must be empty, so no other test in this class may sign client1 in shortly before.
        QVERIFY(client1Logins(before, after) >= 1);
        // Read as Indian wall times, the same digits would lie five and a half hours earlier and miss it.
        QCOMPARE(client1Logins(before.addSecs(-3600), before), 0);
        // The newest login comes first, so this is the session opened above.
        const QJsonObject row =
            rows(QStringLiteral("login"), m_admin, QStringLiteral("targetUsername=client1")).first().toObject();
        QCOMPARE(row.value("username").toString(), QStringLiteral("client1"));
        QCOMPARE(row.value("role").toString(), QStringLiteral("CLIENT"));
        // The field must be present and null. A missing key would read as Undefined and fail.
        QVERIFY(row.value("logoutTime").isNull()); // still signed in
    }
};

// No GUI is needed, so the tests run on QCoreApplication.
QTEST_GUILESS_MAIN(TestReportEndpoints)
#include "tst_reportendpoints.moc"
