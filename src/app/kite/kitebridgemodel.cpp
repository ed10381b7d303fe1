/*
 * Loads the bridge status over REST, holds the key and secret being typed, and posts them back.
 * The answers to load() and commit() arrive in lambdas that update the members and emit changed(),
 * upon which a listener reads the getters again. A loaded status feeds back into the form: it can
 * replace the key, and whether it shows an active session decides if canCommit() asks for a
 * secret. An accepted commit() runs load() again, so the status follows the new settings.
 */
#include "app/kite/kitebridgemodel.h"

#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKite, "Kite")

namespace {

QString failureText(const RestResult &r)
{
    return errorText(r, r.errorString, ErrorTextOptions{false, true});
}

} // namespace

KiteBridgeModel::KiteBridgeModel(RestClient &rest, AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_canManage(auth.hasPermission(Permission::KiteManage))
{
}

void KiteBridgeModel::load()
{
    // Each call takes a new number and the lambda keeps a copy. Of two overlapping loads numbered
    // 1 and 2, only answer 2 is used; answer 1 returns before touching m_loading, which stays true
    // until the newest load is answered.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    Q_EMIT changed();
    m_rest.get(QStringLiteral("/kite/status"), this, [this, generation](const RestResult &r) {
        if (generation != m_loadGeneration)
            return;
        if (r.accepted()) {
            m_status = KiteStatus::fromJson(r.data());
            // A stored key replaces whatever the field holds, even text typed while the request
            // ran; an empty one leaves the typed key alone.
            if (!m_status->apiKey.isEmpty())
                m_apiKey = m_status->apiKey;
        } else {
            qCWarning(lcKite).noquote() << "[Kite] Fetch error:" << failureText(r);
        }
        m_loading = false;
        Q_EMIT changed();
    });
}

void KiteBridgeModel::setApiKey(const QString &key)
{
    if (m_apiKey == key)
        return;
    m_apiKey = key;
    Q_EMIT changed();
}

void KiteBridgeModel::setApiSecret(const QString &secret)
{
    if (m_apiSecret == secret)
        return;
    m_apiSecret = secret;
    Q_EMIT changed();
}

bool KiteBridgeModel::canCommit() const
{
    return m_canManage && !m_saving && !m_apiKey.isEmpty() && (!secretRequired() || !m_apiSecret.isEmpty());
}

void KiteBridgeModel::commit()
{
    if (!canCommit())
        return;
    m_saving = true;
    Q_EMIT changed();
    const QJsonObject body{{QStringLiteral("apiKey"), m_apiKey}, {QStringLiteral("apiSecret"), m_apiSecret}};
    m_rest.post(QStringLiteral("/kite/settings"), body, this, [this](const RestResult &r) {
        // Cleared before anything is emitted, because load() below emits changed() at once and
        // listeners would otherwise still see a save running.
        m_saving = false;
        if (r.accepted()) {
            Q_EMIT alert(KiteAlert::saved());
            load();
        } else if (r.ok) {
            // the backend declined without an error: the form stays as typed
            qCWarning(lcKite).noquote() << "[Kite] Update declined:" << r.message();
        } else {
            Q_EMIT alert(KiteAlert::updateFailed(failureText(r)));
        }
        Q_EMIT changed();
    });
}

void KiteBridgeModel::startLogin()
{
    if (!m_canManage)
        return;
    m_rest.get(QStringLiteral("/kite/auth/login"), this, [this](const RestResult &r) {
        if (!r.ok) {
            Q_EMIT alert(KiteAlert::authenticationError(failureText(r)));
            return;
        }
        // An answer that is ok but no success, or whose data is not a string, becomes an empty
        // address and ends in the alert below.
        const QString address = r.success() ? r.data().toString() : QString();
        if (address.isEmpty()) {
            Q_EMIT alert(KiteAlert::authenticationError(QStringLiteral("Backend failed to generate login URL")));
            return;
        }
        Q_EMIT openAddress(QUrl(address));
    });
}
