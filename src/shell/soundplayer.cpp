/*
 * Turns sound keys and activity types into WAV file names and plays them through QSoundEffect
 * objects that are made on first use and kept. An event sound draws on a pool of voices for its
 * file, so quick repeats overlap, while an activity sound has one player that starts over. Both
 * paths look up the file, check once for an audio output, then find or create a player and give up
 * if it cannot play. The players are children of this object; the caches hold plain pointers to
 * them.
 */
#include "shell/soundplayer.h"

#include <QAudioDevice>
#include <QFileInfo>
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
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
}

SoundPlayer::~SoundPlayer() = default;

QString SoundPlayer::fileForKey(const QString &key)
{
    // Voices are pooled by file, not by key, so PositionNew and SessionActivity share the voices
    // of LiveNew.wav. An unknown key yields an empty string, which play() takes as "no sound".
    static const QHash<QString, QString> files{
        {SoundKey::Login, QStringLiteral("Land.wav")},
        {SoundKey::Logout, QStringLiteral("TakeOff.wav")},
        {SoundKey::Notification, QStringLiteral("NewsReceived.wav")},
        {SoundKey::ClientSelect, QStringLiteral("SelectUser.wav")},
        {SoundKey::PositionNew, QStringLiteral("LiveNew.wav")},
        {SoundKey::PositionClose, QStringLiteral("CloseDeal.wav")},
        {SoundKey::SessionActivity, QStringLiteral("LiveNew.wav")},
    };
    return files.value(key);
}

QString SoundPlayer::fileForActivity(const QString &activityType)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("ORDER_FILLED"), QStringLiteral("AddDeal.wav")},
        {QStringLiteral("ORDER_PLACED"), QStringLiteral("AddEntry.wav")},
        {QStringLiteral("ORDER_REJECTED"), QStringLiteral("Faild.wav")},
        {QStringLiteral("ORDER_CANCELLED"), QStringLiteral("DeleteEntry.wav")},
        {QStringLiteral("POSITION_CLOSED"), QStringLiteral("CloseDeal.wav")},
        {QStringLiteral("LIQUIDATION"), QStringLiteral("MarginCall.wav")},
        {QStringLiteral("DEPOSIT_APPROVED"), QStringLiteral("NewMoney.wav")},
        {QStringLiteral("DEPOSIT_REQUESTED"), QStringLiteral("UpdateMoneyTrasaction.wav")},
        {QStringLiteral("WITHDRAWAL_APPROVED"), QStringLiteral("UpdateMoneyTrasaction.wav")},
        {QStringLiteral("WITHDRAWAL_REQUESTED"), QStringLiteral("UpdateMoneyTrasaction.wav")},
        {QStringLiteral("WITHDRAWAL_REJECTED"), QStringLiteral("Faild.wav")},
    };
    return files.value(activityType);
}

void SoundPlayer::noteAudioOutput()
{
    if (m_outputChecked)
        return;
    // Set before the query, so the device list is read once per SoundPlayer; an output plugged in
    // later is not noticed here, but playback is still tried.
    m_outputChecked = true;
    if (QMediaDevices::audioOutputs().isEmpty())
        qCInfo(lcSound) << "No audio output device: sounds are not heard";
}

QSoundEffect *SoundPlayer::createPlayer(const QString &file, bool reportErrors)
{
    auto *effect = new QSoundEffect(this);
    const QUrl source(m_baseUrl + file);
    // Qt's sample loader can leave a missing file in Loading for good, so a file that is not there is known here.
    if (!sourceExists(source)) {
        // The effect is still returned and cached, so later calls find it unplayable at once
        // instead of checking the disk again.
        m_missing.insert(effect);
        reportFailure(file, reportErrors);
        return effect;
    }
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
        if (effect->isPlaying())
            m_starting.remove(effect);
    });
    // Connected before setSource(), so that a status change made during that call is not lost.
    // Clearing m_starting keeps a failed voice from counting as busy for good.
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, file, reportErrors] {
        if (effect->status() != QSoundEffect::Error)
            return;
        m_starting.remove(effect);
        reportFailure(file, reportErrors);
    });
    effect->setSource(source);
    return effect;
}

bool SoundPlayer::sourceExists(const QUrl &source) const
{
    // QFileInfo knows resources by a ":" prefix, so "qrc:/sounds/Land.wav" is looked up as
    // ":/sounds/Land.wav".
    if (source.scheme() == QLatin1String("qrc"))
        return QFileInfo::exists(QLatin1Char(':') + source.path());
    if (source.isLocalFile())
        return QFileInfo::exists(source.toLocalFile());
    return true; // other schemes are left to the audio system
}

void SoundPlayer::reportFailure(const QString &file, bool reportErrors)
{
    // A silent failure returns before the file is recorded, so an event sound using the same file
    // can still log it. With several voices on one bad file, only the first failure is logged.
    if (!reportErrors || m_reportedFiles.contains(file))
        return;
    m_reportedFiles.insert(file);
    qCWarning(lcSound).noquote() << "Error playing sound:" << file << "could not be loaded or decoded";
}

bool SoundPlayer::isUnplayable(QSoundEffect *voice) const
{
    return m_missing.contains(voice) || voice->status() == QSoundEffect::Error;
}

bool SoundPlayer::isBusy(QSoundEffect *voice) const
{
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
        // An unplayable voice is not busy, so it is picked here and ends the call below; a bad
        // file therefore does not fill its pool.
        if (!isBusy(candidate)) {
            voice = candidate;
            break;
        }
    }
    if (!voice && voices.size() < m_maxVoices) {
        voice = createPlayer(file, true);
        voices.append(voice);
    }
    if (!voice) {
        // Every voice is busy: restart the one whose turn it is.
        int &next = m_nextVoice[file];
        // Reached only with a full pool, which holds at least one voice, so the modulo is never by
        // zero. With 4 voices the turns run 0, 1, 2, 3, 0.
        voice = voices.at(next % voices.size());
        next = (next + 1) % voices.size();
        voice->stop();
    }
    if (isUnplayable(voice))
        return;
    voice->setVolume(1.0f);
    // Until playback is reported, isPlaying() may still be false; the mark makes a second call in
    // that gap take another voice.
    if (!voice->isPlaying())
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
    if (!player)
        player = createPlayer(file, false);
    if (isUnplayable(player))
        return;
    player->stop();
    player->setVolume(float(kActivityVolume));
    player->play();
}
