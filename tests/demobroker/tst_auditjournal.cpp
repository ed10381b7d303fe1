// The demo broker's audit journal: every state-changing route writes one entry naming who did what to which target
// from where, at Indian time; what staff limited to a hierarchy may read; the seeded journal; bad input.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// Undefined marks a request without a body, as distinct from one that sends JSON null or an empty
// object.
const QJsonValue kNoBody(QJsonValue::Undefined);

/// JSON written with single quotes, for readable tables.
QJsonObject q(const char *text)
{
    // Each single quote becomes a double one, so a table text cannot hold an apostrophe. Text that
    // does not parse yields an empty object, which everyChangeIsJournaled would send as no body at
    // all.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Passwords of the users that signIn and the tests look up by name. A name missing here yields an
// empty password, so add a user before using it with signIn.
const QHash<QString, QString> kPasswords{{QStringLiteral("admin"), QStringLiteral("Admin@123")},
                                         {QStringLiteral("manager1"), QStringLiteral("Manager@123")},
                                         {QStringLiteral("dealer1"), QStringLiteral("Dealer@123")},
                                         {QStringLiteral("client1"), QStringLiteral("Client@123")},
                                         {QStringLiteral("client3"), QStringLiteral("Client@123")}};

} // namespace

// One broker runs for the whole class and its journal only grows as the tests make changes. Checks
// on new entries therefore note the newest id first and look at what lies above it. The helpers
// that prepare clients, orders or sessions are journaled changes themselves, so they have to run
// before that id is taken.
class TestAuditJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // The long-lived admin token, used for preparing data and for reading the whole journal. No
    // row may end this session, or the later tests lose their access.
    QString m_admin;
    // Shared by all prefixes of unique() and never reset, so no generated name comes up twice in a
    // run.
    int m_serial = 0;

    // Valid only once initTestCase has created the process.
    DemoBrokerProcess &broker() { return *m_broker; }

    // Returns the journal as the owner of the token sees it, newest entry first. A refused read
    // yields an empty array, as its data is no list of entries.
    QJsonArray journal(const QString &token)
    {
        return broker().api("GET", QStringLiteral("/audit/logs"), kNoBody, token).data().toArray();
    }
    // Relies on the newest entry standing first. An empty journal gives 0, which is below any real
    // entry id.
    qint64 newestId() { return journal(m_admin).first().toObject().value("id").toInteger(); }

    /// A fresh session: its token and session id.
    QJsonObject signIn(const QString &user)
    {
        // Each call opens a session and so writes a LOGIN entry of its own.
        return broker()
            .api("POST", QStringLiteral("/auth/login"), QJsonObject{{"username", user}, {"password", kPasswords[user]}})
            .data()
            .toObject();
    }
    // The counter is raised before use: the first call with "audit-" gives "audit-1", and a
    // following call with "auditn" gives "auditn2".
    QString unique(const char *prefix) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++m_serial); }
    // Creates something as admin and returns its id as text, ready to be put into a path. If the
    // creation fails the id reads as 0, and the request under test then misses its target.
    QString created(const QString &path, const QJsonObject &body)
    {
        return QString::number(broker().api("POST", path, body, m_admin).data().toObject().value("id").toInteger());
    }
    /// A working order of client1: far below the market, it stays open.
    QString workingOrder(const QString &token)
    {
        // A buy limit of 1 waits for a price the market does not reach, so the order can still be
        // modified, cancelled or accepted. The fresh clientRequestId keeps two prepared orders
        // from sharing one.
        const QJsonObject order{{"symbol", "SBIN"},  {"side", "BUY"},   {"type", "LIMIT"},
                                {"price", 1},        {"quantity", 1},   {"productType", "NRML"},
                                {"exchange", "NSE"}, {"clientId", 101}, {"clientRequestId", unique("audit-")}};
        // The token decides the route: a client places the order for itself, the admin places it
        // through the staff route. Both carry client 101, so the order belongs to client1 either
        // way.
        const bool client = token != m_admin;
        return QString::number(
            broker()
                .api("POST", client ? QStringLiteral("/trader/orders") : QStringLiteral("/orders/place"), order, token)
                .data()
                .toObject()
                .value("id")
                .toInteger());
    }
    QString openPosition(const QString &token)
    {
        // A market order, meant to fill at once and leave a position. It names no client, so the
        // token has to be the client's own.
        const QJsonObject order{{"symbol", "SBIN"},
                                {"side", "BUY"},
                                {"type", "MARKET"},
                                {"quantity", 1},
                                {"productType", "MIS"},
                                {"exchange", "NSE"},
                                {"clientRequestId", unique("audit-")}};
        broker().api("POST", QStringLiteral("/trader/orders"), order, token);
        const QJsonArray open =
            broker().api("GET", QStringLiteral("/trader/positions/open"), kNoBody, token).data().toArray();
        // The caller just needs some open position to close, so it does not matter if the last one
        // listed also holds earlier trades.
        return QString::number(open.last().toObject().value("id").toInteger());
    }

    /// Replaces the placeholders of a route: {client} a new client, {user} a new staff user, {role} a new role,
    /// {order} a working order of client1, {position} an open position of client1, {session} client3's session,
    /// {name} a fresh login name.
    QString resolve(QString text, const QString &token)
    {
        // Each placeholder is made only if the text holds it, since making it changes the broker's
        // state and journal. One call replaces every occurrence of a placeholder with the same
        // value, while a second call makes a new one.
        if (text.contains(QLatin1String("{client}")))
            text.replace(QLatin1String("{client}"),
                         created(QStringLiteral("/clients"),
                                 QJsonObject{{"username", unique("auditc")},
                                             {"password", "Client@123"},
                                             {"tradingPolicyId", 1},
                                             {"parentId", 3}}));
        if (text.contains(QLatin1String("{user}")))
            text.replace(QLatin1String("{user}"),
                         created(QStringLiteral("/users"),
                                 QJsonObject{{"username", unique("auditu")},
                                             {"password", "Dealer@123"},
                                             {"roles", QJsonArray{"DEALER"}},
                                             {"parentId", 3}}));
        if (text.contains(QLatin1String("{role}")))
            text.replace(QLatin1String("{role}"),
                         created(QStringLiteral("/roles"), QJsonObject{{"name", unique("AUDIT_ROLE_")}}));
        // The token is passed on so that the order is placed by the same user who will act on it
        // in the row.
        if (text.contains(QLatin1String("{order}")))
            text.replace(QLatin1String("{order}"), workingOrder(token));
        if (text.contains(QLatin1String("{position}")))
            text.replace(QLatin1String("{position}"), openPosition(token));
        // A session of client3, so ending it by force leaves the sessions of client1 alone. The
        // row expects client id 103 for it.
        if (text.contains(QLatin1String("{session}")))
            text.replace(QLatin1String("{session}"), signIn(QStringLiteral("client3")).value("sessionId").toString());
        // Also fills role names, payment references and client request ids, wherever a value must
        // not repeat.
        if (text.contains(QLatin1String("{name}")))
            text.replace(QLatin1String("{name}"), unique("auditn"));
        return text;
    }

private Q_SLOTS:
    // There is no matching cleanup slot: the broker is destroyed together with the test object
    // that owns it.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), kPasswords[QStringLiteral("admin")]);
        QVERIFY(!m_admin.isEmpty());
    }

    // Each row is one request and the single entry it should leave. Placeholders in braces are
    // filled in when the row runs, not here, because this function builds the whole table before
    // the first row is executed.
    void everyChangeIsJournaled_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("action"); // empty: nothing is journaled
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<qint64>("clientId"); // 0: none expected, -1: some client

        // Converts the plain literals to the exact column types, which QFETCH requires. The qint64
        // parameter matters for the same reason: a bare 101 streamed into the row would be an int.
        auto row = [](const char *name, const char *actor, const char *method, const char *path,
                      const QJsonObject &body, int status, const char *action, const char *module, const char *userId,
                      qint64 clientId) {
            QTest::newRow(name) << QString::fromUtf8(actor) << QByteArray(method) << QString::fromUtf8(path) << body
                                << status << QString::fromUtf8(action) << QString::fromUtf8(module)
                                << QString::fromUtf8(userId) << clientId;
        };
        // signing in and out (actor "": no token)
        row("login", "", "POST", "/auth/login", q("{'username':'client1','password':'Client@123'}"), 200, "LOGIN",
            "SESSION", "client1", 101);
        // An exception to the rule that refused requests leave no trace: a failed sign-in is
        // journaled, and under the client the name belongs to, although no session exists.
        row("login refused", "", "POST", "/auth/login", q("{'username':'client1','password':'wrong'}"), 401,
            "LOGIN_FAILED", "SESSION", "client1", 101);
        row("logout", "client1", "POST", "/auth/logout", {}, 200, "LOGOUT", "SESSION", "client1", 101);
        // A user deleting their own session counts as a logout. The next row uses the same route
        // on someone else's session and is journaled as a forced one, with the admin as actor and
        // client3 as target.
        row("own session ended", "client1", "DELETE", "/sessions/{own}", {}, 200, "LOGOUT", "SESSION", "client1", 101);
        row("force logout", "admin", "DELETE", "/sessions/{session}", {}, 200, "SESSION_FORCE_LOGOUT", "SESSION",
            "admin", 103);
        // clients, staff, roles
        row("client created", "admin", "POST", "/clients",
            q("{'username':'{name}','password':'Client@123','tradingPolicyId':1,'parentId':3}"), 200, "CLIENT_CREATE",
            "CLIENTS", "admin", -1);
        // The same route yields different actions depending on the body: a contact field gives
        // CLIENT_UPDATE here, the tradingFrozen switch in the next row gives CLIENT_TOGGLE.
        row("client updated", "admin", "PUT", "/clients/102", q("{'mobile':'+91 98450 00000'}"), 200, "CLIENT_UPDATE",
            "CLIENTS", "admin", 102);
        row("client switch toggled", "admin", "PUT", "/clients/104", q("{'tradingFrozen':true}"), 200, "CLIENT_TOGGLE",
            "CLIENTS", "admin", 104);
        // The client is created just before the request, so its id is not known here and -1 asks
        // for any.
        row("client deleted", "admin", "DELETE", "/clients/{client}", {}, 200, "CLIENT_DELETE", "CLIENTS", "admin", -1);
        row("client erased", "admin", "DELETE", "/clients/{client}/hard", {}, 200, "CLIENT_HARD_DELETE", "CLIENTS",
            "admin", -1);
        // The action carries the posted type: CREDIT_IN is journaled as FUNDS_CREDIT_IN.
        row("money posted", "admin", "POST", "/clients/105/transactions", q("{'type':'CREDIT_IN','amount':2500}"), 200,
            "FUNDS_CREDIT_IN", "FINANCE", "admin", 105);
        row("staff user created", "admin", "POST", "/users",
            q("{'username':'{name}','password':'Dealer@123','roles':['DEALER'],'parentId':3}"), 200, "USER_CREATE",
            "USERS", "admin", 0);
        row("staff user updated", "admin", "PUT", "/users/5", q("{'email':'sub.one@quorvex.example'}"), 200,
            "USER_UPDATE", "USERS", "admin", 0);
        row("staff user deleted", "admin", "DELETE", "/users/{user}", {}, 200, "USER_DELETE", "USERS", "admin", 0);
        row("role created", "admin", "POST", "/roles", q("{'name':'{name}','permissions':['CLIENT_READ']}"), 200,
            "ROLE_CREATE", "ROLES", "admin", 0);
        row("role updated", "admin", "PUT", "/roles/{role}", q("{'description':'Desk'}"), 200, "ROLE_UPDATE", "ROLES",
            "admin", 0);
        row("role deleted", "admin", "DELETE", "/roles/{role}", {}, 200, "ROLE_DELETE", "ROLES", "admin", 0);
        // a client's own trading and funding
        row("client order", "client1", "POST", "/trader/orders",
            q("{'symbol':'SBIN','side':'BUY','type':'LIMIT','price':1,'quantity':1,'productType':'NRML',"
              "'exchange':'NSE','clientRequestId':'{name}'}"),
            200, "ORDER_PLACED", "TRADING", "client1", 101);
        // The order is placed by client1 while the path is resolved, so its own ORDER_PLACED entry
        // falls before the noted id and is not counted.
        row("client order modified", "client1", "PUT", "/trader/orders/{order}", q("{'price':2,'quantity':1}"), 200,
            "ORDER_MODIFIED", "TRADING", "client1", 101);
        row("client order cancelled", "client1", "POST", "/trader/orders/{order}/cancel", {}, 200, "ORDER_CANCELLED",
            "TRADING", "client1", 101);
        row("client position closed", "client1", "POST", "/trader/positions/{position}/close", q("{'type':'MARKET'}"),
            200, "POSITION_CLOSED", "TRADING", "client1", 101);
        row("deposit requested", "client1", "POST", "/trader/funds/deposit",
            q("{'amount':5000,'method':'UPI','referenceId':'{name}'}"), 200, "DEPOSIT_REQUESTED", "FUNDS", "client1",
            101);
        row("withdrawal requested", "client1", "POST", "/trader/funds/withdraw",
            q("{'amount':100,'method':'BANK','details':'HDFC 0012'}"), 200, "WITHDRAWAL_REQUESTED", "FUNDS", "client1",
            101);
        // staff trading for a client
        row("staff order", "admin", "POST", "/orders/place",
            q("{'clientId':101,'symbol':'SBIN','side':'BUY','type':'LIMIT','price':1,'quantity':1,"
              "'productType':'NRML','exchange':'NSE','clientRequestId':'{name}'}"),
            200, "ORDER_PLACED", "TRADING", "admin", 101);
        // The staff rows repeat the client's actions on orders of client 101. The action stays the
        // same and only the actor changes: admin as userId, 101 still as clientId.
        row("staff order modified", "admin", "PUT", "/orders/{order}", q("{'price':2,'quantity':1}"), 200,
            "ORDER_MODIFIED", "TRADING", "admin", 101);
        row("staff order cancelled", "admin", "POST", "/orders/{order}/cancel", {}, 200, "ORDER_CANCELLED", "TRADING",
            "admin", 101);
        row("staff order accepted", "admin", "POST", "/orders/{order}/accept", {}, 200, "ORDER_ACCEPTED", "TRADING",
            "admin", 101);
        row("manual trade", "admin", "POST", "/manual-trade/execute",
            q("{'clientId':101,'symbol':'SBIN','exchange':'NSE','side':'BUY','amount':1,'isLot':true,'price':100}"),
            200, "MANUAL_TRADE", "TRADING", "admin", 101);
        // a user's own view settings and streaming requests are not journaled
        row("watchlist entry", "client1", "POST", "/trader/watchlist/db", q("{'instrumentToken':256001}"), 200, "", "",
            "", 0);
        // The request must succeed and yet leave no entry, which tells it apart from the refused
        // change below.
        row("market subscription", "client1", "POST", "/market/subscribe", q("{'tokens':[256001]}"), 200, "", "", "",
            0);
        // a refused change writes nothing
        row("refused change", "admin", "PUT", "/clients/102", q("{'email':'not-an-address'}"), 400, "", "", "", 0);
    }

    // Runs one row in a fixed order: sign in, prepare the targets, note the newest entry, send the
    // request, then examine only what was added since.
    void everyChangeIsJournaled()
    {
        QFETCH(QString, actor);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, action);
        QFETCH(QString, module);
        QFETCH(QString, userId);
        QFETCH(qint64, clientId);

        QString token;
        // The admin keeps the shared session, while others get a fresh one for each row, because
        // some rows end the session they run in.
        if (actor == QLatin1String("admin")) {
            token = m_admin;
        } else if (!actor.isEmpty()) {
            const QJsonObject session = signIn(actor);
            token = session.value("token").toString();
            // Only this place knows the session just opened, so {own} is filled in here and not by
            // resolve().
            path.replace(QLatin1String("{own}"), session.value("sessionId").toString());
        }
        QVERIFY(actor.isEmpty() || !token.isEmpty());
        path = resolve(path, token);
        // The body is turned into text so that placeholders can be replaced in any of its values,
        // then parsed again. This works because the inserted names hold only letters, digits,
        // underscores and hyphens, which need no escaping in JSON.
        const QJsonObject sent =
            QJsonDocument::fromJson(resolve(QString::fromUtf8(QJsonDocument(body).toJson()), token).toUtf8()).object();
        // Has to stay after signing in and both resolve() calls. Taken earlier, the LOGIN,
        // CLIENT_CREATE or ORDER_PLACED entries of the preparation would be counted as written by
        // the request.
        const qint64 before = newestId();

        // Rows with an empty object are sent without a body.
        const auto reply = broker().api(method, path, body.isEmpty() ? kNoBody : QJsonValue(sent), token);
        QVERIFY2(reply.status == status, qPrintable(QStringLiteral("%1: %2").arg(reply.status).arg(reply.message())));

        QJsonArray written;
        // With 40 as the newest id before the request, only entries from 41 on are kept.
        for (const QJsonValue &entry : journal(m_admin)) {
            if (entry.toObject().value("id").toInteger() > before)
                written.append(entry);
        }
        // Rows without an action end here; there is no entry whose fields could be checked.
        if (action.isEmpty()) {
            QCOMPARE(written.size(), 0);
            return;
        }
        // Exactly one, even where a request has wider effects: closing a position must leave
        // POSITION_CLOSED and no second entry for the trade behind it.
        QCOMPARE(written.size(), 1);
        const QJsonObject entry = written.first().toObject();
        QCOMPARE(entry.value("action").toString(), action);
        QCOMPARE(entry.value("module").toString(), module);
        // userId holds the login name of whoever acted, and clientId the client concerned. They
        // differ when staff act for a client.
        QCOMPARE(entry.value("userId").toString(), userId);
        // The test reaches the broker over the loopback interface, so this is the caller's
        // address.
        QCOMPARE(entry.value("ipAddress").toString(), QStringLiteral("127.0.0.1"));
        // A positive number must match exactly. With -1 the client was created during the row, so
        // any real id will do.
        if (clientId > 0)
            QCOMPARE(entry.value("clientId").toInteger(), clientId);
        else if (clientId < 0)
            QVERIFY(entry.value("clientId").toInteger() > 0);
        QVERIFY(!entry.value("entityType").toString().isEmpty());
        // Indian wall time without a zone, within a minute of now
        const QString stamp = entry.value("timestamp").toString();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch(),
            qPrintable(stamp));
        // 19800 seconds are 5 hours 30 minutes, the Indian offset from UTC: 12:00 UTC becomes
        // 17:30.
        const QDateTime ist = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(19800));
        // The stamp names no zone, so parsing alone would take it as local time. Its date and time
        // are lifted out and given the Indian offset; otherwise a machine running on UTC would see
        // a difference of 19800 seconds.
        const QDateTime writtenAt = QDateTime(QDateTime::fromString(stamp, Qt::ISODate).date(),
                                              QDateTime::fromString(stamp, Qt::ISODate).time(), QTimeZone(19800));
        // The absolute value allows a small gap in either direction.
        QVERIFY2(std::abs(writtenAt.secsTo(ist)) < 60, qPrintable(stamp));
    }

    void hierarchyReadsItsOwnTree()
    {
        // the manager's tree: dealer1, dealer2 and their sub-dealers and clients; client23 stands alone
        const QString client = broker().login(QStringLiteral("client1"), kPasswords[QStringLiteral("client1")]);
        // client23 is not in kPasswords, hence the password written out here.
        const QString standalone = broker().login(QStringLiteral("client23"), QStringLiteral("Client@123"));
        // An entry by the admin, who stands outside the manager's tree. Without it the check for
        // ROLE_CREATE below would have nothing to hide.
        broker().api("POST", QStringLiteral("/roles"), QJsonObject{{"name", unique("TREE_ROLE_")}}, m_admin);
        const QString manager = broker().login(QStringLiteral("manager1"), kPasswords[QStringLiteral("manager1")]);
        // The sign-ins must have worked, or the absence of client23 further down would prove
        // nothing.
        QVERIFY(!client.isEmpty() && !standalone.isEmpty() && !manager.isEmpty());

        QSet<QString> seen;
        const QJsonArray rows = journal(manager);
        QVERIFY(!rows.isEmpty());
        for (const QJsonValue &row : rows) {
            const QJsonObject entry = row.toObject();
            // Actor and action are joined into one key such as "client1 LOGIN", so a single lookup
            // checks both together.
            seen.insert(entry.value("userId").toString() + QLatin1Char(' ') + entry.value("action").toString());
        }
        QVERIFY(seen.contains(QStringLiteral("client1 LOGIN")));
        QVERIFY(seen.contains(QStringLiteral("manager1 LOGIN")));
        QVERIFY(!seen.contains(QStringLiteral("client23 LOGIN")));
        QVERIFY(!seen.contains(QStringLiteral("admin ROLE_CREATE")));
        // The admin sees at least the entries that were kept from the manager, so the admin's list
        // must be longer.
        QVERIFY(journal(m_admin).size() > rows.size());
    }

    void seededJournal()
    {
        const QJsonArray rows = journal(m_admin);
        QSet<QString> actions;
        bool devanagari = false;
        // The last row is the oldest, as the list runs from newest to oldest. It is used below to
        // show that the journal reaches back at least three calendar days.
        QString oldest = rows.last().toObject().value("timestamp").toString();
        for (const QJsonValue &row : rows) {
            const QJsonObject entry = row.toObject();
            actions.insert(entry.value("action").toString());
            // One seeded user has a name in Devanagari script, which shows that text beyond ASCII
            // comes through storage and JSON unharmed. One match anywhere in the list is enough.
            devanagari |= entry.value("userId").toString().startsWith(QStringLiteral("श्रीनिवास"));
        }
        QVERIFY(devanagari);
        for (const char *action : {"SETTLEMENT_RUN", "ORDER_PLACED", "ORDER_CANCELLED", "LIQUIDATION", "LOGIN",
                                   "LOGOUT", "SESSION_FORCE_LOGOUT", "KILL_SWITCH_TOGGLE"})
            QVERIFY2(actions.contains(QLatin1String(action)), action);
        // a few days back, ids rising with time
        QVERIFY(QDateTime::fromString(oldest, Qt::ISODate).daysTo(QDateTime::currentDateTime()) >= 3);
        // Compares only the two ends of the list: the newest entry must have a higher id than the
        // oldest.
        QVERIFY(rows.first().toObject().value("id").toInteger() > rows.last().toObject().value("id").toInteger());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        auto row = [](const char *name, const char *user, const char *password, const char *path, int status) {
            QTest::newRow(name) << QString::fromUtf8(user) << QString::fromUtf8(password) << QString::fromUtf8(path)
                                << status;
        };
        row("a client", "client1", "Client@123", "/audit/logs", 403);
        // Being staff is not enough: dealer1 gets the same 403 as a client.
        row("no AUDIT_READ", "dealer1", "Dealer@123", "/audit/logs", 403);
        // The two rows with bad parameters use the admin, who may read the journal, so the 400
        // comes from the parameter and not from a missing right.
        row("negative page", "admin", "Admin@123", "/audit/logs?page=-1", 400);
        row("size not a number", "admin", "Admin@123", "/audit/logs?size=ten", 400);
    }

    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(int, status);
        const QString token = broker().login(user, password);
        // The query string is part of the path column and goes to the broker as written.
        QCOMPARE(broker().api("GET", path, kNoBody, token).status, status);
    }
};

// Runs with a QCoreApplication only, since nothing here needs a display. The .moc include below
// belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAuditJournal)
#include "tst_auditjournal.moc"
