/*
 * Holds the login form's state and leaves the real work to the broker store, the auth store and
 * the settings storage. Signals of the two stores are folded into changed(), while getters such as
 * busy() and error() ask the stores directly, so there is no second copy to keep in step. A
 * prefill runs on opening if a broker is already selected, and again whenever the store reports a
 * selection. Credential reads and sign-in answer through callbacks, which first check that the
 * model still exists.
 */
#include "app/login/loginmodel.h"

#include "core/brokerstore.h"
#include "core/settingsstorage.h"
#include "net/auth/authstore.h"

#include <QPointer>

LoginModel::LoginModel(BrokerStore &brokers, AuthStore &auth, SettingsStorage &settings, OpenUrl openUrl,
                       QObject *parent)
    : QObject(parent)
    , m_brokers(brokers)
    , m_auth(auth)
    , m_settings(settings)
    , m_openUrl(std::move(openUrl))
{
    // Losing the selection only emits changed(); the typed login id and password stay, because the
    // prefill runs only with a broker present.
    connect(&m_brokers, &BrokerStore::selectedBrokerChanged, this, [this] {
        if (m_brokers.selectedBroker())
            prefill();
        Q_EMIT changed();
    });
    connect(&m_brokers, &BrokerStore::companiesChanged, this, &LoginModel::changed);
    connect(&m_brokers, &BrokerStore::loadingChanged, this, &LoginModel::changed);
    connect(&m_auth, &AuthStore::loadingChanged, this, &LoginModel::changed);
    connect(&m_auth, &AuthStore::errorChanged, this, &LoginModel::changed);
    connect(&m_auth, &AuthStore::signOutReasonChanged, this, &LoginModel::changed);
}

void LoginModel::setLoginId(const QString &text)
{
    // Stored without a signal, unlike the remember and picker setters; fieldsReplaced() is kept
    // for texts that the model itself puts into the fields.
    m_loginId = text;
}

void LoginModel::setPassword(const QString &text)
{
    m_password = text;
}

void LoginModel::setRemember(bool remember)
{
    if (remember == m_remember)
        return;
    m_remember = remember;
    Q_EMIT changed();
}

void LoginModel::toggleShowPassword()
{
    m_showPassword = !m_showPassword;
    Q_EMIT changed();
}

void LoginModel::togglePicker()
{
    m_pickerOpen = !m_pickerOpen;
    m_pickerSearch.clear();
    Q_EMIT changed();
}

void LoginModel::closePicker()
{
    if (!m_pickerOpen)
        return;
    m_pickerOpen = false;
    m_pickerSearch.clear();
    Q_EMIT changed();
}

void LoginModel::setPickerSearch(const QString &text)
{
    if (text == m_pickerSearch)
        return;
    m_pickerSearch = text;
    Q_EMIT changed();
}

QList<Broker> LoginModel::visibleBrokers() const
{
    QList<Broker> visible;
    for (const Broker &b : m_brokers.companies()) {
        // An empty search text is contained in every string, so the whole directory is listed
        // until something is typed.
        if (b.name.contains(m_pickerSearch, Qt::CaseInsensitive) ||
            b.tagline.contains(m_pickerSearch, Qt::CaseInsensitive))
            visible.append(b);
    }
    return visible;
}

void LoginModel::chooseBroker(const QJsonValue &id)
{
    // No prefill is started here; it hangs on the store's selectedBrokerChanged signal.
    m_brokers.selectBroker(id);
    closePicker();
}

std::optional<Broker> LoginModel::selectedBroker() const
{
    return m_brokers.selectedBroker();
}

QString LoginModel::serverText() const
{
    const auto broker = m_brokers.selectedBroker();
    return broker ? broker->name : selectServerText();
}

bool LoginModel::hasForgotPassword() const
{
    const auto broker = m_brokers.selectedBroker();
    return broker && !broker->forgotPasswordUrl.isEmpty();
}

bool LoginModel::hasRegister() const
{
    const auto broker = m_brokers.selectedBroker();
    return broker && !broker->registerUrl.isEmpty();
}

bool LoginModel::busy() const
{
    return m_auth.loading();
}

bool LoginModel::canSubmit() const
{
    // Stricter than busy(): a directory still loading blocks submitting too, although busy() is
    // false then.
    return !m_auth.loading() && !m_brokers.loading();
}

QString LoginModel::error() const
{
    return m_auth.error();
}

QString LoginModel::signOutReason() const
{
    return m_auth.signOutReason();
}

void LoginModel::open()
{
    m_loginId.clear();
    m_password.clear();
    m_remember = true;
    m_showPassword = false;
    m_pickerOpen = false;
    m_pickerSearch.clear();
    ++m_prefillGeneration; // a remembered login read for an earlier opening must not land now
    Q_EMIT fieldsReplaced();
    Q_EMIT changed();

    // The prefill below does not wait for the directory; a broker that is already selected is
    // enough.
    m_brokers.fetchCompanies();
    if (m_brokers.selectedBroker())
        prefill();
}

void LoginModel::prefill()
{
    const auto broker = m_brokers.selectedBroker();
    if (!broker)
        return;
    // Only the newest read may fill the fields: a slower answer for an earlier broker is dropped.
    const quint64 generation = ++m_prefillGeneration;
    // The callback can outlive the model. The pointer then reads null, and it must be tested
    // before the generation, which is read through it.
    QPointer<LoginModel> self(this);
    m_settings.readCredentials(broker->id, [self, generation](QList<RememberedLogin> logins) {
        // For example, open() raises the counter to 1, the prefill for the first broker takes 2,
        // and switching brokers takes 3. If the answer numbered 2 arrives last, it no longer
        // matches and cannot put the first broker's login under the second.
        if (!self || generation != self->m_prefillGeneration)
            return;
        // Without a remembered login the fields are emptied, so the previous broker's login does
        // not linger. Of several logins the first is used. Either way, text typed while the read
        // ran is overwritten.
        if (logins.isEmpty()) {
            self->m_loginId.clear();
            self->m_password.clear();
        } else {
            self->m_loginId = logins.first().username;
            self->m_password = logins.first().password;
        }
        Q_EMIT self->fieldsReplaced();
    });
}

void LoginModel::submit()
{
    const auto broker = m_brokers.selectedBroker();
    if (!broker || !canSubmit())
        return;
    // Placed after the guard, so a refused submit leaves an open picker and its search text as
    // they are.
    closePicker();
    QPointer<LoginModel> self(this);
    // The remember flag is only handed on with the fields; this model reads remembered logins but
    // does not write them.
    m_auth.login(m_loginId, m_password, broker->id, m_remember, [self](bool ok) {
        if (self)
            Q_EMIT self->submitted(ok);
    });
}

void LoginModel::openForgotPassword()
{
    if (const auto broker = m_brokers.selectedBroker())
        openPage(broker->forgotPasswordUrl);
}

void LoginModel::openRegister()
{
    if (const auto broker = m_brokers.selectedBroker())
        openPage(broker->registerUrl);
}

void LoginModel::openPage(const QString &address)
{
    // Covers a broker without such a page and a model built without an opener; calling an empty
    // std::function would throw std::bad_function_call.
    if (address.isEmpty() || !m_openUrl)
        return;
    m_openUrl(QUrl(address));
}
