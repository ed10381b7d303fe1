#pragma once

// The workspace creates it when the "kite" bottom tab opens and deletes it when the tab closes:
//     new KiteBridgeView(rest, auth, openUrl, parent);
// It loads the bridge status at once. A user without KITE_MANAGE sees the form and the login button disabled.

#include "ui/kit/dialogwindow.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class AuthStore;
class BridgeMark;
class ConfirmDialog;
class KiteBridgeModel;
class KitButton;
class PanelFrame;
class QBoxLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class RefreshButton;
class RestClient;
struct KiteAlert;

/// The Kite bridge view ("Kite Connect Gateway"): the Diagnostics column with the Kite session and its ticker
/// stream, and the Secure Credentials form that stores the Kite API key and secret on the backend.
class KiteBridgeView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int diagnosticsWidth = 320;
    /// Narrower than this, the credentials go below the diagnostics.
    static constexpr int twoColumnWidth = 660;
    static constexpr int pulseMs = 2000;

    /// `openUrl` hands the Kite login address to the system browser.
    KiteBridgeView(RestClient &rest, AuthStore &auth, std::function<void(const QUrl &)> openUrl,
                   QWidget *parent = nullptr, int animationMs = DialogWindow::defaultAnimationMs);
    ~KiteBridgeView() override;

    KiteBridgeModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    bool twoColumns() const;
    /// "Authorize Bridge" is pulsing.
    bool loginPulsing() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildAuthCard();
    QWidget *buildTickerCard();
    QWidget *buildCredentials();
    QWidget *buildCallbackNote();
    void showAlert(const KiteAlert &alert);
    void refresh();
    void refreshLoginButton();

    KiteBridgeModel *m_vm = nullptr;
    std::function<void(const QUrl &)> m_openUrl;
    PanelFrame *m_panel = nullptr;
    RefreshButton *m_refresh = nullptr;
    BridgeMark *m_dot = nullptr;
    QLabel *m_bridgeState = nullptr;
    QBoxLayout *m_columns = nullptr;
    QWidget *m_diagnostics = nullptr;
    ConfirmDialog *m_confirm = nullptr;

    QLabel *m_authBadge = nullptr;
    BridgeMark *m_keyMark = nullptr;
    QLabel *m_session = nullptr;
    QLabel *m_lastLogin = nullptr;
    KitButton *m_login = nullptr;
    QGraphicsOpacityEffect *m_loginFade = nullptr;
    QVariantAnimation *m_pulse = nullptr;

    QLabel *m_tickerBadge = nullptr;
    QLabel *m_feedLine = nullptr;
    QLabel *m_streamWarning = nullptr;

    QLineEdit *m_apiKey = nullptr;
    QLineEdit *m_apiSecret = nullptr;
    KitButton *m_commit = nullptr;
};
