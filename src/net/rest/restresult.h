#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// The outcome of one REST call: the status and parsed JSON body when the server answered, else a transport error.
///
/// Answers normally carry the envelope {success, message, data}; some endpoints answer with a bare object or list,
/// which data() covers.
struct RestResult
{
    bool ok = false;             // a 2xx answer (whatever its envelope's `success` says)
    int status = 0;              // HTTP status; 0 when no answer arrived
    QJsonValue body;             // the parsed body; undefined when empty or not JSON
    QString errorString;         // for failures: the transport error, or "Request failed with status code N"
    bool sessionChanged = false; // the session token changed while the request was under way (a sign-out or
                                 // another sign-in came between): nothing further should follow from this answer

    bool answered() const { return status != 0; }
    /// The call succeeded: a 2xx answer whose envelope, when the body carries a `success` verdict, says true (a bare
    /// answer without an envelope counts as done).
    bool accepted() const;
    /// The envelope's `success` is true.
    bool success() const;
    /// The envelope's `message` when it is text, else empty.
    QString message() const;
    /// The envelope's `data` when present and not null, else the whole body.
    QJsonValue data() const;
    /// data() when it is an object, else an empty object.
    QJsonObject object() const;
    /// data() when it is a list, else an empty list (an absent list counts as empty).
    QJsonArray list() const;
};
