#pragma once

// The workspace creates one with the Kite bridge view and deletes it with the view:
//
//     auto *model = new KiteBridgeModel(rest, auth, view);
//     model->load();
//
// It reports what needs an alert through alert() and the Kite login address through openAddress(); the view shows
// the one and hands the other to the system browser. Writes are sent only for a user holding KITE_MANAGE.

#include "app/kite/kitealert.h"
#include "app/kite/kitestatus.h"

#include <QObject>
#include <QUrl>

#include <optional>

class AuthStore;
class RestClient;

/// The Kite Connect bridge desk: the backend's bridge status, the credential form and its commit, and the start of
/// the Kite login. The secret is only ever sent, never filled in from the backend and never logged.
class KiteBridgeModel : public QObject
{
    Q_OBJECT
public:
    KiteBridgeModel(RestClient &rest, AuthStore &auth, QObject *parent = nullptr);

    /// The user holds KITE_MANAGE: the form, its commit and the login are offered and sent only then.
    bool canManage() const { return m_canManage; }

    /// GET /kite/status; a failure is logged and the status shown stays.
    void load();
    bool loading() const { return m_loading; }
    /// The last status loaded; none before the first answer.
    const std::optional<KiteStatus> &status() const { return m_status; }
    bool bridgeActive() const { return m_status && m_status->bridgeActive(); }
    bool streaming() const { return m_status && m_status->streaming(); }

    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString &key);
    QString apiSecret() const { return m_apiSecret; }
    void setApiSecret(const QString &secret);
    /// A secret must be typed only while the bridge has no session.
    bool secretRequired() const { return !bridgeActive(); }
    /// The form is complete: a key, and a secret unless the bridge is active.
    bool canCommit() const;
    /// POST /kite/settings with the key and secret as typed; nothing when the form is incomplete or a save runs.
    void commit();
    bool saving() const { return m_saving; }

    /// GET /kite/auth/login; the address arrives through openAddress(), a failure as an alert.
    void startLogin();

Q_SIGNALS:
    void changed();
    void alert(const KiteAlert &alert);
    /// The Kite login page to open in the system browser.
    void openAddress(const QUrl &address);

private:
    RestClient &m_rest;
    bool m_canManage = false;
    std::optional<KiteStatus> m_status;
    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    QString m_apiKey;
    QString m_apiSecret;
    bool m_saving = false;
};
