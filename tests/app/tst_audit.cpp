// The Audit Logs view's logic: the text and action-type filters (LOGIN is not LOGOUT, FORCE_LOGOUT is a LOGOUT),
// the badge hue by the first contained type, and the model against a loopback server: cells, footer, empty and
// loading texts, a failed refresh that keeps the journal, and an older answer that arrives late.

#include "app/audit/auditactiontypes.h"
#include "app/audit/auditmodel.h"
#include "app/table/kittablemodel.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "loopbackserver.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// Lets the hue be stored in a QVariant, as the badge test's data column requires. The macro
// specialises a Qt template and therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(AuditHue)

namespace {

// The last record is incomplete on purpose: its id is text, and it has no user, action or module.
// It still has to count as a row.
const char *kJournal = R"([
  {"id":42,"timestamp":"2026-12-16T09:15:00","userId":"dealer1","action":"ORDER_PLACED","module":"TRADING",
   "ipAddress":"10.0.7.41"},
  {"id":41,"timestamp":"2026-12-16T09:10:05","userId":"ops1","action":"FORCE_LOGOUT","module":"AUTH",
   "ipAddress":"10.0.4.23"},
  {"id":40,"timestamp":"2026-12-16T09:01:00","userId":"client1","action":"LOGIN","module":"AUTH",
   "ipAddress":"203.0.113.24"},
  {"id":39,"timestamp":"2026-12-15T17:20:00","userId":"admin","action":"KILL_SWITCH_TOGGLE","module":"SETTINGS",
   "ipAddress":"10.0.4.11"},
  {"id":"38","timestamp":"2026-12-15T15:59:59","ipAddress":"10.0.4.11"}])";

/// A REST client on a loopback server whose answer to /audit/logs the test sets.
struct AuditRig
{
    // The members are built in this order and destroyed in reverse, so the client goes before the
    // network manager and the server it works with.
    LoopbackServer server;
    QNetworkAccessManager network;
    // The address is given as a function, so the port is read from the server when the client asks
    // for it.
    RestClient rest{network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
                    [] { return QStringLiteral("t0k"); }, [] {}};
    LoopbackResponse answer{200, envelope(QJsonDocument::fromJson(kJournal).array())};

    AuditRig()
    {
        // Returns whatever the answer holds at the time of the request, for any path. A test
        // changes the next reply by assigning to it.
        server.setHandler([this](const LoopbackRequest &) { return answer; });
    }
};

AuditEntry entry(const QString &action, const QString &user = QString(), const QString &module = QString())
{
    AuditEntry e;
    e.action = action;
    e.userId = user;
    e.module = module;
    return e;
}

} // namespace

// Checks the view's rules in two ways. The filter and badge tests call static functions on single
// actions and entries, without a server. The others build a model on an AuditRig, whose loopback
// server answers the load that the model starts on construction, and then read the table, the
// footer and the empty text. To steer a later load they change the rig's answer or replace its
// handler first.
class TestAudit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filters_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("shown");
        // Converts from UTF-8 explicitly, since one row holds Devanagari text that has to arrive
        // intact.
        auto row = [](const char *name, const char *action, const char *user, const char *module, const char *search,
                      const char *type, bool shown) {
            QTest::newRow(name) << QString::fromUtf8(action) << QString::fromUtf8(user) << QString::fromUtf8(module)
                                << QString::fromUtf8(search) << QString::fromUtf8(type) << shown;
        };
        row("LOGIN chosen, a login", "LOGIN", "client1", "AUTH", "", "LOGIN", true);
        // A type matches when the action contains it, so "LOGIN_FAILED" is shown under LOGIN.
        row("LOGIN chosen, a failed login", "LOGIN_FAILED", "client1", "AUTH", "", "LOGIN", true);
        // "LOGOUT" does not contain "LOGIN", so a plain substring test keeps the two types apart.
        row("LOGIN chosen, a logout", "LOGOUT", "client1", "AUTH", "", "LOGIN", false);
        row("LOGOUT chosen, a forced logout", "FORCE_LOGOUT", "ops1", "AUTH", "", "LOGOUT", true);
        row("type against a lower-case action", "order_cancelled", "dealer1", "TRADING", "", "ORDER_CANCELLED", true);
        row("ALL shows everything", "SOMETHING_ELSE", "x", "Y", "", "ALL", true);
        row("module searched in lower case", "LOGIN", "client1", "TRADING", "trading", "ALL", true);
        row("user searched in upper case", "LOGIN", "dealer1", "AUTH", "DEALER", "ALL", true);
        row("action searched in part", "ORDER_PLACED", "dealer1", "TRADING", "placed", "ALL", true);
        row("Devanagari user", "LOGIN", "श्रीनिवास_अय्यंगार", "AUTH", "अय्यंगार", "ALL", true);
        row("search misses", "LOGIN", "client1", "AUTH", "settle", "ALL", false);
        // The search finds the user, but the action is not a LOGOUT. One match out of two is not
        // enough.
        row("both must hold", "LOGIN", "client1", "AUTH", "client1", "LOGOUT", false);
        row("absent action with a type", "", "client1", "AUTH", "", "LOGIN", false);
        row("absent texts, no filter", "", "", "", "", "ALL", true);
        // Empty texts contain no "a", so an entry without any details disappears as soon as
        // something is searched for.
        row("absent texts, a search", "", "", "", "a", "ALL", false);
    }

    void filters()
    {
        QFETCH(QString, action);
        QFETCH(QString, user);
        QFETCH(QString, module);
        QFETCH(QString, search);
        QFETCH(QString, type);
        QFETCH(bool, shown);
        QCOMPARE(AuditModel::matches(entry(action, user, module), search, type), shown);
    }

    void badgeByFirstContainedType_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<AuditHue>("hue");
        QTest::addColumn<bool>("toggle");
        // The action doubles as the name of the row, so each action may appear only once for a
        // failure to be traced.
        auto row = [](const char *action, const char *type, AuditHue hue, bool toggle) {
            QTest::newRow(action) << QString::fromUtf8(action) << QString::fromUtf8(type) << hue << toggle;
        };
        row("SETTLEMENT_RUN", "SETTLEMENT_RUN", AuditHue::Indigo, false);
        row("ORDER_PLACED", "ORDER_PLACED", AuditHue::Sky, false);
        row("ORDER_CANCELLED", "ORDER_CANCELLED", AuditHue::Amber, false);
        row("LIQUIDATION", "LIQUIDATION", AuditHue::Rose, false);
        row("LOGIN_FAILED", "LOGIN", AuditHue::Emerald, false);
        row("FORCE_LOGOUT", "LOGOUT", AuditHue::Slate, false);
        row("KILL_SWITCH_TOGGLE", "TOGGLE", AuditHue::Orange, true);
        // Contains two types. ORDER_PLACED comes before TOGGLE in the list of types and sets the
        // type and hue, while the toggle flag is found separately and stays true.
        row("order_placed_toggle", "ORDER_PLACED", AuditHue::Sky, true);
        // Also contains two types, and SETTLEMENT_RUN, the earlier one in the list, wins over
        // LIQUIDATION.
        row("SETTLEMENT_RUN_AFTER_LIQUIDATION", "SETTLEMENT_RUN", AuditHue::Indigo, false);
        row("CLIENT_UPDATE", "", AuditHue::Slate, false);
        // An action that contains none of the types gets an empty type and Slate. LOGOUT has the
        // same hue, so the hue alone does not tell them apart.
        row("ORDER_MODIFIED", "", AuditHue::Slate, false);
    }

    void badgeByFirstContainedType()
    {
        QFETCH(QString, action);
        QFETCH(QString, type);
        QFETCH(AuditHue, hue);
        QFETCH(bool, toggle);
        QCOMPARE(AuditActionTypes::typeOf(action), type);
        QCOMPARE(AuditActionTypes::hueOf(action), hue);
        QCOMPARE(AuditActionTypes::isToggle(action), toggle);
    }

    void filterOffersTheTypesInOrder()
    {
        QStringList labels;
        for (const AuditActionTypes::Type &t : AuditActionTypes::types())
            labels.append(t.label);
        // The order matters beyond the look of the filter: an action that contains several types
        // takes the first of them. A type moved or inserted here can change badges.
        QCOMPARE(labels,
                 (QStringList{"ALL ACTIVITIES", "SETTLEMENT RUN", "ORDER PLACED", "ORDER CANCELLED", "LIQUIDATION",
                              "LOGIN", "LOGOUT", "TOGGLE"}));
    }

    void rowsFooterAndEmptyTexts()
    {
        AuditRig rig;
        AuditModel model(rig.rest);
        QAbstractItemModelTester tester(model.table(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The constructor has already started the first load; the test never calls load() itself.
        QVERIFY(model.loading());
        QCOMPARE(model.emptyText(), QStringLiteral("Loading Logs..."));
        QTRY_VERIFY(!model.loading());

        const KitTableModel &table = *model.table();
        QCOMPARE(table.dataRowCount(), 5);
        const QStringList first{table.index(0, AuditModel::IdColumn).data().toString(),
                                table.index(0, AuditModel::TimestampColumn).data().toString(),
                                table.index(0, AuditModel::UserColumn).data().toString(),
                                table.index(0, AuditModel::ActionColumn).data().toString(),
                                table.index(0, AuditModel::ModuleColumn).data().toString(),
                                table.index(0, AuditModel::IpColumn).data().toString()};
        // The cells are formatted, not raw: the id gains a "#", the "T" in the time becomes a
        // space, "dealer1" is put in upper case and the action's underscore becomes a space.
        QCOMPARE(first, (QStringList{"#42", "2026-12-16 09:15:00", "DEALER1", "ORDER PLACED", "TRADING", "10.0.7.41"}));
        // Row 1 is the FORCE_LOGOUT entry, so its badge must have the LOGOUT hue.
        const QVariantMap badge = table.index(1, AuditModel::ActionColumn).data(KitTableModel::PayloadRole).toMap();
        QCOMPARE(AuditHue(badge.value("hue").toInt()), AuditHue::Slate);
        // Row 3 is KILL_SWITCH_TOGGLE. Its flag is read from column 0, not from the action's
        // column.
        QCOMPARE(table.index(3, 0).data(KitTableModel::PayloadRole).toMap().value("toggle").toBool(), true);
        QCOMPARE(model.footerText(), QStringLiteral("Showing: 5"));
        QCOMPARE(model.emptyText(), QStringLiteral("No audit logs found"));

        model.setActionType(QStringLiteral("LOGOUT"));
        QCOMPARE(table.dataRowCount(), 1);
        QCOMPARE(model.footerText(), QStringLiteral("Showing: 1 [LOGOUT] / 5 entries"));
        // The remaining entry has the module AUTH, so the search changes nothing. The footer names
        // the chosen type but not the searched text.
        model.setSearch(QStringLiteral("auth"));
        QCOMPARE(model.footerText(), QStringLiteral("Showing: 1 [LOGOUT] / 5 entries"));
        model.setActionType(QStringLiteral("ORDER_PLACED"));
        // The search for "auth" is still in force, and the only ORDER_PLACED entry belongs to
        // TRADING, so the two filters together leave nothing.
        QCOMPARE(table.dataRowCount(), 0);
        QCOMPARE(model.emptyText(), QStringLiteral("No \"ORDER PLACED\" events found"));
        QCOMPARE(model.footerText(), QStringLiteral("Showing: 0 [ORDER PLACED] / 5 entries"));
        model.setActionType(QStringLiteral("ALL"));
        // Without a type, "auth" finds entries 41 and 40: two of five, and no type in brackets.
        QCOMPARE(model.footerText(), QStringLiteral("Showing: 2 / 5 entries"));
        model.setSearch(QStringLiteral("nothing like it"));
        // With ALL chosen there is no type to name, so the general text returns even though a
        // search caused the empty list.
        QCOMPARE(model.emptyText(), QStringLiteral("No audit logs found"));
    }

    void failedRefreshKeepsTheJournal()
    {
        AuditRig rig;
        AuditModel model(rig.rest);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.entries().size(), 5);
        // Changed after the first load has ended, so only the refresh meets the error.
        rig.answer = LoopbackResponse{500, envelope(QJsonValue(), false, QStringLiteral("Journal unavailable"))};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to fetch audit logs")));
        model.load();
        QTRY_VERIFY(!model.loading());
        // Both the entries and the table's rows must survive, or a passing server error would
        // blank the view.
        QCOMPARE(model.entries().size(), 5);
        QCOMPARE(model.table()->dataRowCount(), 5);
    }

    void olderAnswerArrivingLateIsDropped()
    {
        AuditRig rig;
        // the first load is answered late with the whole journal; the refresh at once with a shorter one
        int asked = 0;
        rig.server.setHandler([&rig, &asked](const LoopbackRequest &) {
            // The first answer is held back for 400 ms, which lets the refresh overtake it.
            if (++asked == 1)
                return LoopbackResponse{200, rig.answer.body, 400};
            return LoopbackResponse{200, envelope(QJsonArray{QJsonObject{{"id", 1}, {"action", "LOGIN"}}})};
        });
        AuditModel model(rig.rest);
        // Waits until the first request has reached the server. Otherwise the refresh might arrive
        // first and be given the delayed answer.
        QTRY_COMPARE(asked, 1);
        model.load();
        QTRY_VERIFY(!model.loading());
        // One entry means the refresh's answer is showing; the first load would have brought five.
        QCOMPARE(model.entries().size(), 1);
        // 600 ms is longer than the 400 ms delay, so the late answer has had time to arrive before
        // the list is checked again.
        QTest::qWait(600);
        QCOMPARE(model.entries().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
