#pragma once

#include "core/soundsink.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QSoundEffect;
class QUrl;

/// Plays the short WAV sounds shipped under ":/sounds/": event sounds by key, activity sounds by activity type.
/// Playback runs in the audio system and never delays the caller; a machine without audio output only gets one
/// log line.
class SoundPlayer : public QObject, public SoundSink
{
    Q_OBJECT
public:
    static constexpr double kActivityVolume = 0.55;

    /// `baseUrl` is where the files are found; `maxVoicesPerFile` bounds how many copies of one event sound may
    /// overlap (the oldest restarts when all are busy).
    explicit SoundPlayer(QObject *parent = nullptr, const QString &baseUrl = QStringLiteral("qrc:/sounds/"),
                         int maxVoicesPerFile = 4);
    ~SoundPlayer() override;

    /// Event sound at full volume; several may overlap. An unknown key plays nothing.
    void play(const QString &key) override;
    /// Activity sound: one player per file, restarted from the beginning at each call, volume 0.55. An unknown type
    /// plays nothing.
    void playActivity(const QString &activityType) override;

    /// The file of an event key or activity type, or empty.
    static QString fileForKey(const QString &key);
    static QString fileForActivity(const QString &activityType);

    /// The cached activity player of `file`, or nullptr before its first use.
    QSoundEffect *activityPlayer(const QString &file) const { return m_activity.value(file); }
    /// The event-sound players created so far for `file`.
    QList<QSoundEffect *> eventPlayers(const QString &file) const { return m_event.value(file); }
    /// True once `voice` is known never to play: its file is missing or could not be decoded.
    bool isUnplayable(QSoundEffect *voice) const;

private:
    QSoundEffect *createPlayer(const QString &file, bool reportErrors);
    void noteAudioOutput();
    bool isBusy(QSoundEffect *voice) const;
    bool sourceExists(const QUrl &source) const;
    void reportFailure(const QString &file, bool reportErrors);

    QString m_baseUrl;
    int m_maxVoices;
    QHash<QString, QList<QSoundEffect *>> m_event;
    QHash<QString, int> m_nextVoice;
    QHash<QString, QSoundEffect *> m_activity;
    QSet<QString> m_reportedFiles;
    QSet<QSoundEffect *> m_starting; // play() asked, playback not yet begun
    QSet<QSoundEffect *> m_missing;  // never given a source: the file is not there
    bool m_outputChecked = false;
};
