#pragma once

#include "app/editors/editormodel.h"
#include "app/editors/noderef.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class RestClient;

/// One entry of the editor's policy list (an active trading policy).
struct PolicyOption
{
    qint64 id = 0;
    QString name;
};

/// The rules of the client editor: form values, validation of the shown tab, the create and update bodies and
/// the save call. The window only binds widgets to it.
class ClientEditorModel : public EditorModel
{
    Q_OBJECT
public:
    struct Form
    {
        QString username;
        QString email;
        QString mobile;
        QString password;
        std::optional<qint64> policyId;
        bool withdrawalAllowed = true;
        bool depositAllowed = true;
        bool tradingFrozen = false;
        bool ignoreLiquidation = false;
        bool multiSession = false;
    };

    /// `client`: the client node for an edit, nullopt for a new client. `parentNodeId`: the dealer node a new
    /// client is created under ("dealer-hier-3", or a bare id), empty for none.
    ClientEditorModel(RestClient &rest, std::optional<NodeRef> client, const QString &parentNodeId,
                      QObject *parent = nullptr);

    bool isNew() const { return !m_client.has_value(); }
    QString title() const;
    QString subtitle() const;
    QString okLabel() const;
    /// The decimal client id of an edit ("" for a new client).
    QString clientId() const;

    Form &form() { return m_form; }
    const Form &form() const { return m_form; }
    /// The form an edit starts from (or the defaults of a new client).
    static Form initialForm(const std::optional<NodeRef> &client);

    QList<PolicyOption> policies() const { return m_policies; }

    /// The first problem of the fields on tab `tabId` ("common", "security", "trading"), or empty.
    QString validate(const QString &tabId) const;
    QJsonObject createBody() const;
    QJsonObject updateBody() const;

    /// GET /policies/active; a failure is only logged.
    void loadPolicies();
    /// Validates the tab on display and sends the create or update. Returns false when nothing was sent.
    bool save(const QString &tabId);

    static QString failureText() { return QStringLiteral("Critical operational failure occurred"); }

Q_SIGNALS:
    void policiesChanged();
    void saved();

private:
    RestClient &m_rest;
    std::optional<NodeRef> m_client;
    QString m_parentNodeId;
    Form m_form;
    QList<PolicyOption> m_policies;
};
