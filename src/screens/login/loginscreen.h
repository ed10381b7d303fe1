#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <utility>

class AuthStore;
class BrokerPickerField;
class BrokerPickerPopup;
class BrokerStore;
class CardButton;
class ErrorBox;
class GlyphButton;
class LinkButton;
class LoginCard;
class LoginField;
class LoginHero;
class LoginModel;
class OrDivider;
class RememberBox;
class QSpacerItem;
class QVBoxLayout;
class SettingsStorage;

/// The full-window login screen: broker picker, login id and password, remembered logins, the broker's pages.
/// Each time it is shown it resets its form and loads the broker directory again.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    /// Below this window width the headline column is left out and the card takes the whole width.
    static constexpr int kTwoColumnMinWidth = 1024;
    /// Vertical room kept around the card inside the middle band.
    static constexpr int kCardMargin = 6;

    /// `openUrl` hands a broker page to the desktop shell (system browser, else a further window).
    LoginScreen(BrokerStore &brokers, AuthStore &auth, SettingsStorage &settings, std::function<void(QUrl)> openUrl,
                QWidget *parent = nullptr);
    ~LoginScreen() override;

    LoginModel &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// A gap of the form, in its regular and compact heights.
    struct Gap
    {
        int regular;
        int compact;
    };

    QWidget *buildForm(LoginCard *card);
    void layoutForm(LoginCard *card, QWidget *messageSlot);
    void addGap(QVBoxLayout *form, int regular, int compact);
    void sync();
    void syncFields();
    void placePopup();
    void updateColumns();
    /// Tightens the card on short windows, so that the whole form fits without scrolling.
    void updateDensity();
    void applyDensity(bool compact);

    LoginModel *m_model;
    LoginHero *m_hero = nullptr;
    LoginCard *m_card = nullptr;
    QVBoxLayout *m_form = nullptr;
    QList<std::pair<QSpacerItem *, Gap>> m_gaps;
    int m_regularCardHeight = 0;
    BrokerPickerField *m_picker = nullptr;
    BrokerPickerPopup *m_popup = nullptr;
    LoginField *m_loginId = nullptr;
    LoginField *m_password = nullptr;
    GlyphButton *m_eye = nullptr;
    RememberBox *m_remember = nullptr;
    LinkButton *m_forgot = nullptr;
    ErrorBox *m_error = nullptr;
    CardButton *m_login = nullptr;
    OrDivider *m_or = nullptr;
    CardButton *m_register = nullptr;
    bool m_filterInstalled = false;
};
