/*
 * Builds the login window and keeps its widgets in step with a LoginModel. Input goes from widget
 * signals to model slots; the model answers with changed, which runs sync(), or with
 * fieldsReplaced, which runs syncFields(). The broker list lies over the form outside any layout,
 * so scrolling, resizing and a change of density each have to place it again. The window height
 * decides between a regular and a compact card, judged against a card height measured once during
 * construction.
 */
#include "screens/login/loginscreen.h"

#include "app/login/loginmodel.h"
#include "screens/login/brokerpickerfield.h"
#include "screens/login/brokerpickerpopup.h"
#include "screens/login/cardbutton.h"
#include "screens/login/errorbox.h"
#include "screens/login/glyphbutton.h"
#include "screens/login/linkbutton.h"
#include "screens/login/logincard.h"
#include "screens/login/loginfield.h"
#include "screens/login/loginfooter.h"
#include "screens/login/loginhero.h"
#include "screens/login/loginstyle.h"
#include "screens/login/logintitlebar.h"
#include "screens/login/ordivider.h"
#include "screens/login/rememberbox.h"
#include "ui/kit/windowcontrol.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

using LoginIcons::Glyph;

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("loginLabel"));
    label->setFont(LoginStyle::font(13, QFont::DemiBold));
    return label;
}

void darkPlaceholder(QLineEdit *edit)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::PlaceholderText, LoginStyle::dim());
    pal.setColor(QPalette::Text, LoginStyle::text());
    edit->setPalette(pal);
}

} // namespace

LoginScreen::LoginScreen(BrokerStore &brokers, AuthStore &auth, SettingsStorage &settings,
                         std::function<void(QUrl)> openUrl, QWidget *parent)
    : QWidget(parent)
    , m_model(new LoginModel(brokers, auth, settings, std::move(openUrl), this))
{
    setObjectName(QStringLiteral("loginScreen"));
    setAutoFillBackground(false);
    // Qt does not clear the widget before painting, so paintEvent() must cover the whole rect; its
    // base gradient does that.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *titleBar = new LoginTitleBar(this);
    WindowControl::makeDragArea(titleBar);
    connect(titleBar, &LoginTitleBar::minimizeClicked, this, [this] { WindowControl::minimize(this); });
    connect(titleBar, &LoginTitleBar::closeClicked, this, [this] { WindowControl::close(this); });

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("loginBand"));
    WindowControl::makeDragArea(band);
    m_hero = new LoginHero(band);
    m_hero->setObjectName(QStringLiteral("loginHero"));
    // Ignored takes the size hint out of the width, here and for the scroll area, so the 55 to 45
    // stretch of the columns decides alone: about 563 and 461 px in a window 1024 px wide.
    m_hero->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    WindowControl::makeDragArea(m_hero);

    auto *scroll = new QScrollArea(band);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scroll->viewport()->setAutoFillBackground(false);
    auto *scrollBody = new QWidget;
    scrollBody->setObjectName(QStringLiteral("loginScrollBody"));
    scrollBody->setAutoFillBackground(false);
    WindowControl::makeDragArea(scrollBody);
    // The body was created without a parent; from here on the scroll area owns it.
    scroll->setWidget(scrollBody);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LoginScreen::placePopup);

    auto *card = new LoginCard(scrollBody);
    m_card = card;
    card->setObjectName(QStringLiteral("loginCard"));
    buildForm(card);

    auto *centre = new QVBoxLayout(scrollBody);
    centre->setContentsMargins(24, kCardMargin, 24, kCardMargin);
    centre->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The card gets 100 of 102 parts of the width. The equal stretches beside it share what it
    // cannot use, which keeps it centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);

    auto *columns = new QHBoxLayout(band);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(m_hero, 55);
    columns->addWidget(scroll, 45);

    auto *footer = new LoginFooter(this);
    footer->setObjectName(QStringLiteral("loginFooter"));
    WindowControl::makeDragArea(footer);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(titleBar);
    root->addWidget(band, 1);
    root->addWidget(footer);

    // A child of the screen and not of the card, so the scroll area does not clip the list and it
    // can reach past the card's edge.
    m_popup = new BrokerPickerPopup(this);
    auto *shadow = new QGraphicsDropShadowEffect(m_popup);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 12);
    shadow->setColor(Theme::alpha(Qt::black, 150));
    m_popup->setGraphicsEffect(shadow);
    darkPlaceholder(m_popup->searchEdit());
    m_popup->hide();

    connect(m_picker, &QAbstractButton::clicked, m_model, &LoginModel::togglePicker);
    connect(m_popup, &BrokerPickerPopup::brokerChosen, m_model, &LoginModel::chooseBroker);
    connect(m_popup->searchEdit(), &QLineEdit::textEdited, m_model, &LoginModel::setPickerSearch);
    connect(m_popup->searchEdit(), &QLineEdit::returnPressed, m_model, &LoginModel::submit);
    // This filter is for Escape in the search edit and stays for good. The one on the application,
    // for presses outside the list, comes and goes in sync().
    m_popup->searchEdit()->installEventFilter(this);

    connect(m_model, &LoginModel::changed, this, &LoginScreen::sync);
    connect(m_model, &LoginModel::fieldsReplaced, this, &LoginScreen::syncFields);
    // Measured while every element of the card is present (the registration button included).
    m_regularCardHeight = card->sizeHint().height();
    // Must follow the measurement, because sync() may hide the registration button and its
    // divider, and must follow the creation of the popup, which it uses. updateColumns() then
    // needs the measured height.
    sync();
    syncFields();
    updateColumns();
}

LoginScreen::~LoginScreen()
{
    // The list may still be open when the screen is destroyed, and the filter is then still on the
    // application.
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
}

// Adds a fixed gap and remembers both its heights, so that applyDensity() can resize it in place.
// The layout owns the spacer and m_gaps only points to it, so a spacer must not be deleted while
// it is listed.
void LoginScreen::addGap(QVBoxLayout *form, int regular, int compact)
{
    auto *gap = new QSpacerItem(0, regular, QSizePolicy::Minimum, QSizePolicy::Fixed);
    form->addSpacerItem(gap);
    m_gaps.append({gap, Gap{regular, compact}});
}

// Creates the card's widgets, lets layoutForm() place them and connects them last. The model must
// exist by now, as it is the receiver of these connections.
QWidget *LoginScreen::buildForm(LoginCard *card)
{
    m_picker = new BrokerPickerField(card);
    m_picker->setObjectName(QStringLiteral("brokerPicker"));

    m_loginId = new LoginField(Glyph::User, QStringLiteral("Enter Login ID"), card);
    m_loginId->lineEdit()->setObjectName(QStringLiteral("loginIdEdit"));
    darkPlaceholder(m_loginId->lineEdit());

    m_password = new LoginField(Glyph::Lock, QStringLiteral("Enter Password"), card);
    m_password->lineEdit()->setObjectName(QStringLiteral("passwordEdit"));
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    darkPlaceholder(m_password->lineEdit());
    m_eye = new GlyphButton(Glyph::Eye, QSize(32, 32), 18, m_password);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setToolTip(QStringLiteral("Show password"));
    m_eye->setColors(LoginStyle::dim(), LoginStyle::textSoft(), Theme::alpha(Qt::white, 14));
    m_password->setTrailing(m_eye);

    m_remember = new RememberBox(QStringLiteral("Remember Me"), card);
    m_remember->setObjectName(QStringLiteral("rememberMe"));
    m_forgot = new LinkButton(QStringLiteral("Forgot Password?"), card);
    m_forgot->setObjectName(QStringLiteral("forgotPassword"));

    // The message box has its room whether it shows or not, so the buttons below never move under the pointer.
    auto *messageSlot = new QWidget(card);
    messageSlot->setObjectName(QStringLiteral("loginMessageSlot"));
    messageSlot->setFixedHeight(ErrorBox::kHeight);
    m_error = new ErrorBox(messageSlot);
    m_error->setObjectName(QStringLiteral("loginError"));
    auto *slotLayout = new QVBoxLayout(messageSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_error);

    m_login = new CardButton(CardButton::Kind::Primary, QStringLiteral("LOGIN"), card);
    m_login->setObjectName(QStringLiteral("loginButton"));

    m_or = new OrDivider(QStringLiteral("or"), card);
    m_or->setObjectName(QStringLiteral("registerDivider"));
    m_register = new CardButton(CardButton::Kind::Outline, QStringLiteral("REGISTER ACCOUNT"), card);
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_register->setGlyph(Glyph::UserPlus);

    layoutForm(card, messageSlot);

    // textEdited reports typing only and not setText(), so values written by syncFields() are not
    // sent back to the model.
    connect(m_loginId->lineEdit(), &QLineEdit::textEdited, m_model, &LoginModel::setLoginId);
    connect(m_password->lineEdit(), &QLineEdit::textEdited, m_model, &LoginModel::setPassword);
    connect(m_loginId->lineEdit(), &QLineEdit::returnPressed, m_model, &LoginModel::submit);
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, m_model, &LoginModel::submit);
    connect(m_eye, &QAbstractButton::clicked, m_model, &LoginModel::toggleShowPassword);
    connect(m_remember, &QAbstractButton::toggled, m_model, &LoginModel::setRemember);
    connect(m_forgot, &QAbstractButton::clicked, m_model, &LoginModel::openForgotPassword);
    connect(m_login, &QAbstractButton::clicked, m_model, &LoginModel::submit);
    connect(m_register, &QAbstractButton::clicked, m_model, &LoginModel::openRegister);
    return card;
}

void LoginScreen::layoutForm(LoginCard *card, QWidget *messageSlot)
{
    auto *form = new QVBoxLayout(card);
    m_form = form;
    // The form starts below the height the card asks for its heading. applyDensity() sets this
    // margin again when the card changes mode.
    form->setContentsMargins(40, card->headingHeight(), 40, 26);
    form->setSpacing(0);
    // Adds a label and its field with a gap after each: 20 px of gaps per field in the regular
    // form, 15 px in the compact one.
    auto addLabelled = [&](const QString &label, QWidget *field) {
        form->addWidget(fieldLabel(label, card));
        addGap(form, 8, 5);
        form->addWidget(field);
        addGap(form, 12, 10);
    };
    addLabelled(QStringLiteral("Server"), m_picker);
    addLabelled(QStringLiteral("Login ID"), m_loginId);
    addLabelled(QStringLiteral("Password"), m_password);

    auto *options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(m_remember);
    options->addStretch(1);
    options->addWidget(m_forgot);
    form->addLayout(options);
    addGap(form, 12, 10);
    form->addWidget(messageSlot);
    addGap(form, 12, 10);
    form->addWidget(m_login);
    // These gaps are spacers of their own, so they keep their height when sync() hides the divider
    // and the registration button.
    addGap(form, 10, 8);
    form->addWidget(m_or);
    addGap(form, 10, 8);
    form->addWidget(m_register);
}

// Brings the widgets in line with the model, except for the text of the login id and password
// edits. It runs at each changed signal, so every step must bear being repeated while the user
// types or the list is open.
void LoginScreen::sync()
{
    const LoginModel &m = *m_model;
    const bool hasBroker = m.selectedBroker().has_value();
    m_picker->setDisplay(m.serverText(), !hasBroker);
    m_picker->setOpen(m.pickerOpen());

    m_password->lineEdit()->setEchoMode(m.showPassword() ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setGlyph(m.showPassword() ? Glyph::EyeOff : Glyph::Eye);
    m_eye->setToolTip(m.showPassword() ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    // A real change emits toggled and so comes back to the model through setRemember(), carrying
    // the value just read from it.
    if (m_remember->isChecked() != m.remember())
        m_remember->setChecked(m.remember());

    // A failed login speaks first; otherwise why the last session ended, if it ended without the user asking.
    const QString error = m.error();
    const QString message = error.isEmpty() ? m.signOutReason() : error;
    m_error->setTone(error.isEmpty() ? ErrorBox::Tone::Notice : ErrorBox::Tone::Error);
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());

    m_login->setBusy(m.busy());
    m_login->setEnabled(m.canSubmit());
    m_or->setVisible(m.hasRegister());
    m_register->setVisible(m.hasRegister());

    if (m.pickerOpen()) {
        const auto selected = m.selectedBroker();
        m_popup->setBrokers(m.visibleBrokers(), selected ? selected->id : QJsonValue());
        // The search text usually comes from this very edit. Writing it back unchanged would move
        // the cursor to the end while the user is typing in the middle.
        if (m_popup->searchEdit()->text() != m.pickerSearch())
            m_popup->searchEdit()->setText(m.pickerSearch());
        // Read before show(), so that the search edit takes the focus only when the list opens and
        // not at each later sync.
        const bool wasHidden = m_popup->isHidden();
        placePopup();
        m_popup->show();
        m_popup->raise();
        if (wasHidden)
            m_popup->searchEdit()->setFocus(Qt::PopupFocusReason);
        // A press can land on any widget, so the filter goes on the whole application, and only
        // while the list is open. The flag keeps installing and removing in pairs however often
        // sync() runs.
        if (!m_filterInstalled) {
            qApp->installEventFilter(this);
            m_filterInstalled = true;
        }
    } else {
        // Must be asked before hide(), since a hidden widget loses the focus. The field gets the
        // focus back only if it was inside the list; otherwise it stays where the user put it.
        const bool hadFocus = m_popup->isAncestorOf(QApplication::focusWidget());
        m_popup->hide();
        m_popup->searchEdit()->clear();
        if (hadFocus)
            m_picker->setFocus(Qt::OtherFocusReason);
        if (m_filterInstalled) {
            qApp->removeEventFilter(this);
            m_filterInstalled = false;
        }
    }
}

// Writes the model's login id and password into the edits. An edit that already matches is left
// alone, which keeps its cursor, selection and undo steps.
void LoginScreen::syncFields()
{
    if (m_loginId->lineEdit()->text() != m_model->loginId())
        m_loginId->lineEdit()->setText(m_model->loginId());
    if (m_password->lineEdit()->text() != m_model->password())
        m_password->lineEdit()->setText(m_model->password());
}

void LoginScreen::placePopup()
{
    // The scroll bar is connected to this method before buildForm() creates the field.
    if (!m_picker)
        return;
    // Maps a point 6 px below the field into the screen's coordinates, which are the popup's too.
    // The mapping includes the scroll offset, so the list follows the field when the form scrolls.
    const QPoint at = m_picker->mapTo(this, QPoint(0, m_picker->height() + 6));
    m_popup->setGeometry(at.x(), at.y(), m_picker->width(), m_popup->preferredHeight());
}

void LoginScreen::updateColumns()
{
    // At 1023 px the headline column is hidden and the layout gives its share to the form; at 1024
    // px it shows.
    m_hero->setVisible(width() >= kTwoColumnMinWidth);
    updateDensity();
}

void LoginScreen::updateDensity()
{
    // Zero means the constructor has not measured the card yet, so there is nothing to compare
    // with.
    if (m_regularCardHeight == 0)
        return;
    const int band = height() - LoginTitleBar::kHeight - LoginFooter::kHeight;
    // Compares with the regular height, not the current one; otherwise the card would fit once
    // compact, turn regular and no longer fit. A band of 600 px leaves 588 px: a regular height of
    // 589 goes compact, 588 does not.
    applyDensity(band - 2 * kCardMargin < m_regularCardHeight);
}

// Switches the card between its two sets of sizes. Compact saves 49 px besides the heading: 23 in
// the gaps, 6 in the bottom margin, 12 in the three fields and 8 in the two buttons.
void LoginScreen::applyDensity(bool compact)
{
    // The mode alone is not enough for an early return: the top margin must also match the heading
    // height the card reports now.
    if (compact == m_card->isCompact() && m_form->contentsMargins().top() == m_card->headingHeight())
        return;
    // Comes before headingHeight() is read, so that the margin belongs to the new mode.
    m_card->setCompact(compact);
    const QMargins margins = m_form->contentsMargins();
    m_form->setContentsMargins(margins.left(), m_card->headingHeight(), margins.right(), compact ? 20 : 26);
    for (auto &[gap, heights] : m_gaps)
        gap->changeSize(0, compact ? heights.compact : heights.regular, QSizePolicy::Minimum, QSizePolicy::Fixed);
    const int field = compact ? 42 : 46;
    m_picker->setFixedHeight(field);
    m_loginId->setFixedHeight(field);
    m_password->setFixedHeight(field);
    m_login->setFixedHeight(compact ? 44 : 48);
    m_register->setFixedHeight(compact ? 44 : 48);
    // changeSize() does not tell the layout about the new height, so its cached sizes have to be
    // dropped here.
    m_form->invalidate();
    // The field moves only when the layout runs again. The queued call places the list after that
    // instead of at the field's old position.
    if (m_popup->isVisible())
        QMetaObject::invokeMethod(this, &LoginScreen::placePopup, Qt::QueuedConnection);
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window came back from the task bar: not a new opening
    m_model->open();
    updateColumns();
    m_loginId->setFocus(Qt::OtherFocusReason);
}

// A hide by the program folds the list. A spontaneous one, such as minimising, leaves it as it
// was, to match showEvent(), which does not start over when the window comes back.
void LoginScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->closePicker();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateColumns();
    if (m_popup->isVisible())
        QMetaObject::invokeMethod(this, &LoginScreen::placePopup, Qt::QueuedConnection);
}

// Serves two installations: on the search edit, where Escape is consumed after folding the list,
// and on the whole application while the list is open. A press outside folds the list but is
// passed on, so the widget under it still gets its click.
bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup->searchEdit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_model->closePicker();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && m_model->pickerOpen()) {
        // A press anywhere outside the list and its field folds the list.
        auto *widget = qobject_cast<QWidget *>(watched);
        // The field is left out because its own click toggles the list: folding at the press would
        // make the click open it again. Presses in other windows do not count.
        if (widget && widget->window() == window() && widget != m_popup && !m_popup->isAncestorOf(widget) &&
            widget != m_picker)
            m_model->closePicker();
    }
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, LoginStyle::backgroundTop());
    base.setColorAt(1, LoginStyle::backgroundBottom());
    p.fillRect(r, base);

    // Fades to the same colour with alpha 0 at the radius, so the filled square around the circle
    // shows no edge.
    auto glow = [&p](const QPointF &centre, qreal radius, const QColor &color) {
        QRadialGradient g(centre, radius);
        g.setColorAt(0, color);
        QColor clear = color;
        clear.setAlpha(0);
        g.setColorAt(1, clear);
        p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), g);
    };
    // Radii follow the longer side, so the glows grow with the window: 1600 by 900 gives 720, 640
    // and 480 px.
    const qreal span = qMax(r.width(), r.height());
    glow(QPointF(r.width() * 0.18, r.height() * 0.28), span * 0.45, Theme::alpha(Theme::Chrome::accentDeep(), 46));
    glow(QPointF(r.width() * 0.92, r.height() * 0.95), span * 0.40, Theme::alpha(Theme::Chrome::green(), 26));
    glow(QPointF(r.width() * 0.75, r.height() * 0.10), span * 0.30, Theme::alpha(Theme::Chrome::indigo(), 22));

    // A faint grid, fading towards the bottom.
    const qreal cell = 56;
    // Starts one cell in, so no line lies on the window's edge. The half pixel puts a 1 px line on
    // a pixel centre, where antialiasing does not spread it over two columns.
    for (qreal x = cell; x < r.width(); x += cell) {
        QLinearGradient fade(0, 0, 0, r.height());
        fade.setColorAt(0, Theme::alpha(Qt::white, 8));
        fade.setColorAt(1, Theme::alpha(Qt::white, 0));
        p.setPen(QPen(QBrush(fade), 1));
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, r.height()));
    }
    for (qreal y = cell; y < r.height(); y += cell) {
        // A horizontal line has a single alpha, computed from its height and cut to a whole
        // number: 4 halfway down, and 0 in the last eighth of the window.
        p.setPen(QPen(Theme::alpha(Qt::white, int(8 * (1.0 - y / r.height()))), 1));
        p.drawLine(QPointF(0, y + 0.5), QPointF(r.width(), y + 0.5));
    }
}
