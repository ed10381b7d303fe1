#pragma once

#include <QLatin1StringView>
#include <QString>

/// Where GUI-free code sends the sounds it wants played; the sound player implements it.
class SoundSink
{
public:
    virtual ~SoundSink() = default;
    /// An event sound by key (SoundKey); an unknown key plays nothing.
    virtual void play(const QString &key) = 0;
    /// The sound of a live activity type ("ORDER_FILLED", …); an unknown type plays nothing.
    virtual void playActivity(const QString &activityType) = 0;
};

/// The event sound keys.
namespace SoundKey {
inline constexpr QLatin1StringView Login("login");
inline constexpr QLatin1StringView Logout("logout");
inline constexpr QLatin1StringView Notification("notification");
inline constexpr QLatin1StringView ClientSelect("client_select");
inline constexpr QLatin1StringView PositionNew("position_new");
inline constexpr QLatin1StringView PositionClose("position_close");
inline constexpr QLatin1StringView SessionActivity("session_activity");
} // namespace SoundKey
