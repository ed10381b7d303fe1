// The news ticker: its fetches (count, sound and failure rules) against a loopback server, the line it builds,
// and the strip that shows it.

#include "net/rest/restclient.h"
#include "screens/ticker/newsticker.h"
#include "screens/ticker/newstickerbar.h"

#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

/// An answer of GET /public/notifications: n notifications, or a failure (status, or success false).
struct Answer
{
    // Number of notices in the answer. The failing answers keep 0, so their body carries an empty
    // list, and a ticker that wrongly took it over would visibly lose its notices.
    int count = 0;
    // Kept apart from success because a fetch can fail either way: by an HTTP error, or by a 200
    // whose envelope says false.
    int status = 200;
    bool success = true;
};

// Builds the JSON envelope the ticker reads: success, message and a data array. Ids count up from
// 1 in list order.
QByteArray body(const QStringList &contents, bool success = true)
{
    QJsonArray list;
    int id = 1;
    for (const QString &c : contents)
        list.append(QJsonObject{{"id", id++}, {"content", c}, {"priority", 0}, {"active", true}});
    return QJsonDocument(
               QJsonObject{{"success", success}, {"message", success ? "" : "Service unavailable"}, {"data", list}})
        .toJson(QJsonDocument::Compact);
}

// Gives "Notice 1" to "Notice n", and an empty list for 0. The server's answers and the expected
// lists both come from here, so a bare count is enough to compare contents.
QStringList contentsOf(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out.append(QStringLiteral("Notice %1").arg(i));
    return out;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the list. The macro specialises a Qt template, so it has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Answer>)

class TestNewsTicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // Declared before m_rest, which is built on it, so that member destruction takes the client
    // down first.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RestClient> m_rest;
    RecordingSounds m_sounds;
    // A queue: each request to the notifications path takes the front entry, so the entries follow
    // the order of fetches.
    QList<Answer> m_answers;
    QStringList m_contents; ///< answered when m_answers is empty
    // Raised by the callback handed to RestClient. A 401 on this public path must leave it at 0.
    int m_forcedLogouts = 0;

    /// A ticker that fetched once (its first answer arrived); later fetches are made by the test.
    std::unique_ptr<NewsTicker> makeTicker()
    {
        // The interval of 3600000 ms is one hour, so no timed fetch can use up a queued answer
        // during a test. The spy is attached after construction, which works because the first
        // answer arrives through the event loop that wait() runs. On a timeout the result is null,
        // so callers verify the pointer before using it.
        auto ticker = std::make_unique<NewsTicker>(*m_rest, m_sounds, 3600000);
        QSignalSpy fetched(ticker.get(), &NewsTicker::fetched);
        if (!fetched.wait(10000))
            return nullptr;
        return ticker;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        // One test object serves every function and data row, so leftovers from the previous run
        // have to go before a new ticker fetches.
        m_answers.clear();
        m_contents.clear();
        m_sounds.played.clear();
        m_forcedLogouts = 0;
        m_server = std::make_unique<LoopbackServer>();
        m_server->setHandler([this](const LoopbackRequest &r) {
            // The base URL ends in /api and the endpoint adds the rest. Another path gets 404 and
            // uses up no queued answer.
            if (r.path() != "/api/public/notifications")
                return LoopbackResponse{404, QByteArray()};
            if (m_answers.isEmpty())
                return LoopbackResponse{200, body(m_contents)};
            const Answer a = m_answers.takeFirst();
            return LoopbackResponse{a.status, body(contentsOf(a.count), a.success)};
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [this] { ++m_forcedLogouts; });
    }

    void cleanup()
    {
        // The client goes before the server it talks to. The tickers are locals of the test
        // functions and are already gone by now.
        m_rest.reset();
        m_server.reset();
    }

    void fetchesAndSounds_data()
    {
        // The sounds column is the total over all answers of a row. The finalCount column is
        // checked against both the remembered count and the listed notices.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<int>("finalCount");

        const Answer fail500{0, 500, true};
        const Answer failEnvelope{0, 200, false};
        const Answer fail401{0, 401, true};
        QTest::newRow("first fetch is silent") << QList<Answer>{{3}} << 0 << 3;
        QTest::newRow("2 to 3 sounds") << QList<Answer>{{2}, {3}} << 1 << 3;
        // Growth from zero makes no sound: one plays only when the count rises above a previous
        // count that was itself above zero.
        QTest::newRow("0 to 1 is silent") << QList<Answer>{{0}, {1}} << 0 << 1;
        QTest::newRow("3 to 2 is silent") << QList<Answer>{{3}, {2}} << 0 << 2;
        QTest::newRow("same count is silent") << QList<Answer>{{2}, {2}} << 0 << 2;
        QTest::newRow("1 to 0 to 1 is silent") << QList<Answer>{{1}, {0}, {1}} << 0 << 1;
        // The failure must leave the count at 2, so that 3 is compared with 2 and sounds once. Had
        // it reset the count to 0, the step from 0 to 3 would be silent and the row would fail.
        QTest::newRow("failure keeps the list and count") << QList<Answer>{{2}, fail500, {3}} << 1 << 3;
        QTest::newRow("success false keeps the list") << QList<Answer>{{2}, failEnvelope, {3}} << 1 << 3;
        QTest::newRow("401 keeps the list, no forced logout") << QList<Answer>{{2}, fail401, {3}} << 1 << 3;
        // A failed first fetch leaves nothing to compare with, so the answer of 2 is silent and
        // only the step from 2 to 3 sounds.
        QTest::newRow("first fetch fails") << QList<Answer>{fail500, {2}, {3}} << 1 << 3;
    }

    void fetchesAndSounds()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(int, sounds);
        QFETCH(int, finalCount);
        m_answers = answers;

        // Has to be registered before the ticker exists, because its construction starts the first
        // fetch. An expected message that never comes fails the test, so this also checks that the
        // warning is logged.
        if (answers[0].status != 200 || !answers[0].success)
            QTest::ignoreMessage(QtWarningMsg, "Failed to fetch notifications");
        auto ticker = makeTicker();
        QVERIFY(ticker);
        for (qsizetype i = 1; i < answers.size(); ++i) {
            const QStringList before = ticker->notifications();
            const int countBefore = ticker->previousCount();
            // A fresh spy for each round, so that entry 0 below is this fetch's result and not an
            // earlier one.
            QSignalSpy fetched(ticker.get(), &NewsTicker::fetched);
            const bool ok = answers[i].status == 200 && answers[i].success;
            if (!ok)
                QTest::ignoreMessage(QtWarningMsg, "Failed to fetch notifications");
            ticker->fetch();
            QVERIFY(fetched.wait(10000));
            QCOMPARE(fetched.at(0).at(0).toBool(), ok);
            if (!ok) {
                QCOMPARE(ticker->notifications(), before);
                QCOMPARE(ticker->previousCount(), countBefore);
            }
        }
        // The first check counts the notification sound, the second shows that no other sound was
        // played.
        QCOMPARE(m_sounds.played.count(QString(SoundKey::Notification)), sounds);
        QCOMPARE(m_sounds.played.size(), sounds);
        QCOMPARE(ticker->previousCount(), finalCount);
        QCOMPARE(ticker->notifications(), contentsOf(finalCount));
        QCOMPARE(m_forcedLogouts, 0);
    }

    void logsEachFetch()
    {
        m_answers = {{2}, {0, 503, true}};
        QTest::ignoreMessage(QtInfoMsg, "Fetched 2 notifications");
        auto ticker = makeTicker();
        QVERIFY(ticker);
        QTest::ignoreMessage(QtWarningMsg, "Failed to fetch notifications");
        QSignalSpy fetched(ticker.get(), &NewsTicker::fetched);
        ticker->fetch();
        QVERIFY(fetched.wait(10000));
    }

    void fetchesAgainOnItsInterval()
    {
        m_contents = contentsOf(1);
        NewsTicker ticker(*m_rest, m_sounds, 50);
        // The first request comes from the start, so reaching three needs at least two more from
        // the 50 ms interval.
        QTRY_VERIFY(m_server->requestCount() >= 3);
        QCOMPARE(ticker.notifications(), contentsOf(1));
    }

    void line_data()
    {
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("one") << QStringList{QStringLiteral("Market")} << QStringLiteral("Public News **** Market")
                             << QStringLiteral("PUBLIC NEWS **** MARKET");
        // Each notice gets its own "Public News **** " prefix, and the notices are joined by four
        // stars with two spaces on either side.
        QTest::newRow("two")
            << QStringList{QStringLiteral("Market opens at 9:15"), QStringLiteral("MCX till 23:55")}
            << QStringLiteral("Public News **** Market opens at 9:15  ****  Public News **** MCX till 23:55")
            << QStringLiteral("PUBLIC NEWS **** MARKET OPENS AT 9:15  ****  PUBLIC NEWS **** MCX TILL 23:55");
        QTest::newRow("empty content") << QStringList{QString()} << QStringLiteral("Public News **** ")
                                       << QStringLiteral("PUBLIC NEWS **** ");
    }

    void line()
    {
        QFETCH(QStringList, contents);
        QFETCH(QString, line);
        QFETCH(QString, drawn);
        QCOMPARE(NewsTicker::lineFor(contents), line);

        m_contents = contents;
        auto ticker = makeTicker();
        QVERIFY(ticker);
        QCOMPARE(ticker->line(), line);
        NewsTickerBar bar(*ticker);
        QCOMPARE(bar.displayText(), drawn);
    }

    void stripTakesNoSpaceWhileEmptyAndScrollsOnlyWhenShown()
    {
        m_answers = {{0}, {2}, {0}};
        auto ticker = makeTicker();
        QVERIFY(ticker);

        QWidget host;
        host.resize(900, 200);
        auto *layout = new QVBoxLayout(&host);
        // Without margins and spacing the heights of content and strip add up to exactly 200,
        // which the checks below rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *content = new QWidget(&host);
        layout->addWidget(content, 1);
        auto *bar = new NewsTickerBar(*ticker, &host);
        layout->addWidget(bar);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QVERIFY(bar->isHidden());
        QVERIFY(!bar->isScrolling());
        QTRY_COMPARE(content->height(), 200);

        // One spy serves both later fetches, since each wait() returns on the next emission.
        QSignalSpy fetched(ticker.get(), &NewsTicker::fetched);
        ticker->fetch();
        QVERIFY(fetched.wait(10000));
        QVERIFY(bar->isVisible());
        QTRY_COMPARE(bar->height(), NewsTickerBar::kHeight);
        QTRY_COMPARE(content->height(), 200 - NewsTickerBar::kHeight);
        QVERIFY(bar->isScrolling());
        // The copies move left by one copy width per cycle.
        QVERIFY(bar->offset() >= 0 && bar->offset() < bar->copyWidth());
        // Compared for a difference and not for growth, because the offset wraps back towards 0 at
        // the copy width.
        const int start = bar->offset();
        QTRY_VERIFY(bar->offset() != start);

        // Hiding the parent has to stop the scrolling although the notices are unchanged, and
        // showing it again has to resume without a new fetch.
        host.hide();
        QVERIFY(!bar->isScrolling());
        host.show();
        QVERIFY(bar->isScrolling());

        ticker->fetch();
        QVERIFY(fetched.wait(10000));
        QVERIFY(bar->isHidden());
        QVERIFY(!bar->isScrolling());
        QTRY_COMPARE(content->height(), 200);
    }

    void screenshot()
    {
        // Runs only when a target folder is given, so ordinary runs skip it.
        const QString folder = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        m_contents = {
            QStringLiteral("Welcome to the Quorvex demo broker. Prices are simulated."),
            QStringLiteral("Monthly derivative expiry this Thursday: square off or roll over your positions."),
            QStringLiteral("MCX trading runs until 23:55 on weekdays.")};
        auto ticker = makeTicker();
        QVERIFY(ticker);
        NewsTickerBar bar(*ticker, nullptr, 30000);
        bar.resize(1300, NewsTickerBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QDir().mkpath(folder);
        QVERIFY(bar.grab().save(folder + QStringLiteral("/newsticker_strip.png")));
    }
};

QTEST_MAIN(TestNewsTicker)
#include "tst_newsticker.moc"
