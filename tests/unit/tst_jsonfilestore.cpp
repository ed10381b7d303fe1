/*
 * Runs a JsonFileStore against real files, each test working inside its own QTemporaryDir so that
 * nothing carries over. A test changes values through set, lets them reach the disk, and then
 * reads the path back with plain Qt classes, so the check does not depend on the store's own
 * memory. The constructor's second argument sets how writing is triggered: 10 where a change must
 * arrive unasked, -1 where the test calls save itself, and 60000 where only destroying the store
 * can have written in time. The last test moves one level up, to the provider that hands out
 * stores by name.
 */
#include "core/filestoreprovider.h"
#include "core/jsonfilestore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/// The settings file: automatic and explicit saving, atomic replacement, and surviving a damaged file.
class TestJsonFileStore : public QObject
{
    Q_OBJECT

    static QByteArray read(const QString &path)
    {
        // A file that cannot be opened yields an empty array, so a missing file shows up as a
        // failed comparison in the caller.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private Q_SLOTS:
    void changesReachTheDiskAutomatically()
    {
        QTemporaryDir dir;
        JsonFileStore store(dir.filePath(QStringLiteral("settings.json")), 10);
        QVERIFY(store.open());
        store.set(QStringLiteral("a"), 1);
        store.set(QStringLiteral("b"), QStringLiteral("two"));
        // The macro runs the event loop while it polls; without that, a delayed save would get no
        // chance to run.
        QTRY_VERIFY(!store.hasUnsavedChanges());
        const QJsonObject onDisk = QJsonDocument::fromJson(read(store.filePath())).object();
        QCOMPARE(onDisk.value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(onDisk.value(QStringLiteral("b")).toString(), QStringLiteral("two"));
    }

    void saveReplacesTheFileWholeAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        JsonFileStore store(path, -1);
        QVERIFY(store.open());
        // The long value goes first on purpose: writing "short" over it in place, without
        // truncating, would leave thousands of x behind and the JSON would no longer parse.
        store.set(QStringLiteral("k"), QString(20000, QLatin1Char('x')));
        QVERIFY(store.save());
        store.set(QStringLiteral("k"), QStringLiteral("short"));
        QVERIFY(store.save());
        QCOMPARE(QJsonDocument::fromJson(read(path)).object().value(QStringLiteral("k")).toString(),
                 QStringLiteral("short"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
    }

    void failedWriteKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        JsonFileStore store(path, -1);
        QVERIFY(store.open());
        store.set(QStringLiteral("k"), 1);
        QVERIFY(store.save());
        const QByteArray before = read(path);
        // A folder that refuses new files: the temporary file cannot be created, the old file stays whole.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        store.set(QStringLiteral("k"), 2);
        // A spy records only from its construction, so it has to exist before save is called.
        QSignalSpy failed(&store, &JsonFileStore::saveFailed);
        const bool saved = store.save();
        // Write permission comes back before any check can leave the function, because
        // QTemporaryDir could not delete the folder's contents otherwise.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (saved)
            QSKIP("running with rights that ignore folder permissions");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(read(path), before);
        QVERIFY(store.hasUnsavedChanges());
    }

    void corruptFileIsKeptAsideAndStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"last_broker_id\": 1, \"creds_1\": [{\"user");
        QTest::newRow("array") << QByteArray("[1,2,3]");
        // The explicit length is needed because the first byte is zero, where a plain C string
        // would end at once. The 12 bytes are three escapes, eight characters of " garbage" and
        // the closing zero.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff garbage", 12);
    }
    void corruptFileIsKeptAsideAndStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            // The inner block closes the file, which flushes it, before the store opens the same
            // path.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        JsonFileStore store(path, -1);
        QVERIFY(store.open());
        QVERIFY(store.values().isEmpty());
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read(dir.filePath(aside.first())), content);
        store.set(QStringLiteral("x"), true);
        QVERIFY(store.save());
        QVERIFY(QJsonDocument::fromJson(read(path)).isObject());
    }

    void unsavedChangesAreWrittenWhenTheStoreCloses()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            JsonFileStore store(path, 60000);
            QVERIFY(store.open());
            store.set(QStringLiteral("late"), 1);
        }
        QCOMPARE(QJsonDocument::fromJson(read(path)).object().value(QStringLiteral("late")).toInt(), 1);
    }

    void providerGivesOneStorePerName()
    {
        QTemporaryDir dir;
        FileStoreProvider provider(dir.path());
        JsonFileStore *a = provider.open(QStringLiteral("settings.json"));
        QVERIFY(a);
        QCOMPARE(provider.open(QStringLiteral("settings.json")), a);
        QVERIFY(!provider.open(QStringLiteral("../escape.json")));
        // Braces are needed here: with parentheses the line would declare a function instead of a
        // provider.
        FileStoreProvider none{QString()};
        QString error;
        QVERIFY(!none.open(QStringLiteral("settings.json"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJsonFileStore)
#include "tst_jsonfilestore.moc"
