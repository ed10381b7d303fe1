#pragma once

#include "live/stompframe.h"

#include <QByteArray>
#include <QString>

/// Splits the STOMP byte stream of one connection into frames; frames may arrive in pieces or several at once.
class StompParser
{
public:
    enum class Result { Frame, NeedMore, Error };

    explicit StompParser(qsizetype maxFrameBytes = 256 * 1024);

    void setVersion(StompFrame::Version version) { m_version = version; }
    void append(QByteArrayView data);
    /// Takes the next complete frame; end-of-line heart-beats between frames are skipped.
    Result next(StompFrame *frame);
    QString errorText() const { return m_error; }

private:
    Result fail(const QString &text);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_maxFrameBytes;
    StompFrame::Version m_version = StompFrame::Version::V1_2;
    QString m_error;
};
