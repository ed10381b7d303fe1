/*
 * Runs an editor's request from start to answer, keeping the busy flag and error text in step and
 * emitting a signal only when either really changes.
 */
#include "app/editors/editormodel.h"

#include "net/rest/errortext.h"
#include "net/rest/restresult.h"

EditorModel::EditorModel(QObject *parent)
    : QObject(parent)
{
}

bool EditorModel::send(const std::function<void(RestClient::Callback done)> &send, const QString &failureText,
                       std::function<void()> accepted)
{
    if (m_busy)
        return false;
    setError({});
    setBusy(true);
    send([this, failureText, accepted = std::move(accepted)](const RestResult &r) {
        // Busy ends before the outcome is handled, so the `accepted` handler may start another
        // request through send() without being turned away.
        setBusy(false);
        if (!r.accepted()) {
            setError(errorText(r, failureText));
            return;
        }
        setError({});
        if (accepted)
            accepted();
    });
    return true;
}

void EditorModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged(error);
}

void EditorModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}
