#pragma once

#include "core/broker.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AuthStore;
class BrokerStore;
class SettingsStorage;

/// The login screen's state and behaviour without widgets: the form fields, the broker picker, prefill of
/// remembered logins, signing in and the broker's web pages.
class LoginModel : public QObject
{
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl &)>;

    LoginModel(BrokerStore &brokers, AuthStore &auth, SettingsStorage &settings, OpenUrl openUrl,
               QObject *parent = nullptr);

    // The form, reset each time the screen opens.
    QString loginId() const { return m_loginId; }
    void setLoginId(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    bool remember() const { return m_remember; }
    void setRemember(bool remember);
    bool showPassword() const { return m_showPassword; }
    void toggleShowPassword();

    // The broker picker.
    bool pickerOpen() const { return m_pickerOpen; }
    /// Opens or closes the list; either way the search text is emptied.
    void togglePicker();
    void closePicker();
    QString pickerSearch() const { return m_pickerSearch; }
    void setPickerSearch(const QString &text);
    /// The brokers whose name or tagline contains the search text (any case), in directory order.
    QList<Broker> visibleBrokers() const;
    /// Selects the broker (and remembers it) and closes the list.
    void chooseBroker(const QJsonValue &id);

    std::optional<Broker> selectedBroker() const;
    /// The picker's text: the selected broker's name, or "Select Server".
    QString serverText() const;
    bool hasForgotPassword() const;
    bool hasRegister() const;

    /// A login is under way (the button shows its spinner).
    bool busy() const;
    /// The button works: no login under way and the directory not loading.
    bool canSubmit() const;
    /// The last failed login's text, shown above the button.
    QString error() const;
    /// Why the user was signed out without asking, shown in the same place while there is no error.
    QString signOutReason() const;

    /// The screen opened: resets the form, loads the directory again and fills in the selected broker's login.
    void open();
    /// Signs in with the fields as typed; does nothing without a selected broker or while the button is disabled.
    void submit();
    void openForgotPassword();
    void openRegister();

    static QString selectServerText() { return QStringLiteral("Select Server"); }

Q_SIGNALS:
    /// Anything the screen shows changed (picker, flags, brokers, busy, error).
    void changed();
    /// The login id and password were replaced by the model (reset or prefill): the fields show the new texts.
    void fieldsReplaced();
    /// Sign-in finished; `ok` is true when the user is signed in.
    void submitted(bool ok);

private:
    void prefill();
    void openPage(const QString &address);

    BrokerStore &m_brokers;
    AuthStore &m_auth;
    SettingsStorage &m_settings;
    OpenUrl m_openUrl;

    QString m_loginId;
    QString m_password;
    bool m_remember = true;
    bool m_showPassword = false;
    bool m_pickerOpen = false;
    QString m_pickerSearch;
    quint64 m_prefillGeneration = 0;
};
