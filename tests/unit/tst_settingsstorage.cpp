#include "core/filestoreprovider.h"
#include "core/jsonfilestore.h"
#include "core/memorycredentialstore.h"
#include "core/preferencesstorage.h"
#include "core/settingsstorage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/// The persisted values: keys, remembered logins, fallbacks, and that secrets stay out of the files.
class TestSettingsStore : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(const QString &dir, bool credentialStore = true, bool fileStore = true)
            : files(fileStore ? dir : QString(), 0)
            , prefsFile(dir + QStringLiteral("/preferences.json"), -1)
            , preferences(&prefsFile)
            , credentials(credentialStore)
            , settings(files, preferences, credentials)
        {
            prefsFile.open();
        }
        QJsonObject fileContents() const
        {
            QFile f(files.dataDir() + QStringLiteral("/settings.json"));
            f.open(QIODevice::ReadOnly);
            return QJsonDocument::fromJson(f.readAll()).object();
        }
        QList<RememberedLogin> readLogins(const QJsonValue &broker)
        {
            QList<RememberedLogin> result;
            bool done = false;
            settings.readCredentials(broker, [&](QList<RememberedLogin> l) {
                result = l;
                done = true;
            });
            if (!QTest::qWaitFor([&] { return done; }, 2000))
                qWarning("readCredentials did not answer");
            return result;
        }
        void remember(const QJsonValue &broker, const QString &user, const QString &password)
        {
            bool done = false;
            settings.saveCredentials(broker, user, password, [&](bool, const QString &) { done = true; });
            QTest::qWaitFor([&] { return done; }, 2000);
        }
        FileStoreProvider files;
        JsonFileStore prefsFile;
        PreferencesStorage preferences;
        MemoryCredentialStore credentials;
        SettingsStorage settings;
    };

private Q_SLOTS:
    void rememberedLoginUpsertKeepsFirstPlace()
    {
        QTemporaryDir dir;
        Fixture f(dir.path());
        f.remember(1, QStringLiteral("alice"), QStringLiteral("one"));
        f.remember(1, QStringLiteral("bob"), QStringLiteral("two"));
        f.remember(1, QStringLiteral("alice"), QStringLiteral("three"));
        const QList<RememberedLogin> logins = f.readLogins(1);
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins.at(0).username, QStringLiteral("alice"));
        QCOMPARE(logins.at(0).password, QStringLiteral("three"));
        QCOMPARE(logins.at(1).username, QStringLiteral("bob"));
        QCOMPARE(logins.at(1).password, QStringLiteral("two"));
        // Case matters: a differently cased name is another login.
        f.remember(1, QStringLiteral("Alice"), QStringLiteral("x"));
        QCOMPARE(f.readLogins(1).size(), 3);
        // Another broker (string id) has its own list.
        QVERIFY(f.readLogins(QStringLiteral("1x")).isEmpty());
        QCOMPARE(f.fileContents().value(QStringLiteral("creds_1")).toArray().size(), 3);
    }

    void nonArrayListIsReplaced()
    {
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            file.open(QIODevice::WriteOnly);
            file.write(R"({"creds_7": {"username": "x"}, "last_broker_id": 7})");
        }
        Fixture f(dir.path());
        QVERIFY(f.readLogins(7).isEmpty());
        f.remember(7, QStringLiteral("carol"), QStringLiteral("pw"));
        const QJsonValue stored = f.fileContents().value(QStringLiteral("creds_7"));
        QVERIFY(stored.isArray());
        QCOMPARE(stored.toArray().size(), 1);
        QCOMPARE(f.settings.readLastBrokerId(), QJsonValue(7));
    }

    void oldPasswordMemberMovesToCredentialStore()
    {
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            file.open(QIODevice::WriteOnly);
            file.write(R"({"creds_b": [{"username": "dan", "password": "old-secret"}]})");
        }
        Fixture f(dir.path());
        const QList<RememberedLogin> logins = f.readLogins(QStringLiteral("b"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.at(0).password, QStringLiteral("old-secret"));
        QTRY_COMPARE(f.credentials.entries().value(QStringLiteral("creds_b/dan")), QStringLiteral("old-secret"));
        QVERIFY(!QString::fromUtf8(QJsonDocument(f.fileContents()).toJson()).contains(QStringLiteral("old-secret")));
    }

    void deletingOneKeyLeavesTheOthers()
    {
        QTemporaryDir dir;
        Fixture f(dir.path());
        f.settings.saveLastBrokerId(QStringLiteral("demo2"));
        f.settings.saveLastClient(LastClient{QStringLiteral("42"), QStringLiteral("Asha")});
        f.remember(QStringLiteral("demo2"), QStringLiteral("u"), QStringLiteral("p"));

        f.settings.saveLastBrokerId(QJsonValue());
        QVERIFY(f.settings.readLastBrokerId().isUndefined());
        QCOMPARE(f.settings.readLastClient()->name, QStringLiteral("Asha"));

        f.settings.saveLastBrokerId(QStringLiteral("demo2"));
        f.settings.saveLastClient(std::nullopt);
        QVERIFY(!f.settings.readLastClient());
        QCOMPARE(f.settings.readLastBrokerId(), QJsonValue(QStringLiteral("demo2")));
        QCOMPARE(f.readLogins(QStringLiteral("demo2")).size(), 1);
    }

    void lastClientThatIsNotAnObjectIsNone()
    {
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            file.open(QIODevice::WriteOnly);
            file.write(R"({"last_client_data": "42"})");
        }
        Fixture f(dir.path());
        QVERIFY(!f.settings.readLastClient());
    }

    void clearTokenRemovesItEverywhere()
    {
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            file.open(QIODevice::WriteOnly);
            file.write(R"({"jwt_token": "left-over", "user_data": {"id": 1}})");
        }
        Fixture f(dir.path());
        f.preferences.setValue(QStringLiteral("jwt_token"), QStringLiteral("left-over"));
        f.settings.saveToken(QStringLiteral("tok"));
        QTRY_COMPARE(f.credentials.entries().value(QStringLiteral("jwt_token")), QStringLiteral("tok"));
        QCOMPARE(f.settings.readToken(), QStringLiteral("tok"));

        f.settings.clearToken();
        QCOMPARE(f.settings.readToken(), QString());
        QTRY_VERIFY(!f.credentials.entries().contains(QStringLiteral("jwt_token")));
        QVERIFY(!f.fileContents().contains(QStringLiteral("jwt_token")));
        QVERIFY(f.fileContents().contains(QStringLiteral("user_data")));
        QVERIFY(!f.preferences.contains(QStringLiteral("jwt_token")));
    }

    void secretsNeverReachTheFiles()
    {
        QTemporaryDir dir;
        {
            Fixture f(dir.path());
            f.settings.saveToken(QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl"));
            f.settings.saveUserData(
                QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("username"), QStringLiteral("eve")}});
            f.remember(1, QStringLiteral("eve"), QStringLiteral("S3cret-Pass!"));
            f.preferences.setValue(QStringLiteral("pinned_bottom_tabs"), QStringLiteral("[\"positions\"]"));
        }
        for (const QString &name : {QStringLiteral("settings.json"), QStringLiteral("preferences.json")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains("S3cret-Pass!"), qPrintable(name));
            QVERIFY2(!bytes.contains("c2lnbmF0dXJl"), qPrintable(name));
        }
    }

    void withoutCredentialStoreTokenLivesInMemoryAndNoPassword()
    {
        QTemporaryDir dir;
        Fixture f(dir.path(), false);
        f.settings.saveToken(QStringLiteral("tok"));
        QCOMPARE(f.settings.readToken(), QStringLiteral("tok"));
        f.remember(1, QStringLiteral("frank"), QStringLiteral("pw"));
        const QList<RememberedLogin> logins = f.readLogins(1);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.at(0).username, QStringLiteral("frank"));
        QCOMPARE(logins.at(0).password, QString());
    }

    void withoutFileStoreFallsBackToPreferences()
    {
        QTemporaryDir dir;
        Fixture f(dir.path(), true, false);
        f.settings.saveLastBrokerId(QStringLiteral("demo2"));
        QCOMPARE(f.settings.readLastBrokerId(), QJsonValue(QStringLiteral("demo2")));
        f.settings.saveLastBrokerId(3);
        QCOMPARE(f.settings.readLastBrokerId().toDouble(), 3.0);
        f.settings.saveLastClient(LastClient{QStringLiteral("9"), QStringLiteral("Ravi")});
        QCOMPARE(f.settings.readLastClient()->id, QStringLiteral("9"));
        QCOMPARE(f.preferences.value(QStringLiteral("last_client_data")),
                 QStringLiteral(R"({"id":"9","name":"Ravi"})"));
        f.remember(3, QStringLiteral("gita"), QStringLiteral("pw"));
        QCOMPARE(f.readLogins(3).value(0).password, QStringLiteral("pw"));
        // Text in the fallback that is not JSON reads as nothing.
        f.preferences.setValue(QStringLiteral("creds_4"), QStringLiteral("{broken"));
        QVERIFY(f.readLogins(4).isEmpty());
        f.preferences.setValue(QStringLiteral("jwt_token"), QStringLiteral("x"));
        f.settings.clearToken();
        QVERIFY(!f.preferences.contains(QStringLiteral("jwt_token")));
    }

    void fallbackKeepsTheBrokerIdType_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::newRow("text that looks like a number") << QJsonValue(QStringLiteral("1"));
        QTest::newRow("number") << QJsonValue(1);
        QTest::newRow("fraction") << QJsonValue(2.5);
        QTest::newRow("plain text") << QJsonValue(QStringLiteral("demo2"));
        QTest::newRow("text with a leading blank") << QJsonValue(QStringLiteral(" 7"));
        QTest::newRow("exponent text") << QJsonValue(QStringLiteral("1e3"));
        QTest::newRow("quoted text") << QJsonValue(QStringLiteral("\"x\""));
        QTest::newRow("true as text") << QJsonValue(QStringLiteral("true"));
    }

    void fallbackKeepsTheBrokerIdType()
    {
        QFETCH(QJsonValue, id);
        QTemporaryDir dir;
        Fixture f(dir.path(), true, false);
        f.settings.saveLastBrokerId(id);
        QCOMPARE(f.settings.readLastBrokerId(), id);
        // Ordinary text ids are kept as they are.
        if (id == QJsonValue(QStringLiteral("demo2")))
            QCOMPARE(f.preferences.value(QStringLiteral("last_broker_id")), QStringLiteral("demo2"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstorage.moc"
