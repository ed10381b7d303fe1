#pragma once

#include "net/rest/restclient.h"

#include <QObject>
#include <QString>

#include <functional>

/// What every editor form shares: its error line, its busy flag and its one way of sending a change, so that a
/// refusal always shows the server's message (or the form's own text) and a second click never sends twice.
class EditorModel : public QObject
{
    Q_OBJECT
public:
    explicit EditorModel(QObject *parent = nullptr);

    QString error() const { return m_error; }
    bool busy() const { return m_busy; }

Q_SIGNALS:
    void errorChanged(const QString &error);
    void busyChanged(bool busy);

protected:
    /// Starts one request through `send`, which is handed the answer's handler. While it runs the form is busy; an
    /// accepted answer clears the error and runs `accepted`, any other shows the server's message or `failureText`.
    /// Nothing is sent while busy (false).
    bool send(const std::function<void(RestClient::Callback done)> &send, const QString &failureText,
              std::function<void()> accepted);
    void setError(const QString &error);
    void setBusy(bool busy);

private:
    QString m_error;
    bool m_busy = false;
};
