/*
 * Checks which addresses a DirectoryFetch accepts for the directory address it was built with, and
 * how it reports one it refuses. The table test asks isAllowed() directly, while the other goes
 * through get() and waits for the callback. Neither sets up a server.
 */
#include "core/directoryfetch.h"

#include <QNetworkAccessManager>
#include <QTest>

/// The native fetch reaches only the directory address, and only safely.
class TestDirectoryFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // To be allowed, an address must agree with the directory in scheme, host, port and path,
    // while an added query is accepted.
    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString https = QStringLiteral("https://brokers.example.com/companies/companies.json");
        const QString loop = QStringLiteral("http://127.0.0.1:18480/companies/companies.json");
        QTest::newRow("https directory") << https << https << true;
        QTest::newRow("https with cache buster") << https << https + QStringLiteral("?t=1765000000000") << true;
        QTest::newRow("other path") << https << QStringLiteral("https://brokers.example.com/other.json") << false;
        QTest::newRow("other host") << https << QStringLiteral("https://evil.example.org/companies/companies.json")
                                    << false;
        QTest::newRow("downgraded to http")
            << https << QStringLiteral("http://brokers.example.com/companies/companies.json") << false;
        // Differs from the directory only by the user name before the host, which is enough for a
        // refusal.
        QTest::newRow("user info") << https << QStringLiteral("https://a@brokers.example.com/companies/companies.json")
                                   << false;
        QTest::newRow("loopback http") << loop << loop << true;
        QTest::newRow("loopback other port")
            << loop << QStringLiteral("http://127.0.0.1:9/companies/companies.json") << false;
        // Both addresses are equal, so the refusal comes from plain http to a host that is not
        // loopback.
        QTest::newRow("plain http remote")
            << QStringLiteral("http://brokers.example.com/companies/companies.json")
            << QStringLiteral("http://brokers.example.com/companies/companies.json") << false;
        QTest::newRow("file scheme") << loop << QStringLiteral("file:///etc/passwd") << false;
    }
    void allowedAddresses()
    {
        QFETCH(QString, directory);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QNetworkAccessManager network;
        DirectoryFetch fetch(network, QUrl(directory));
        QCOMPARE(fetch.isAllowed(QUrl(url)), allowed);
    }

    // A refusal reaches the caller as a FetchResult through the callback, just as other results
    // do, so callers need no separate check.
    void refusedAddressFailsAsResult()
    {
        QNetworkAccessManager network;
        DirectoryFetch fetch(network, QUrl(QStringLiteral("https://brokers.example.com/companies/companies.json")));
        bool called = false;
        FetchResult result;
        fetch.get(QUrl(QStringLiteral("https://evil.example.org/x")), this, [&](const FetchResult &r) {
            result = r;
            called = true;
        });
        // The callback need not have run when get() returns, so the result is read only after this
        // wait.
        QTRY_VERIFY(called);
        QVERIFY(!result.ok);
        QVERIFY(result.error.startsWith(QStringLiteral("Address not allowed")));
    }
};

QTEST_GUILESS_MAIN(TestDirectoryFetch)
#include "tst_directoryfetch.moc"
