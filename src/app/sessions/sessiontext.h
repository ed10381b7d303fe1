#pragma once

#include "model/session.h"

#include <QString>

/// How the Live Sessions view shows a Session record: login time, type, username, id, address and device.
namespace SessionText {

/// "2026-01-05 14:03:09" in local time (from a date-time text or six numbers); "—" when absent or unreadable.
QString loginTime(const Session &session);
/// "Client" for a role containing CLIENT, "Dealer" otherwise.
QString type(const Session &session);
/// The username in upper case.
QString username(const Session &session);
/// "#" and the user id.
QString userId(const Session &session);
/// The address, or "0.0.0.0" when absent.
QString ipAddress(const Session &session);

/// The device a user agent names: "Android 14", "iOS 17.6", "Windows Desktop", "macOS", "Unknown" when absent,
/// else the text itself cut to 20 characters and "...".
QString device(const QString &userAgent);
/// Whether the agent is a phone or tablet (android, iphone, ipad or mobile, ignoring case); a desktop otherwise.
bool isPhone(const QString &userAgent);

} // namespace SessionText
