// The Account History against the demo broker: a client loads their own history and staff load a client's, each
// compared with what the broker answers; staff correct a ledger entry and delete records with a reason.

#include "app/history/historymodel.h"
#include "app/trading/tradingstore.h"
#include "core/settingsstorage.h"
#include "net/auth/authstore.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

/// The size of the list in a broker answer (a page or a bare list).
int listSize(const DemoBrokerProcess::Reply &reply)
{
    const QJsonValue data = reply.data();
    return int((data.isArray() ? data : data.toObject().value(QStringLiteral("content"))).toArray().size());
}

QString query(const HistoryPeriod &period)
{
    return QStringLiteral("?startDate=%1&endDate=%2&page=0&size=500").arg(period.startDate(), period.endDate());
}

} // namespace

class TestHistoryLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<TestSettings> m_settings;

    bool loaded(HistoryModel &model)
    {
        return QTest::qWaitFor([&] { return !model.loading(); }, kWaitMs);
    }

private Q_SLOTS:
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
        SignedInRun run(*m_broker, m_settings.get());
        QVERIFY(run.login(QStringLiteral("client1"), QStringLiteral("Client@123")));
        HistoryModel model(*run.rest, *run.store, *run.auth, run.clock);
        model.setPreset(QStringLiteral("30D"));
        QVERIFY(loaded(model));
        QVERIFY2(model.syncError().isEmpty(), qPrintable(model.syncError()));
        QCOMPARE(model.account(), QStringLiteral("101"));

        const QString token = run.settings->readToken();
        const auto trades = m_broker->api("GET", "/trader/history/trades" + query(model.period()),
                                          QJsonValue(QJsonValue::Undefined), token);
        const auto orders =
            m_broker->api("GET", "/trader/orders" + query(model.period()), QJsonValue(QJsonValue::Undefined), token);
        QVERIFY(trades.success() && orders.success());
        model.setMode(HistoryJournal::Mode::Positions);
        QCOMPARE(int(model.displayed().size()), listSize(trades));
        model.setMode(HistoryJournal::Mode::Orders);
        QCOMPARE(int(model.displayed().size()), listSize(orders));
        QVERIFY(!model.canUpdate() && !model.canDelete());
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void staffLoadClientHistory()
    {
        SignedInRun run(*m_broker, m_settings.get());
        QVERIFY(run.login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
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
        if (model.displayed().isEmpty())
            QSKIP("the broker seeds no history for client 101 in the last 30 days");
        // a ledger entry when there is one, else the newest record of any kind
        HistoryItem entry = model.displayed().first();
        for (const HistoryItem &item : model.displayed()) {
            if (item.kind == HistoryItem::Kind::Transaction) {
                entry = item;
                break;
            }
        }

        // a correction: a ledger entry's amount, another record's comment
        HistoryEdit edit = HistoryModel::initialEdit(entry);
        const bool ledger = entry.kind == HistoryItem::Kind::Transaction;
        if (ledger)
            edit.quantity = entry.amount.value_or(0.0) + 1.0;
        edit.description = QStringLiteral("corrected by the desk");
        QSignalSpy modified(&model, &HistoryModel::modifyFinished);
        QVERIFY(model.modify(entry, edit));
        QVERIFY(modified.wait(kWaitMs));
        QVERIFY2(modified.first().at(0).toBool(), qPrintable(modified.first().at(1).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(
            model.itemByKey(entry.key()) && model.itemByKey(entry.key())->description == edit.description, kWaitMs);
        if (ledger)
            QCOMPARE(model.itemByKey(entry.key())->amount.value_or(0.0), edit.quantity);

        // a blank reason is refused before anything is sent; a real one deletes the record
        QCOMPARE(model.deleteRecords({entry.key()}, QStringLiteral("  ")),
                 QStringLiteral("Reason is mandatory for deletion"));
        QSignalSpy deleted(&model, &HistoryModel::deleteFinished);
        QCOMPARE(model.deleteRecords({entry.key()}, QStringLiteral("booked twice")), QString());
        QVERIFY(deleted.wait(kWaitMs));
        QVERIFY2(deleted.first().at(0).toBool(), qPrintable(deleted.first().at(1).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!model.itemByKey(entry.key()), kWaitMs);
        QCOMPARE(run.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestHistoryLive)
#include "tst_history.moc"
