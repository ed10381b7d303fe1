/*
 * Runs an UpdateChecker against a loopback server that hands out small version documents. Each
 * test gets a new server and a fetch pointed at it, sets the answer, creates the checker, which
 * starts its first check by itself, then waits until it is idle and reads the outcome. Changing
 * the answer before a second check shows which results replace the earlier report and which leave
 * it alone. A fixed clock makes the request address predictable.
 */
#include "core/directoryfetch.h"
#include "core/updatechecker.h"

#include "fixedclock.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a reply body from the version fields under test and adds an empty companies list, as the
// same document carries both.
QByteArray versionDoc(const QJsonObject &record)
{
    QJsonObject doc = record;
    doc.insert("companies", QJsonArray{});
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// Newer than the installed 1.1.3 and not forced; the starting point for tests that need an update
// to be reported.
const QJsonObject kNewer{{"latestVersion", "1.2.0"},
                         {"downloadUrl", "https://example.test/q.exe"},
                         {"forceUpdate", false},
                         {"releaseNotes", "Faster charts"}};

} // namespace

class UpdateCheckerTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    // The odd 123 ms at the end shows that the request carries full milliseconds, not rounded
    // seconds.
    FixedClock m_clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)};
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<DirectoryFetch> m_fetch;

    // The default interval is one hour, so no poll falls into a test that counts on a single
    // check. The checker works on *m_fetch; as a local of the test it is gone before cleanup()
    // resets the fetch.
    std::unique_ptr<UpdateChecker> makeChecker(int pollMs = 3'600'000)
    {
        return std::make_unique<UpdateChecker>(*m_fetch, m_clock, pollMs);
    }

    // QTRY_VERIFY keeps the event loop running while it waits, which the network reply needs in
    // order to arrive.
    static void waitIdle(UpdateChecker &checker) { QTRY_VERIFY(!checker.checking()); }

private Q_SLOTS:
    void init()
    {
        // The server comes first because the fetch takes its address from it; cleanup() undoes the
        // two in reverse.
        m_server = std::make_unique<LoopbackServer>();
        m_fetch = std::make_unique<DirectoryFetch>(m_network, m_server->url("/companies/companies.json"));
    }

    void cleanup()
    {
        m_fetch.reset();
        m_server.reset();
    }

    void checksAtCreationWithCacheBuster()
    {
        m_server->answer(versionDoc(kNewer));
        auto checker = makeChecker();
        // True before the event loop has run again, so the first check must start within the
        // constructor.
        QVERIFY(checker->checking());
        waitIdle(*checker);
        QCOMPARE(m_server->requests().first().target, QByteArray("/companies/companies.json?t=1700000000123"));
        QVERIFY(checker->updateAvailable());
        QCOMPARE(checker->info()->latestVersion, QStringLiteral("1.2.0"));
        QCOMPARE(checker->info()->downloadUrl, QStringLiteral("https://example.test/q.exe"));
        QCOMPARE(checker->info()->releaseNotes, QStringLiteral("Faster charts"));
        QVERIFY(!checker->info()->forceUpdate);
        QVERIFY(checker->cardVisible());
        QVERIFY(!checker->forced());
        // The rows of results() are chosen around this number: raising the build version means
        // revising them as well.
        QCOMPARE(checker->installedVersion(), QStringLiteral("1.1.3"));
    }

    void results_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("forced");

        QTest::newRow("forced") << QJsonObject{{"latestVersion", "v2.0.0"}, {"forceUpdate", true}} << true << true;
        QTest::newRow("forceUpdate missing") << QJsonObject{{"latestVersion", "1.1.4"}} << true << false;
        // forceUpdate has no effect on its own: unless the version is newer, nothing is available
        // and nothing is forced.
        QTest::newRow("same version") << QJsonObject{{"latestVersion", "1.1.3"}, {"forceUpdate", true}} << false
                                      << false;
        QTest::newRow("no version") << QJsonObject{{"forceUpdate", true}} << false << false;
        QTest::newRow("older") << QJsonObject{{"latestVersion", "1.0.9"}} << false << false;
    }

    void results()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, available);
        QFETCH(bool, forced);
        m_server->answer(versionDoc(record));
        auto checker = makeChecker();
        waitIdle(*checker);
        QCOMPARE(checker->updateAvailable(), available);
        QCOMPARE(checker->info().has_value(), available);
        QCOMPARE(checker->forced(), forced);
        if (available)
            QVERIFY(checker->info()->releaseNotes.isEmpty()); // absent reads as empty
    }

    void sameVersionClearsAnEarlierReport()
    {
        m_server->answer(versionDoc(kNewer));
        auto checker = makeChecker();
        waitIdle(*checker);
        QVERIFY(checker->updateAvailable());

        // A readable answer without a newer version withdraws the report, while a failed check
        // keeps it.
        m_server->answer(versionDoc({{"latestVersion", "1.1.3"}}));
        checker->check();
        waitIdle(*checker);
        QVERIFY(!checker->updateAvailable());
        QVERIFY(!checker->info());
    }

    void failureKeepsAnEarlierReport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 503 << QByteArray("{}");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
    }

    void failureKeepsAnEarlierReport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->answer(versionDoc(kNewer));
        auto checker = makeChecker();
        waitIdle(*checker);
        // Dismissed before the failing check, to show that a failure brings back neither the card
        // nor an older state.
        checker->dismiss();

        m_server->answer(body, status);
        // Has to be registered before the check that logs it. It also makes the test fail if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not reach update server:"));
        checker->check();
        waitIdle(*checker);
        QVERIFY(checker->updateAvailable());
        QCOMPARE(checker->info()->latestVersion, QStringLiteral("1.2.0"));
        QVERIFY(checker->dismissed());
    }

    void unreachableServer()
    {
        // Replaces the fetch from init() before a checker exists; nothing is expected to listen on
        // port 1, so the connection fails.
        m_fetch = std::make_unique<DirectoryFetch>(m_network, QUrl("http://127.0.0.1:1/companies/companies.json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not reach update server:"));
        auto checker = makeChecker();
        waitIdle(*checker);
        QVERIFY(!checker->updateAvailable());
    }

    void dismissLastsUntilTheNextNewerCheck()
    {
        m_server->answer(versionDoc(kNewer));
        auto checker = makeChecker();
        waitIdle(*checker);
        // Created after the first check has ended, so it counts only the change made by dismiss().
        QSignalSpy changed(checker.get(), &UpdateChecker::stateChanged);
        checker->dismiss();
        QVERIFY(checker->dismissed());
        QVERIFY(!checker->cardVisible());
        QCOMPARE(changed.count(), 1);

        checker->recheck();
        waitIdle(*checker);
        QVERIFY(!checker->dismissed());
        QVERIFY(checker->cardVisible());
    }

    void pollsUntilDestroyed()
    {
        m_server->answer(versionDoc(kNewer));
        auto checker = makeChecker(30);
        // Three requests are the one at creation and at least two polls, 30 ms apart.
        QTRY_VERIFY(m_server->requestCount() >= 3);
        checker.reset();
        const int count = m_server->requestCount();

        // A second checker on another server shows time passing; the destroyed one asks nothing more.
        LoopbackServer otherServer;
        otherServer.answer(versionDoc(kNewer));
        DirectoryFetch otherFetch(m_network, otherServer.url("/companies/companies.json"));
        // Declared after its server and fetch, so it is destroyed before them.
        UpdateChecker other(otherFetch, m_clock, 30);
        QTRY_VERIFY(otherServer.requestCount() >= 3);
        QVERIFY(m_server->requestCount() <= count + 1); // at most one that was already on its way
    }
};

QTEST_GUILESS_MAIN(UpdateCheckerTest)
#include "tst_updatechecker.moc"
