/*
 * Checks how SoundPlayer turns event keys and activity types into sound files, and how it creates,
 * reuses and limits the QSoundEffect objects that play them. The lookup tests compare the player's
 * answers with two hand-written lists, and the files those lookups yield are then opened from the
 * resources and their headers read. The playback tests each build a player of their own, so no
 * player state passes between them, and look at the result through eventPlayers(),
 * activityPlayer() and isUnplayable().
 */
#include "shell/soundplayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

class SoundsTest : public QObject
{
    Q_OBJECT

    static QStringList shippedFiles()
    {
        QStringList files;
        for (const char *key :
             {"login", "logout", "notification", "client_select", "position_new", "position_close", "session_activity"})
            files << SoundPlayer::fileForKey(QString::fromLatin1(key));
        for (const char *type : {"ORDER_FILLED", "ORDER_PLACED", "ORDER_REJECTED", "ORDER_CANCELLED", "POSITION_CLOSED",
                                 "LIQUIDATION", "DEPOSIT_APPROVED", "DEPOSIT_REQUESTED", "WITHDRAWAL_APPROVED",
                                 "WITHDRAWAL_REQUESTED", "WITHDRAWAL_REJECTED"})
            files << SoundPlayer::fileForActivity(QString::fromLatin1(type));
        // The 18 names yield 13 distinct files, the number namesAreExact() expects: LiveNew,
        // CloseDeal and Faild come up twice and UpdateMoneyTrasaction three times, which is five
        // repeats. An event key and an activity type can share a file, as position_close and
        // POSITION_CLOSED do.
        files.removeDuplicates();
        return files;
    }

private Q_SLOTS:
    void tables_data()
    {
        QTest::addColumn<bool>("activity");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        const QList<std::pair<const char *, const char *>> events{
            {"login", "Land.wav"},
            {"logout", "TakeOff.wav"},
            {"notification", "NewsReceived.wav"},
            {"client_select", "SelectUser.wav"},
            {"position_new", "LiveNew.wav"},
            {"position_close", "CloseDeal.wav"},
            {"session_activity", "LiveNew.wav"},
        };
        // File names are compared letter by letter and are also the names looked up under
        // :/sounds/, so a spelling can change only together with the player's table and the
        // resource.
        const QList<std::pair<const char *, const char *>> activities{
            {"ORDER_FILLED", "AddDeal.wav"},
            {"ORDER_PLACED", "AddEntry.wav"},
            {"ORDER_REJECTED", "Faild.wav"},
            {"ORDER_CANCELLED", "DeleteEntry.wav"},
            {"POSITION_CLOSED", "CloseDeal.wav"},
            {"LIQUIDATION", "MarginCall.wav"},
            {"DEPOSIT_APPROVED", "NewMoney.wav"},
            {"DEPOSIT_REQUESTED", "UpdateMoneyTrasaction.wav"},
            {"WITHDRAWAL_APPROVED", "UpdateMoneyTrasaction.wav"},
            {"WITHDRAWAL_REQUESTED", "UpdateMoneyTrasaction.wav"},
            {"WITHDRAWAL_REJECTED", "Faild.wav"},
        };
        for (const auto &[key, file] : events)
            QTest::addRow("key %s", key) << false << QString::fromLatin1(key) << QString::fromLatin1(file);
        for (const auto &[type, file] : activities)
            QTest::addRow("activity %s", type) << true << QString::fromLatin1(type) << QString::fromLatin1(file);
    }

    void tables()
    {
        QFETCH(bool, activity);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(activity ? SoundPlayer::fileForActivity(name) : SoundPlayer::fileForKey(name), file);
        // The two tables do not share names.
        QVERIFY(activity ? SoundPlayer::fileForKey(name).isEmpty() : SoundPlayer::fileForActivity(name).isEmpty());
    }

    void namesAreExact()
    {
        // Lookups are case-sensitive: the same words in the other case, login and ORDER_FILLED,
        // are found in tables(). A name without a match gives an empty string.
        QVERIFY(SoundPlayer::fileForKey("LOGIN").isEmpty());
        QVERIFY(SoundPlayer::fileForActivity("order_filled").isEmpty());
        QCOMPARE(shippedFiles().size(), 13);
    }

    void everyFileIsShippedAsPlayablePcm()
    {
        for (const QString &name : shippedFiles()) {
            QFile file(QStringLiteral(":/sounds/") + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray head = file.read(44);
            // In a RIFF file WAVE stands at byte 8 and the tag of the next chunk at byte 12, so
            // the two read as one run of eight bytes. The fixed offsets below hold only with fmt
            // as the first chunk, which this line ensures.
            QVERIFY2(head.startsWith("RIFF") && head.mid(8, 8) == "WAVEfmt ", qPrintable(name));
            const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(head.constData() + at); };
            const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(head.constData() + at); };
            QCOMPARE(u16(20), quint16(1)); // PCM
            QCOMPARE(u16(22), quint16(1)); // mono
            QCOMPARE(u32(24), quint32(44100));
            QCOMPARE(u16(34), quint16(16));             // 16-bit
            // 44100 / 20 is 2205 samples of two bytes each, so the file must be larger than 44 +
            // 4410 = 4454 bytes.
            QVERIFY(file.size() > 44 + 44100 / 20 * 2); // at least 50 ms of sound
        }
    }

    void eventSoundsOverlap()
    {
        SoundPlayer player;
        player.play("login");
        player.play("login");
        const QList<QSoundEffect *> voices = player.eventPlayers("Land.wav");
        QCOMPARE(voices.size(), 2);
        for (QSoundEffect *voice : voices) {
            QCOMPARE(voice->source(), QUrl("qrc:/sounds/Land.wav"));
            // Loading is asynchronous. Waiting for either outcome lets a failed load end the wait
            // at once, and the next line then reports the status.
            QTRY_VERIFY(voice->status() == QSoundEffect::Ready || voice->status() == QSoundEffect::Error);
            QCOMPARE(voice->status(), QSoundEffect::Ready);
        }
    }

    void overlappingIsBounded()
    {
        SoundPlayer player(nullptr, QStringLiteral("qrc:/sounds/"), 3);
        for (int i = 0; i < 10; ++i)
            player.play("position_new");
        // The third constructor argument caps the voices: ten plays in a row leave three players,
        // not ten.
        QCOMPARE(player.eventPlayers("LiveNew.wav").size(), 3);
    }

    void activitySoundRestartsItsOnePlayer()
    {
        SoundPlayer player;
        player.playActivity("ORDER_FILLED");
        QSoundEffect *first = player.activityPlayer("AddDeal.wav");
        QVERIFY(first);
        player.playActivity("ORDER_FILLED"); // a second fill right after restarts the same sound
        QCOMPARE(player.activityPlayer("AddDeal.wav"), first);
        // Without an audio output Qt's sink reports full volume whatever was set, so only a real output can tell.
        if (!QMediaDevices::audioOutputs().isEmpty())
            QCOMPARE(first->volume(), float(SoundPlayer::kActivityVolume));
        QCOMPARE(first->source(), QUrl("qrc:/sounds/AddDeal.wav"));

        // Types sharing a file share its player.
        player.playActivity("DEPOSIT_REQUESTED");
        player.playActivity("WITHDRAWAL_APPROVED");
        QVERIFY(player.activityPlayer("UpdateMoneyTrasaction.wav"));
        // One player for AddDeal.wav and one for UpdateMoneyTrasaction.wav, although four
        // activities were played. Counting children works because the players have the SoundPlayer
        // as their parent.
        QCOMPARE(player.findChildren<QSoundEffect *>().size(), 2);
    }

    void unknownNamesPlayNothingAndSayNothing()
    {
        // The pattern matches whatever text a warning has, so from here on a single one fails the
        // test.
        QTest::failOnWarning(QRegularExpression(".*"));
        SoundPlayer player;
        player.play("fanfare");
        player.playActivity("MARGIN_TOPUP");
        player.playActivity(QString());
        QVERIFY(player.findChildren<QSoundEffect *>().isEmpty());
    }

    void missingFileIsLoggedOnceAndNothingBreaks()
    {
        QTemporaryDir empty;
        // File names are appended to this base as they are, so it needs the trailing slash.
        SoundPlayer player(nullptr, QUrl::fromLocalFile(empty.path() + QLatin1Char('/')).toString());
        // Has to be set before play(): it swallows the expected warning, and the test fails if
        // that warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error playing sound: Land.wav"));
        player.play("login");
        QSoundEffect *voice = player.eventPlayers("Land.wav").value(0);
        QVERIFY(voice);
        QTRY_VERIFY(player.isUnplayable(voice));
        player.play("login");               // reported once only
        player.playActivity("LIQUIDATION"); // activity sounds fail silently
        QTRY_VERIFY(player.isUnplayable(player.activityPlayer("MarginCall.wav")));
    }
};

QTEST_MAIN(SoundsTest)
#include "tst_sounds.moc"
