/*
 * Sorts a session message into login, logout or other and settles which session id it concerns.
 */
#include "model/sessionmessage.h"

#include "model/jsonreader.h"

SessionMessage SessionMessage::fromJson(const QJsonObject &o)
{
    SessionMessage m;
    m.typeText = JsonReader::toString(o.value(QLatin1String("type")));
    const QString type = m.typeText.trimmed().toUpper();
    const QJsonValue session = o.value(QLatin1String("session"));
    // Read before the type is judged, because both branches below may take the id from it.
    if (session.isObject())
        m.session = Session::fromJson(session.toObject());

    if (type == QLatin1String("LOGIN") && m.session) {
        m.type = Type::Login;
        m.sessionId = m.session->sessionId;
    } else if (type == QLatin1String("LOGOUT")) {
        m.sessionId = JsonReader::toIdText(o.value(QLatin1String("sessionId")));
        if (m.sessionId.isEmpty() && m.session)
            m.sessionId = m.session->sessionId;
        // A logout with no id in either place names no session to end, so it becomes Other.
        m.type = m.sessionId.isEmpty() ? Type::Other : Type::Logout;
    }
    return m;
}
