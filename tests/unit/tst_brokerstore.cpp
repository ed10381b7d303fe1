/*
 * Drives a BrokerStore against a loopback HTTP server and checks what it lists, selects, stores
 * and reports after a directory load. init() builds a new server, settings, fetch and store for
 * each test, and load() runs one fetch to its end on the event loop. A test sets the server's
 * answer first, then loads, then compares the store with the settings and the signal counts. Two
 * tests replace the fetch and the store to try a directory that gives no answer.
 */
#include "core/brokerstore.h"
#include "core/directoryfetch.h"

#include "accessfixture.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

QByteArray directory(const QJsonArray &companies)
{
    return QJsonDocument(QJsonObject{{"companies", companies}, {"latestVersion", "1.1.3"}})
        .toJson(QJsonDocument::Compact);
}

// The id is a JSON number here and a string in kDemo2, so both types of id are covered.
const QJsonObject kDemo1{{"id", 1},
                         {"name", "Quorvex Demo"},
                         {"tagline", "Equity and F&O"},
                         {"apiUrl", "http://127.0.0.1:1/demo1/api"},
                         {"forgot_password_url", "http://127.0.0.1:1/forgot"},
                         {"register_url", "http://127.0.0.1:1/register"}};
// Has no forgot_password_url, which lets readsBrokers() check that an absent member reads as empty
// text.
const QJsonObject kDemo2{{"id", "demo2"},
                         {"name", "Quorvex Demo 2"},
                         {"tagline", "Commodities"},
                         {"apiUrl", "http://127.0.0.1:1/demo2/api"}};

} // namespace

class BrokerStoreTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    // Each member is declared after those it is built from, so destruction in reverse order takes
    // the store down first. cleanup() follows the same order.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<DirectoryFetch> m_fetch;
    std::unique_ptr<BrokerStore> m_store;

    // Runs one load to its end, so the server's answer must be set before the call. loading() has
    // to be true as soon as fetchCompanies() returns, otherwise the wait below could pass before
    // the load had begun. A failing check returns from this helper only, not from the calling
    // test.
    void load()
    {
        QSignalSpy loading(m_store.get(), &BrokerStore::loadingChanged);
        m_store->fetchCompanies();
        QVERIFY(m_store->loading());
        QTRY_VERIFY(!m_store->loading());
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_settings = std::make_unique<TestSettings>();
        m_fetch = std::make_unique<DirectoryFetch>(m_network, m_server->url("/companies/companies.json"));
        // The first star reaches the TestSettings, the second the settings object it wraps.
        m_store = std::make_unique<BrokerStore>(*m_fetch, **m_settings);
    }

    void cleanup()
    {
        m_store.reset();
        m_fetch.reset();
        m_settings.reset();
        m_server.reset();
    }

    void readsBrokers()
    {
        // Only two of the four entries are brokers: one is a string and one has no id. Both are
        // left out without failing the load.
        m_server->answer(directory({kDemo1, kDemo2, QJsonValue("not a broker"), QJsonObject{{"name", "no id"}}}));
        load();
        QCOMPARE(m_server->requests().first().target, QByteArray("/companies/companies.json")); // no cache-buster
        const QList<Broker> companies = m_store->companies();
        QCOMPARE(companies.size(), 2);
        QCOMPARE(companies[0].name, QStringLiteral("Quorvex Demo"));
        QCOMPARE(companies[0].registerUrl, QStringLiteral("http://127.0.0.1:1/register"));
        QVERIFY(companies[1].forgotPasswordUrl.isEmpty());
        QVERIFY(m_store->error().isEmpty());
    }

    // The columns are the id stored before the load, the list served, and the ids expected as
    // selected and as stored afterwards. An undefined value means no id.
    void choice_data()
    {
        QTest::addColumn<QJsonValue>("remembered");
        QTest::addColumn<QJsonArray>("companies");
        QTest::addColumn<QJsonValue>("selected");
        QTest::addColumn<QJsonValue>("stored");

        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("remembered and listed")
            << QJsonValue("demo2") << QJsonArray{kDemo1, kDemo2} << QJsonValue("demo2") << QJsonValue("demo2");
        QTest::newRow("numeric id") << QJsonValue(1) << QJsonArray{kDemo2, kDemo1} << QJsonValue(1) << QJsonValue(1);
        // Ids match by type as well as text: "1" is not the number 1, so the first listed broker,
        // demo2, is selected and its id replaces the stored one.
        QTest::newRow("same text, other type")
            << QJsonValue("1") << QJsonArray{kDemo2, kDemo1} << QJsonValue("demo2") << QJsonValue("demo2");
        QTest::newRow("no longer listed")
            << QJsonValue("gone") << QJsonArray{kDemo1, kDemo2} << QJsonValue(1) << QJsonValue(1);
        QTest::newRow("nothing remembered")
            << none << QJsonArray{kDemo2, kDemo1} << QJsonValue("demo2") << QJsonValue("demo2");
        QTest::newRow("nothing remembered, empty list") << none << QJsonArray{} << none << none;
        // An empty list selects nothing and writes nothing, so the remembered id is still there
        // for a later load.
        QTest::newRow("remembered, empty list") << QJsonValue("gone") << QJsonArray{} << none << QJsonValue("gone");
    }

    void choice()
    {
        QFETCH(QJsonValue, remembered);
        QFETCH(QJsonArray, companies);
        QFETCH(QJsonValue, selected);
        QFETCH(QJsonValue, stored);

        (*m_settings)->saveLastBrokerId(remembered);
        m_server->answer(directory(companies));
        // Set up before the load, so it catches the selection that the load itself makes.
        QSignalSpy selection(m_store.get(), &BrokerStore::selectedBrokerChanged);
        load();
        if (selected.isUndefined()) {
            QVERIFY(!m_store->selectedBroker());
            QCOMPARE(selection.count(), 0);
        } else {
            QCOMPARE(m_store->selectedBroker()->id, selected);
            QCOMPARE(selection.count(), 1);
        }
        QCOMPARE((*m_settings)->readLastBrokerId(), stored);
    }

    void selectBroker()
    {
        m_server->answer(directory({kDemo1, kDemo2}));
        load();
        // Created after the first load, so the automatic selection is not counted and the counts
        // below start at zero.
        QSignalSpy selection(m_store.get(), &BrokerStore::selectedBrokerChanged);

        m_store->selectBroker("demo2");
        QCOMPARE(m_store->selectedBroker()->name, QStringLiteral("Quorvex Demo 2"));
        QCOMPARE(m_store->selectedApiUrl(), QStringLiteral("http://127.0.0.1:1/demo2/api"));
        QCOMPARE((*m_settings)->readLastBrokerId(), QJsonValue("demo2"));
        QCOMPARE(selection.count(), 1);

        // A later load keeps the user's choice.
        load();
        QCOMPARE(m_store->selectedBroker()->id, QJsonValue("demo2"));
        QCOMPARE(selection.count(), 1);

        // Not listed: nothing selected, yet the id is stored.
        m_store->selectBroker("unknown");
        QVERIFY(!m_store->selectedBroker());
        QVERIFY(m_store->selectedApiUrl().isEmpty());
        QCOMPARE((*m_settings)->readLastBrokerId(), QJsonValue("unknown"));
        // Losing the selection is a change too, hence the second signal.
        QCOMPARE(selection.count(), 2);
    }

    void failedLoads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is a good directory, so only the status can make this row fail.
        QTest::newRow("server error") << 500 << directory({kDemo2});
        QTest::newRow("invalid json") << 200 << QByteArray("{\"companies\": [");
        QTest::newRow("companies missing") << 200 << QByteArray(R"({"latestVersion":"1.1.3"})");
        QTest::newRow("companies not a list") << 200 << QByteArray(R"({"companies":{}})");
        QTest::newRow("not an object") << 200 << QByteArray("[]");
    }

    // Fills the store with a good load first, then shows that a failed one sets the error but
    // keeps the list and the selection.
    void failedLoads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->answer(directory({kDemo1, kDemo2}));
        load();
        // demo2 is second in the list, so a fall back to the first entry would be noticed.
        m_store->selectBroker("demo2");

        m_server->answer(body, status);
        QSignalSpy errors(m_store.get(), &BrokerStore::errorChanged);
        // Must come before the load that logs the warning. If the message never arrives, the test
        // fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Fetch companies error:"));
        load();
        QCOMPARE(m_store->error(), QStringLiteral("Failed to fetch broker configurations"));
        QCOMPARE(m_store->companies().size(), 2);
        QCOMPARE(m_store->selectedBroker()->id, QJsonValue("demo2"));
        QCOMPARE(errors.count(), 1);

        // The next load clears the error.
        m_server->answer(directory({kDemo1}));
        load();
        QVERIFY(m_store->error().isEmpty());
        // demo2 is no longer listed, so the choice falls back to the first entry, id 1.
        QCOMPARE(m_store->selectedBroker()->id, QJsonValue(1));
    }

    void unreachableDirectory()
    {
        m_fetch = std::make_unique<DirectoryFetch>(m_network, QUrl("http://127.0.0.1:1/companies/companies.json"));
        // The store from init() was built from the fetch just replaced, so a new one is needed.
        m_store = std::make_unique<BrokerStore>(*m_fetch, **m_settings);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Fetch companies error:"));
        load();
        QCOMPARE(m_store->error(), QStringLiteral("Failed to fetch broker configurations"));
        QVERIFY(m_store->companies().isEmpty());
        QVERIFY(!m_store->selectedBroker());
    }

    void silentDirectoryServerEndsTheLoad()
    {
        // A server that accepts the connection and never says a word.
        QTcpServer silent;
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/companies/companies.json").arg(silent.serverPort()));
        // The last argument is the time limit in milliseconds, which the expected warning repeats.
        m_fetch = std::make_unique<DirectoryFetch>(m_network, url, 200);
        m_store = std::make_unique<BrokerStore>(*m_fetch, **m_settings);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Fetch companies error: No answer within 200 ms"));
        load();
        QCOMPARE(m_store->error(), QStringLiteral("Failed to fetch broker configurations"));
        QVERIFY(!m_store->selectedBroker());
        QVERIFY(silent.hasPendingConnections()); // it was reached, not refused
    }

    void overlappingLoadsLaterAnswerWins()
    {
        // The first load answers last.
        int n = 0;
        // Counts requests as they arrive: the first gets one broker after a delay of 300, the
        // second gets two brokers with no delay. The counter is captured by reference, so both
        // loads must end within this test.
        m_server->setHandler([&n](const LoopbackRequest &) {
            return ++n == 1 ? LoopbackResponse{200, directory({kDemo2}), 300}
                            : LoopbackResponse{200, directory({kDemo1, kDemo2}), 0};
        });
        QSignalSpy loading(m_store.get(), &BrokerStore::loadingChanged);
        m_store->fetchCompanies();
        m_store->fetchCompanies();
        QTRY_COMPARE(m_store->companies().size(), 2);
        QVERIFY(m_store->loading()); // the first is still under way
        QTRY_VERIFY(!m_store->loading());
        // The late answer to the first request has replaced the two brokers with its one.
        QCOMPARE(m_store->companies().size(), 1);
        // Two overlapping loads give two changes, not four: to true at the first start and to
        // false after the last answer.
        QCOMPARE(loading.count(), 2);
    }
};

// Starts a QCoreApplication, whose event loop the network calls and the QTRY waits need.
QTEST_GUILESS_MAIN(BrokerStoreTest)
#include "tst_brokerstore.moc"
