#pragma once

#include <QObject>

class AuthStore;
class SoundSink;
class TradingStore;

/// Which sound the run's stores' reports play: signing in and out, a client selected, a new position.
class SoundCues : public QObject
{
    Q_OBJECT
public:
    explicit SoundCues(SoundSink &sounds, QObject *parent = nullptr);

    void follow(const AuthStore &auth);
    void follow(const TradingStore &trading);

private:
    SoundSink &m_sounds;
};
