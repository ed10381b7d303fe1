/*
 * Maps event keys and activity types to sound files and plays them through QSoundEffect objects
 * created on first use. Event sounds draw on a small pool of voices per file, so repeats can
 * overlap; activity sounds have one player per file, which restarts each time. Both paths go
 * through createPlayer, and unknown names play nothing. m_starting holds voices told to play that
 * haven't yet reported playing.
 */
#include "ui/sounds/soundplayer.h"

#include <QAudioDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSound, "Sound")

SoundPlayer::SoundPlayer(QObject *parent, const QString &baseUrl, int maxVoicesPerFile)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_maxVoices(qMax(1, maxVoicesPerFile))
{
    // File names are appended directly, so the base must end in a slash: "qrc:/a" becomes
    // "qrc:/a/".
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
}

SoundPlayer::~SoundPlayer() = default;

QString SoundPlayer::fileForKey(const QString &key)
{
    // Two keys may share a file, as PositionNew and SessionActivity do; they then share its voices
    // too, since the pools are keyed by file.
    static const QHash<QString, QString> files{
        { SoundKey::Login, QStringLiteral("Land.wav") },
        { SoundKey::Logout, QStringLiteral("TakeOff.wav") },
        { SoundKey::Notification, QStringLiteral("NewsReceived.wav") },
        { SoundKey::ClientSelect, QStringLiteral("SelectUser.wav") },
        { SoundKey::PositionNew, QStringLiteral("LiveNew.wav") },
        { SoundKey::PositionClose, QStringLiteral("CloseDeal.wav") },
        { SoundKey::SessionActivity, QStringLiteral("LiveNew.wav") },
    };
    return files.value(key);
}

QString SoundPlayer::fileForActivity(const QString &activityType)
{
    static const QHash<QString, QString> files{
        { QStringLiteral("ORDER_FILLED"), QStringLiteral("AddDeal.wav") },
        { QStringLiteral("ORDER_PLACED"), QStringLiteral("AddEntry.wav") },
        { QStringLiteral("ORDER_REJECTED"), QStringLiteral("Faild.wav") },
        { QStringLiteral("ORDER_CANCELLED"), QStringLiteral("DeleteEntry.wav") },
        { QStringLiteral("POSITION_CLOSED"), QStringLiteral("CloseDeal.wav") },
        { QStringLiteral("LIQUIDATION"), QStringLiteral("MarginCall.wav") },
        { QStringLiteral("DEPOSIT_APPROVED"), QStringLiteral("NewMoney.wav") },
        { QStringLiteral("DEPOSIT_REQUESTED"), QStringLiteral("UpdateMoneyTrasaction.wav") },
        { QStringLiteral("WITHDRAWAL_APPROVED"), QStringLiteral("UpdateMoneyTrasaction.wav") },
        { QStringLiteral("WITHDRAWAL_REQUESTED"), QStringLiteral("UpdateMoneyTrasaction.wav") },
        { QStringLiteral("WITHDRAWAL_REJECTED"), QStringLiteral("Faild.wav") },
    };
    return files.value(activityType);
}

void SoundPlayer::noteAudioOutput()
{
    // The device check runs once, at the first sound, and only logs; playback goes ahead either
    // way.
    if (m_outputChecked)
        return;
    m_outputChecked = true;
    if (QMediaDevices::audioOutputs().isEmpty())
        qCInfo(lcSound) << "No audio output device: sounds are not heard";
}

QSoundEffect *SoundPlayer::createPlayer(const QString &file, bool reportErrors)
{
    auto *effect = new QSoundEffect(this);
    // A voice leaves m_starting once it really plays, or fails to load. Missing either case would
    // leave it counted as busy.
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
        if (effect->isPlaying())
            m_starting.remove(effect);
    });
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
        if (effect->status() == QSoundEffect::Error)
            m_starting.remove(effect);
    });
    if (reportErrors) {
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect, file] {
            // Each file is reported once, however many voices fail on it.
            if (effect->status() != QSoundEffect::Error || m_reportedFiles.contains(file))
                return;
            m_reportedFiles.insert(file);
            qCWarning(lcSound).noquote() << "Error playing sound:" << file << "could not be loaded or decoded";
        });
    }
    // Set the source last: loading starts here, and the handlers above must already be connected
    // to see its status changes.
    effect->setSource(QUrl(m_baseUrl + file));
    return effect;
}

bool SoundPlayer::isBusy(QSoundEffect *voice) const
{
    // Loading is asynchronous, so isPlaying can still be false just after play(). Without
    // m_starting, a quick second call would take the same voice again.
    return voice->isPlaying() || m_starting.contains(voice);
}

void SoundPlayer::play(const QString &key)
{
    const QString file = fileForKey(key);
    if (file.isEmpty())
        return;
    noteAudioOutput();

    QList<QSoundEffect *> &voices = m_event[file];
    QSoundEffect *voice = nullptr;
    for (QSoundEffect *candidate : std::as_const(voices)) {
        if (!isBusy(candidate)) {
            voice = candidate;
            break;
        }
    }
    // The limit is at least 1, so an empty pool gets a voice here and the modulo below never
    // divides by zero.
    if (!voice && voices.size() < m_maxVoices) {
        voice = createPlayer(file, true);
        voices.append(voice);
    }
    if (!voice) {
        // Every voice is busy: restart the one whose turn it is.
        int &next = m_nextVoice[file];
        voice = voices.at(next % voices.size());
        // Turns rotate per file: with three voices the order is 0, 1, 2, then 0 again.
        next = (next + 1) % voices.size();
        voice->stop();
    }
    voice->setVolume(1.0f);
    // Mark the voice before play(), which may report playing at once and clear the mark. A failed
    // voice is left out because no later signal would remove it.
    if (!voice->isPlaying() && voice->status() != QSoundEffect::Error)
        m_starting.insert(voice);
    voice->play();
}

void SoundPlayer::playActivity(const QString &activityType)
{
    const QString file = fileForActivity(activityType);
    if (file.isEmpty())
        return;
    noteAudioOutput();

    QSoundEffect *&player = m_activity[file];
    // The reference points into the map, so this assignment stores the new player for later calls.
    // Load errors aren't logged on this path.
    if (!player)
        player = createPlayer(file, false);
    player->stop();
    player->setVolume(float(kActivityVolume));
    player->play();
}
