/*
 * Shows the state of a KiteBridgeModel and sends clicks and typing back to it; the view keeps no
 * copy of that state. The constructor creates the model, builds the widgets that connect to it,
 * connects the model's signals and then starts the first load. Whenever the model emits changed,
 * refresh() rewrites badges, texts and enabled states from it, so a new widget that depends on the
 * model needs its update there. Alerts go to one shared dialog, and login addresses go to the
 * function passed in by the caller. resizeEvent() switches the content between two columns and
 * one.
 */
#include "admin/kite/kitebridgeview.h"

#include "admin/kite/bridgemarks.h"

#include "app/kite/kitebridgemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>

namespace {

/// A titled card with a badge at the right of its title; the returned layout holds its body.
QVBoxLayout *card(const QString &title, const QString &objectName, QLabel *badge, QWidget **out)
{
    // The frame starts without a parent. It is handed out through the last argument, and the
    // layout that the caller adds it to takes it over.
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setProperty("kitRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    auto *heading = new QHBoxLayout;
    auto *label = new QLabel(title);
    label->setProperty("kitRole", QStringLiteral("sectionTitle"));
    heading->addWidget(label);
    heading->addStretch(1);
    // The credentials card passes null here and gets a title alone.
    if (badge)
        heading->addWidget(badge);
    layout->addLayout(heading);
    *out = frame;
    return layout;
}

// Returns the label without text or tone. setTone() fills the two badges on each refresh(), while
// the stream warning gets its fixed text where it is built.
QLabel *banner(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setProperty("kitRole", QStringLiteral("banner"));
    return label;
}

/// Sets a label's text and its tone in the style sheet.
void setTone(QLabel *label, const QString &text, const QString &tone)
{
    label->setText(text);
    Theme::setStyleProperty(label, "kitTone", tone);
}

QLabel *tag(const QString &text, const QString &tone)
{
    auto *label = new QLabel(text);
    label->setProperty("kitRole", QStringLiteral("tag"));
    // An empty tone leaves the property unset, so style rules that select on kitTone do not match
    // the tag.
    if (!tone.isEmpty())
        label->setProperty("kitTone", tone);
    return label;
}

} // namespace

KiteBridgeView::KiteBridgeView(RestClient &rest, AuthStore &auth, std::function<void(const QUrl &)> openUrl,
                               QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("kiteBridgeView"));
    // Made before buildContent(), which connects its fields and buttons straight to this object.
    m_vm = new KiteBridgeModel(rest, auth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("kitePanel"));
    m_panel->setTitle(QStringLiteral("Kite Connect Gateway"));
    m_panel->setSubtitle(QStringLiteral("Enterprise Brokerage API Bridge"));
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);

    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("kiteRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_vm, &KiteBridgeModel::load);
    m_panel->addAction(m_refresh);
    m_dot = new BridgeMark(BridgeMark::Kind::Dot);
    m_dot->setObjectName(QStringLiteral("kiteBridgeDot"));
    m_panel->addAction(m_dot);
    m_bridgeState = new QLabel;
    m_bridgeState->setObjectName(QStringLiteral("kiteBridgeState"));
    m_bridgeState->setProperty("kitRole", QStringLiteral("sectionTitle"));
    m_panel->addAction(m_bridgeState);
    m_panel->setContent(buildContent());

    m_confirm = new ConfirmDialog(this, animationMs);
    m_confirm->setObjectName(QStringLiteral("kiteAlert"));
    m_confirm->setAlertOnly(true);
    connect(m_vm, &KiteBridgeModel::alert, this, &KiteBridgeView::showAlert);
    connect(m_vm, &KiteBridgeModel::openAddress, this, [this](const QUrl &address) {
        // Calling an empty std::function throws, so without an opener the address is dropped.
        if (m_openUrl)
            m_openUrl(address);
    });
    connect(m_vm, &KiteBridgeModel::changed, this, &KiteBridgeView::refresh);
    // Puts the model's starting state on screen, so badges and buttons have text before any answer
    // arrives. The widgets it touches must exist by now, which is why it follows buildContent().
    refresh();
    // Comes last so that changes and alerts raised by the load find their connections in place.
    m_vm->load();
}

KiteBridgeView::~KiteBridgeView()
{
    // The dialog lives on the window, not inside this view.
    delete m_confirm;
}

// Reads the direction from the layout itself, so the answer matches what resizeEvent() last
// applied.
bool KiteBridgeView::twoColumns() const
{
    return m_columns->direction() == QBoxLayout::LeftToRight;
}

bool KiteBridgeView::loginPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

// Chooses the layout from the view's own width. At 660 px the columns sit side by side: 320 for
// diagnostics, 20 for margins and 12 for spacing leave at most 308 for the credentials. At 659 px
// they stack.
void KiteBridgeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= twoColumnWidth;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Equal minimum and maximum pin the column at 320 px. When stacked, both limits are lifted so
    // that the cards can use the full width; leaving the maximum in place would keep them at 320.
    m_diagnostics->setMinimumWidth(wide ? diagnosticsWidth : 0);
    m_diagnostics->setMaximumWidth(wide ? diagnosticsWidth : QWIDGETSIZE_MAX);
}

QWidget *KiteBridgeView::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("kiteContent"));
    // Starts in the wide arrangement, matching the fixed width set below; resizeEvent() corrects
    // both once the real width is known.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_columns->setContentsMargins(10, 10, 10, 10);
    m_columns->setSpacing(12);

    m_diagnostics = new QWidget;
    m_diagnostics->setObjectName(QStringLiteral("kiteDiagnostics"));
    m_diagnostics->setFixedWidth(diagnosticsWidth);
    auto *left = new QVBoxLayout(m_diagnostics);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);
    auto *heading = FormRows::label(QStringLiteral("Diagnostics"), m_diagnostics);
    heading->setText(heading->text().toUpper());
    left->addWidget(heading);
    left->addWidget(buildAuthCard());
    left->addWidget(buildTickerCard());
    // Takes up the spare height, so the two cards stay together at the top.
    left->addStretch(1);

    m_columns->addWidget(m_diagnostics, 0);
    // The stretch of 1 against 0 gives spare width to the credentials, and AlignTop keeps that
    // card at its own height instead of stretching it down the column.
    m_columns->addWidget(buildCredentials(), 1, Qt::AlignTop);
    return content;
}

QWidget *KiteBridgeView::buildAuthCard()
{
    QWidget *box = nullptr;
    m_authBadge = banner(QStringLiteral("kiteAuthBadge"));
    QVBoxLayout *layout = card(QStringLiteral("Auth Layer"), QStringLiteral("kiteAuthCard"), m_authBadge, &box);
    m_keyMark = new BridgeMark(BridgeMark::Kind::Key);
    m_keyMark->setObjectName(QStringLiteral("kiteKeyMark"));
    layout->addWidget(m_keyMark, 0, Qt::AlignHCenter);
    m_session = new QLabel;
    m_session->setObjectName(QStringLiteral("kiteSession"));
    m_session->setProperty("kitRole", QStringLiteral("sectionTitle"));
    m_session->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_session);
    m_lastLogin = FormRows::hint(QStringLiteral("kiteLastLogin"), box);
    m_lastLogin->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lastLogin);

    // The text is empty here because refreshLoginButton() sets both the text and the variant from
    // the bridge state.
    m_login = new KitButton(QString(), KitButton::Variant::Primary);
    m_login->setObjectName(QStringLiteral("kiteLogin"));
    connect(m_login, &QAbstractButton::clicked, m_vm, &KiteBridgeModel::startLogin);
    // A slow breathing of the button while the bridge waits for its login; it belongs to the button.
    m_loginFade = new QGraphicsOpacityEffect(m_login);
    m_loginFade->setOpacity(1.0);
    m_login->setGraphicsEffect(m_loginFade);
    m_pulse = new QVariantAnimation(m_login);
    m_pulse->setDuration(pulseMs);
    // One cycle fades from 1.0 to 0.6 at 1000 ms and back to 1.0 at 2000 ms. Start and end are
    // equal, so the loop has no visible jump, and the sine easing leaves the halfway point where
    // it is.
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.6);
    m_pulse->setEndValue(1.0);
    // A loop count of -1 runs until stop() is called in refreshLoginButton().
    m_pulse->setLoopCount(-1);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    // The effect is also the context object, so the connection ends with it and the captured
    // pointer is not used after its deletion.
    connect(m_pulse, &QVariantAnimation::valueChanged, m_loginFade,
            [fade = m_loginFade](const QVariant &value) { fade->setOpacity(value.toDouble()); });
    layout->addWidget(m_login);
    return box;
}

QWidget *KiteBridgeView::buildTickerCard()
{
    QWidget *box = nullptr;
    m_tickerBadge = banner(QStringLiteral("kiteTickerBadge"));
    QVBoxLayout *layout = card(QStringLiteral("Ticker Feed"), QStringLiteral("kiteTickerCard"), m_tickerBadge, &box);
    m_feedLine = new QLabel;
    m_feedLine->setObjectName(QStringLiteral("kiteFeedLine"));
    m_feedLine->setProperty("kitRole", QStringLiteral("muted"));
    // refresh() writes this line with <b> tags, which must be read as markup.
    m_feedLine->setTextFormat(Qt::RichText);
    m_feedLine->setWordWrap(true);
    layout->addWidget(m_feedLine);
    m_streamWarning = banner(QStringLiteral("kiteStreamWarning"));
    m_streamWarning->setProperty("kitTone", QStringLiteral("warning"));
    // The text stays the same; refresh() shows the label just while there is a session without a
    // stream.
    m_streamWarning->setText(QStringLiteral("Session exists but WebSocket not connected. Check logs."));
    m_streamWarning->setWordWrap(true);
    layout->addWidget(m_streamWarning);
    return box;
}

QWidget *KiteBridgeView::buildCredentials()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Secure Credentials"), QStringLiteral("kiteCredentials"), nullptr, &box);
    m_apiKey = new QLineEdit;
    m_apiKey->setObjectName(QStringLiteral("kiteApiKey"));
    m_apiKey->setPlaceholderText(QStringLiteral("Enter Kite Connect API Key"));
    // textEdited fires for the user's typing and not for setText(), so when refresh() writes the
    // key into the field it is not sent back to the model.
    connect(m_apiKey, &QLineEdit::textEdited, m_vm, &KiteBridgeModel::setApiKey);
    layout->addWidget(
        FormRows::labelled(QStringLiteral("Kite API Key"), m_apiKey, box, tag(QStringLiteral("Mandatory"), QString())));
    m_apiSecret = new QLineEdit;
    m_apiSecret->setObjectName(QStringLiteral("kiteApiSecret"));
    m_apiSecret->setEchoMode(QLineEdit::Password);
    // A placeholder shows while the field is empty. These 24 bullets are a fixed text and tell
    // nothing about whether a secret is stored or how long it is.
    m_apiSecret->setPlaceholderText(QString(24, QChar(0x2022)));
    // The secret travels one way: refresh() copies the API key back into its field but does not do
    // so for the secret.
    connect(m_apiSecret, &QLineEdit::textEdited, m_vm, &KiteBridgeModel::setApiSecret);
    layout->addWidget(FormRows::labelled(QStringLiteral("Kite API Secret"), m_apiSecret, box,
                                         tag(QStringLiteral("Encrypted"), QStringLiteral("muted"))));
    layout->addWidget(buildCallbackNote());

    m_commit = new KitButton(QStringLiteral("Commit Settings"), KitButton::Variant::Primary);
    m_commit->setObjectName(QStringLiteral("kiteCommit"));
    connect(m_commit, &QAbstractButton::clicked, m_vm, &KiteBridgeModel::commit);
    // Enter in either field commits, as a form's submit would.
    connect(m_apiKey, &QLineEdit::returnPressed, m_vm, &KiteBridgeModel::commit);
    connect(m_apiSecret, &QLineEdit::returnPressed, m_vm, &KiteBridgeModel::commit);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_commit);
    layout->addLayout(row);
    return box;
}

QWidget *KiteBridgeView::buildCallbackNote()
{
    auto *note = new QFrame;
    note->setObjectName(QStringLiteral("kiteCallbackNote"));
    // A style sheet set on the frame also reaches its child labels. The border is therefore tied
    // to the object name, and the QLabel rule keeps the labels plain. The first arg() call fills
    // %1 and %2 together, the second fills %3.
    note->setStyleSheet(QStringLiteral("QFrame#kiteCallbackNote { background: %1; border: 1px solid %2; "
                                       "border-radius: %3px; } QLabel { background: transparent; border: none; }")
                            .arg(Theme::Chrome::deep().name(), Theme::Chrome::fieldBorder().name())
                            .arg(Theme::radius));
    auto *layout = new QVBoxLayout(note);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Callback Integration"));
    title->setObjectName(QStringLiteral("kiteCallbackTitle"));
    title->setFont(Theme::font(Theme::smallFontPx, true));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::Chrome::accentText().name()));
    layout->addWidget(title);
    // The span carries its own colour, which wins over the label's colour set below, so the path
    // stands out from the sentence.
    auto *text = new QLabel(
        QStringLiteral("The callback URL in your Kite Dashboard must point to your server's "
                       "<span style=\"color:%1; font-family:'%2'; font-weight:bold;\">/api/kite/callback</span>"
                       " endpoint for session generation to succeed.")
            .arg(Theme::Chrome::noticeText().name(), QString::fromLatin1(Theme::monoFamily)));
    text->setObjectName(QStringLiteral("kiteCallbackText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::Chrome::textSoft().name()));
    layout->addWidget(text);
    return note;
}

void KiteBridgeView::showAlert(const KiteAlert &alert)
{
    // The dialog is also reachable through confirmDialog(), so the mode is set again for each
    // alert instead of relying on the constructor.
    m_confirm->setAlertOnly(true);
    m_confirm->ask(alert.title, alert.message,
                   alert.danger ? ConfirmDialog::Severity::Danger : ConfirmDialog::Severity::Info,
                   QStringLiteral("OK"));
}

// Rewrites the view from the model, once at construction and then on each changed signal. It may
// run at any moment, even while the user is typing, so a repeated call with the same state must
// leave the widgets as they were.
void KiteBridgeView::refresh()
{
    const bool active = m_vm->bridgeActive();
    const bool streaming = m_vm->streaming();
    m_refresh->setSpinning(m_vm->loading());
    m_refresh->setEnabled(!m_vm->loading());
    m_dot->setActive(active);
    m_bridgeState->setText(active ? QStringLiteral("BRIDGE ACTIVE") : QStringLiteral("GATEWAY CLOSED"));
    m_bridgeState->setStyleSheet(
        QStringLiteral("color: %1;").arg((active ? Theme::profit() : Theme::textMuted()).name()));

    setTone(m_authBadge, active ? QStringLiteral("Authenticated") : QStringLiteral("Unauthorized"),
            active ? QStringLiteral("profit") : QStringLiteral("loss"));
    m_keyMark->setActive(active);
    m_session->setText(active ? QStringLiteral("Kite Session Active") : QStringLiteral("Session Expired"));
    // status() can be empty, so it is tested before use. No status and an empty login time both
    // end up as "---".
    const QString loginTime = m_vm->status() ? m_vm->status()->loginTime : QString();
    m_lastLogin->setText(QStringLiteral("Last Login: ") + (loginTime.isEmpty() ? QStringLiteral("---") : loginTime));
    refreshLoginButton();

    setTone(m_tickerBadge, streaming ? QStringLiteral("WS STREAMING") : QStringLiteral("IDLE"),
            streaming ? QStringLiteral("profit") : QStringLiteral("muted"));
    m_feedLine->setText(
        QStringLiteral("Binary payload processing for <b>%1</b>.")
            .arg(streaming ? QStringLiteral("Active Market Feeds") : QStringLiteral("No Subscriptions")));
    // With no session an idle stream is expected, so the warning needs an active bridge as well as
    // a silent feed.
    m_streamWarning->setVisible(active && !streaming);

    const bool manage = m_vm->canManage();
    // setText() would move the cursor to the end even for the same text, so it is skipped when
    // field and model agree. Without the test, a refresh during typing in the middle of the key
    // would throw the cursor away.
    if (m_apiKey->text() != m_vm->apiKey())
        m_apiKey->setText(m_vm->apiKey());
    m_apiKey->setEnabled(manage);
    m_apiSecret->setEnabled(manage);
    m_commit->setBusy(m_vm->saving());
    m_commit->setEnabled(m_vm->canCommit());
}

void KiteBridgeView::refreshLoginButton()
{
    const bool active = m_vm->bridgeActive();
    m_login->setText(active ? QStringLiteral("Renew Session") : QStringLiteral("Authorize Bridge"));
    m_login->setVariant(active ? KitButton::Variant::Default : KitButton::Variant::Primary);
    m_login->setEnabled(m_vm->canManage());
    // The pulse invites a click, so it needs both a closed bridge and a user who may press the
    // button.
    const bool pulse = !active && m_vm->canManage();
    if (pulse && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!pulse) {
        m_pulse->stop();
        // stop() leaves the fade at whatever value it had reached, say 0.7, and the button would
        // stay dim without this reset.
        m_loginFade->setOpacity(1.0);
    }
}
