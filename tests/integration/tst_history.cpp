// The Account History against the demo broker: a client loads their own history and staff load a client's, each
// compared with what the broker answers; staff correct a ledger entry (the client's money moves and the audit log
// names it) and delete it with a reason (the money goes back).

#include "app/history/historymodel.h"
#include "app/trading/tradingstore.h"
#include "core/settingsstorage.h"
#include "net/auth/authstore.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

// Upper limit for a single wait; a wait ends as soon as its condition holds, so a large value
// costs time only on failure.
constexpr int kWaitMs = 20000;

/// The size of the list in a broker answer (a page or a bare list).
int listSize(const DemoBrokerProcess::Reply &reply)
{
    // A page such as {"content": [a, b]} gives 2, and so does the bare list [a, b]. Anything else
    // turns into an empty array and gives 0, so callers check success() first.
    const QJsonValue data = reply.data();
    return int((data.isArray() ? data : data.toObject().value(QStringLiteral("content"))).toArray().size());
}

// Asks for the same dates as the model, since the counts can be compared only over one period. It
// fetches a single page, so the comparison holds for up to 500 rows.
QString query(const HistoryPeriod &period)
{
    return QStringLiteral("?startDate=%1&endDate=%2&page=0&size=500").arg(period.startDate(), period.endDate());
}

} // namespace

class TestHistoryLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Handed to SignedInRun as a raw pointer, so it has to outlive the run. The runs are locals of
    // the test functions and are gone before cleanup() resets it.
    std::unique_ptr<TestSettings> m_settings;

    // Tells that loading has ended, not that it succeeded; syncError() answers that. The condition
    // is tested at once, so call it after setPreset() has started a load.
    bool loaded(HistoryModel &model)
    {
        return QTest::qWaitFor([&] { return !model.loading(); }, kWaitMs);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, so a correction or deletion made by one test
    // is not seen by the next.
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_settings = std::make_unique<TestSettings>();
    }

    void cleanup()
    {
        m_settings.reset();
        m_broker.reset();
    }

    void clientLoadsOwnHistory()
    {
        // Declared before the model, which is built on the run's parts and must be destroyed
        // first.
        SignedInRun run(*m_broker, m_settings.get());
        QVERIFY(run.login(QStringLiteral("client1"), QStringLiteral("Client@123")));
        HistoryModel model(*run.rest, *run.store, *run.auth, run.clock);
        model.setPreset(QStringLiteral("30D"));
        QVERIFY(loaded(model));
        QVERIFY2(model.syncError().isEmpty(), qPrintable(model.syncError()));
        // No client was selected here: for a client login the account has to come from the sign-in
        // itself.
        QCOMPARE(model.account(), QStringLiteral("101"));

        const QString token = run.settings->readToken();
        // Asks the broker directly with the run's own token, so both sides answer for the same
        // user and period.
        const auto trades = m_broker->api("GET", "/trader/history/trades" + query(model.period()),
                                          QJsonValue(QJsonValue::Undefined), token);
        const auto orders =
            m_broker->api("GET", "/trader/orders" + query(model.period()), QJsonValue(QJsonValue::Undefined), token);
        QVERIFY(trades.success() && orders.success());
        // There is no wait after switching modes, so the one load above must already have brought
        // both the positions and the orders.
        model.setMode(HistoryJournal::Mode::Positions);
        QCOMPARE(int(model.displayed().size()), listSize(trades));
        model.setMode(HistoryJournal::Mode::Orders);
        QCOMPARE(int(model.displayed().size()), listSize(orders));
        QVERIFY(!model.canUpdate() && !model.canDelete());
        // A refused request could still leave plausible counts behind, so the test also requires
        // that no forced logout was triggered.
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void staffLoadClientHistory()
    {
        SignedInRun run(*m_broker, m_settings.get());
        QVERIFY(run.login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        // Staff choose whose history to see, and the choice is made before the model exists. The
        // id "client-101" must lead to account "101" below.
        run.store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        HistoryModel model(*run.rest, *run.store, *run.auth, run.clock);
        model.setPreset(QStringLiteral("30D"));
        QVERIFY(loaded(model));
        QCOMPARE(model.account(), QStringLiteral("101"));
        QVERIFY(model.syncError().isEmpty());

        const QString token = run.settings->readToken();
        const auto ledger = m_broker->api("GET", "/transactions/client/101" + query(model.period()),
                                          QJsonValue(QJsonValue::Undefined), token);
        QVERIFY(ledger.success());
        // With this filter the model leaves out trade results and brokerage, while the broker's
        // ledger still holds them, so the loop counts those rows. For example, 12 ledger rows with
        // 3 TRADE_PNL and 2 BROKERAGE give hidden = 5 and 7 displayed.
        model.setEntryType(QStringLiteral("TX"));
        int hidden = 0;
        const QJsonValue data = ledger.data();
        for (const QJsonValue &v : (data.isArray() ? data : data.toObject().value("content")).toArray()) {
            const QString type = v.toObject().value("type").toString();
            hidden += type == QLatin1String("TRADE_PNL") || type == QLatin1String("BROKERAGE") ? 1 : 0;
        }
        QCOMPARE(int(model.displayed().size()), listSize(ledger) - hidden);
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void staffCorrectAndDelete()
    {
        SignedInRun run(*m_broker, m_settings.get());
        QVERIFY(run.login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        run.store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        HistoryModel model(*run.rest, *run.store, *run.auth, run.clock);
        model.setPreset(QStringLiteral("30D"));
        QVERIFY(loaded(model));
        QVERIFY(model.canUpdate() && model.canDelete());
        // a deposit, a withdrawal or a credit of the period: correcting it moves the client's money by the change
        std::optional<HistoryItem> entry;
        for (const HistoryItem &item : model.displayed()) {
            if (item.kind == HistoryItem::Kind::Transaction &&
                QStringList{"DEPOSIT", "WITHDRAWAL", "CREDIT_IN", "CREDIT_OUT"}.contains(item.type)) {
                // Takes a copy, so the original values stay available after the model has reloaded
                // its list.
                entry = item;
                break;
            }
        }
        QVERIFY2(entry, "the broker seeds manual ledger entries for client 101 in the last 30 days");
        // Credit entries move creditBalance and the others move balance; the right field has to be
        // read or the change would not show.
        const bool credit = entry->type.startsWith(QLatin1String("CREDIT"));
        const QString token = run.settings->readToken();
        // the client's money as the broker holds it
        const auto money = [this, credit, &token] {
            const QJsonObject risk =
                m_broker->api("GET", "/risk/client/101", QJsonValue(QJsonValue::Undefined), token).data().toObject();
            // Each call asks the broker again, so the figures compared below do not come from the
            // model's own copy.
            return risk.value(credit ? "creditBalance" : "balance").toDouble();
        };
        const double before = money();
        // a positive amount moves the money in the entry's own direction
        const double sign =
            entry->type == QLatin1String("DEPOSIT") || entry->type == QLatin1String("CREDIT_IN") ? 1 : -1;

        HistoryEdit edit = HistoryModel::initialEdit(*entry);
        // Quantity is sent as a positive amount, whatever the sign of the stored one. A withdrawal
        // of 200 becomes 201, sign is -1, and the balance must fall by exactly 1.
        edit.quantity = std::abs(entry->amount.value_or(0.0)) + 1.0;
        edit.description = QStringLiteral("corrected by the desk");
        QSignalSpy modified(&model, &HistoryModel::modifyFinished);
        // The return value only says that the change was accepted for sending; the outcome arrives
        // with modifyFinished, so the spy is created first.
        QVERIFY(model.modify(*entry, edit));
        QVERIFY(modified.wait(kWaitMs));
        QVERIFY2(modified.first().at(0).toBool(), qPrintable(modified.first().at(1).toString()));
        // The corrected row can reach the list after the signal, hence the retry. itemByKey()
        // gives a null pointer for an absent key, so the pointer is tested before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(
            model.itemByKey(entry->key()) && model.itemByKey(entry->key())->description == edit.description, kWaitMs);
        // the client's money moves by the change, and the audit log names it
        QCOMPARE(money(), before + sign * 1.0);
        const auto audit = m_broker->api("GET", "/audit/logs", QJsonValue(QJsonValue::Undefined), token);
        QVERIFY(audit.success());
        const QJsonValue logs = audit.data();
        bool audited = false;
        for (const QJsonValue &v : (logs.isArray() ? logs : logs.toObject().value("content")).toArray()) {
            const QJsonObject o = v.toObject();
            // The id may arrive as a JSON number or a string; going through QVariant makes both
            // comparable as text.
            audited |= o.value("action").toString() == QLatin1String("HISTORY_UPDATE") &&
                o.value("entityId").toVariant().toString() == QString::number(entry->id);
        }
        QVERIFY(audited);
        // Copied by value because it is still needed after the record has left the model.
        const HistoryItem corrected = *model.itemByKey(entry->key());

        // a blank reason is refused before anything is sent; a real one deletes the record
        QCOMPARE(model.deleteRecords({corrected.key()}, QStringLiteral("  ")),
                 QStringLiteral("Reason is mandatory for deletion"));
        // Read again, since the correction has already moved the money. A deposit corrected from
        // 100 to 101 must take 101 back out, while a withdrawal corrected to 201 must return 201.
        const double beforeDelete = money();
        const double amount = corrected.amount ? std::abs(*corrected.amount) : 0.0;
        QSignalSpy deleted(&model, &HistoryModel::deleteFinished);
        // An empty string means the deletion was accepted; otherwise the return value is the
        // message for the user.
        QCOMPARE(model.deleteRecords({corrected.key()}, QStringLiteral("booked twice")), QString());
        QVERIFY(deleted.wait(kWaitMs));
        QVERIFY2(deleted.first().at(0).toBool(), qPrintable(deleted.first().at(1).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!model.itemByKey(entry->key()), kWaitMs);
        // the deleted entry's money goes back
        QCOMPARE(money(), beforeDelete - sign * amount);
        QCOMPARE(run.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestHistoryLive)
#include "tst_history.moc"
