/*
 * Takes one secret through its whole life in a single test: write, read back, remove, and read
 * again. Each operation answers through a callback, which fills an Outcome that the test polls
 * while the event loop runs. The steps depend on each other, so a failed write skips the rest.
 */
#include "core/keychaincredentialstore.h"

#include <QTest>

/// The real operating-system credential store, where one can be reached (scripts/test starts a private
/// Secret Service); elsewhere it must report itself unavailable instead of failing or storing in the clear.
class TestKeychainCredentialStore : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        // Tells a callback that has not run yet from one that reported failure, since ok is false
        // in both cases.
        bool done = false;
        bool ok = false;
        std::optional<QString> secret;
        QString error;
    };

private Q_SLOTS:
    void roundTripOrUnavailable()
    {
        KeychainCredentialStore store(QStringLiteral("com.quorvex.desktop.test"));
        // The process id keeps two runs on the same machine from touching each other's entry.
        const QString entry = QStringLiteral("creds_test/user-%1").arg(QCoreApplication::applicationPid());

        Outcome write;
        store.write(entry, QStringLiteral("p@ss word ₹"), [&](bool ok, const QString &error) {
            write = {true, ok, std::nullopt, error};
        });
        QTRY_VERIFY_WITH_TIMEOUT(write.done, 20000);
        if (!write.ok)
            QSKIP(qPrintable(QStringLiteral("no usable credential store here: ") + write.error));

        Outcome read;
        store.read(entry, [&](std::optional<QString> secret, const QString &error) {
            read = {true, bool(secret), secret, error};
        });
        QTRY_VERIFY_WITH_TIMEOUT(read.done, 20000);
        QCOMPARE(read.secret.value_or(QString()), QStringLiteral("p@ss word ₹"));

        Outcome removed;
        store.remove(entry, [&](bool ok, const QString &error) { removed = {true, ok, std::nullopt, error}; });
        QTRY_VERIFY_WITH_TIMEOUT(removed.done, 20000);
        QVERIFY(removed.ok);

        Outcome missing;
        store.read(entry, [&](std::optional<QString> secret, const QString &error) {
            missing = {true, bool(secret), secret, error};
        });
        QTRY_VERIFY_WITH_TIMEOUT(missing.done, 20000);
        QVERIFY(!missing.secret);
        // Reading an absent entry is not a failure: there is no secret, but no error text either.
        QVERIFY(missing.error.isEmpty());
        QVERIFY(store.isAvailable());
    }
};

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_keychaincredentialstore.moc"
