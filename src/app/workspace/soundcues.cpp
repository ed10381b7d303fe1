/*
 * Connects store signals for signing in and out, selecting a client and opening a position to
 * sounds in a shared sink.
 */
#include "app/workspace/soundcues.h"

#include "app/trading/tradingstore.h"
#include "core/soundsink.h"
#include "net/auth/authstore.h"

SoundCues::SoundCues(SoundSink &sounds, QObject *parent)
    : QObject(parent)
    , m_sounds(sounds)
{
}

void SoundCues::follow(const AuthStore &auth)
{
    // With `this` as context, Qt drops the connection when this object is destroyed, so no lambda
    // outlives it.
    connect(&auth, &AuthStore::signedIn, this, [this] { m_sounds.play(SoundKey::Login); });
    connect(&auth, &AuthStore::signedOut, this, [this] { m_sounds.play(SoundKey::Logout); });
}

void SoundCues::follow(const TradingStore &trading)
{
    connect(&trading, &TradingStore::clientSelected, this, [this] { m_sounds.play(SoundKey::ClientSelect); });
    connect(&trading, &TradingStore::positionOpened, this, [this] { m_sounds.play(SoundKey::PositionNew); });
}
