#include "model/sessionmessage.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

SessionMessage SessionMessage::fromJson(const QJsonObject &o)
{
    SessionMessage m;
    m.typeText = JsonReader::toString(o.value("type"_L1));
    const QString type = m.typeText.trimmed().toUpper();
    const QJsonValue session = o.value("session"_L1);
    if (session.isObject())
        m.session = Session::fromJson(session.toObject());

    if (type == "LOGIN"_L1 && m.session) {
        m.type = Type::Login;
        m.sessionId = m.session->sessionId;
    } else if (type == "LOGOUT"_L1) {
        m.sessionId = JsonReader::toIdText(o.value("sessionId"_L1));
        if (m.sessionId.isEmpty() && m.session)
            m.sessionId = m.session->sessionId;
        m.type = m.sessionId.isEmpty() ? Type::Other : Type::Logout;
    }
    return m;
}
