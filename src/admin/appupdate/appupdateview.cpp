/*
 * Builds the release administration panel and keeps its widgets in step with the AppUpdateModel it
 * owns. Edits and clicks go into the model; the model's signals come back through showState,
 * showForm, markInvalid and alert, which read the model again rather than keep copies. The build
 * functions run once, from the constructor, and set the pointers that those refresh functions use,
 * so they must come before the first refresh. A single dialog serves both the delete question and
 * failure alerts, and m_onConfirm holds what a confirmation will do.
 */
#include "admin/appupdate/appupdateview.h"

#include "app/appupdate/appupdatemodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kFormWidth = 310;
constexpr int kChangelogLines = 4;

// Gives the suffix used in object names: the box for MinVersion becomes appUpdate_minVersion and
// its error label appUpdateError_minVersion. LatestVersion leaves the switch for the last return,
// so every path yields a name, and without a default label the compiler can warn about an
// unhandled enumerator.
QString fieldName(ReleaseForm::Field field)
{
    switch (field) {
    case ReleaseForm::Field::LatestVersionCode:
        return QStringLiteral("latestVersionCode");
    case ReleaseForm::Field::MinVersion:
        return QStringLiteral("minVersion");
    case ReleaseForm::Field::MinVersionCode:
        return QStringLiteral("minVersionCode");
    case ReleaseForm::Field::StoreUrl:
        return QStringLiteral("storeUrl");
    case ReleaseForm::Field::UpdateMessage:
        return QStringLiteral("updateMessage");
    case ReleaseForm::Field::LatestVersion:
        break;
    }
    return QStringLiteral("latestVersion");
}

// The label has no parent yet; it gets one from the widget whose layout it joins. A plain
// setProperty is enough for the role here, before the label is first styled; later changes go
// through Theme::setStyleProperty, as in showState.
QLabel *roleLabel(const QString &role, const QString &objectName, const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setProperty("kitRole", role);
    return label;
}

} // namespace

// The model is created in the initializer list because the build functions already ask it for
// canManage() and table(). As a child of the view it is deleted with it.
AppUpdateView::AppUpdateView(RestClient &rest, bool canManage, OpenUrl openUrl, QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_model(new AppUpdateModel(rest, canManage, this))
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("appUpdateView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("appUpdatePanel"));
    m_panel->setTitle(AppUpdateModel::title());
    m_panel->setSubtitle(AppUpdateModel::subtitle());
    m_panel->setMaximizable(true);
    m_panel->addAction(buildStatus());
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("appUpdateRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_model, &AppUpdateModel::load);
    m_panel->addAction(m_refresh);
    m_panel->setContent(buildContent());
    m_panel->setFooter(buildFooter());
    lay->addWidget(m_panel);

    // Must exist before load() runs, since a failure reported by the model ends in alert(), which
    // uses this dialog.
    m_confirm = new ConfirmDialog(this, animationMs);
    m_confirm->setObjectName(QStringLiteral("appUpdateConfirm"));
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        // The action is moved out of m_onConfirm before it runs. It may lead back into alert(),
        // which assigns m_onConfirm, and a std::function must not be replaced while it is
        // executing. A second confirmation then finds nothing to do, and so does one given on an
        // alert.
        if (const std::function<void()> action = std::exchange(m_onConfirm, {}))
            action();
    });
    // Dismissing the question drops the stored action, so that a later confirmation cannot run it.
    connect(m_confirm, &DialogWindow::closeRequested, this, [this] { m_onConfirm = {}; });

    connect(m_model, &AppUpdateModel::changed, this, &AppUpdateView::showState);
    connect(m_model, &AppUpdateModel::formChanged, this, &AppUpdateView::showForm);
    connect(m_model, &AppUpdateModel::invalidField, this, &AppUpdateView::markInvalid);
    connect(m_model, &AppUpdateModel::failed, this, &AppUpdateView::alert);
    // Filling a box from code does not emit textEdited, so a form refresh leaves old error texts
    // standing; they are cleared here after a successful publish. For a reader m_errors is empty
    // and the loop does nothing.
    connect(m_model, &AppUpdateModel::published, this, [this] {
        for (QLabel *error : std::as_const(m_errors))
            FormRows::showText(error, QString());
    });
    // Called after the connections, so that signals sent from within load() are not lost. The two
    // direct calls fill the widgets whether or not load() has signalled by then.
    m_model->load();
    showState();
    showForm();
}

// The model goes later, with the other children, in the base class destructor, so it still exists
// while the dialog is deleted.
AppUpdateView::~AppUpdateView()
{
    // The dialog lives on its own layer over the window, not under this view.
    delete m_confirm;
}

// Both labels are placeholders until showState fills them: the text starts empty and the dot
// starts muted. The dot is a text glyph, so it can be recoloured through style properties alone.
QWidget *AppUpdateView::buildStatus()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("appUpdateStatus"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(4);
    m_statusDot = roleLabel(QStringLiteral("muted"), QStringLiteral("appUpdateStatusDot"), QStringLiteral("●"));
    m_statusText = roleLabel(QStringLiteral("fieldLabel"), QStringLiteral("appUpdateStatusText"));
    row->addWidget(m_statusDot);
    row->addWidget(m_statusText);
    return box;
}

// A reader gets the registry across the whole width. buildForm is then not called, so m_changelog
// and m_force stay null and m_fields stays empty; showForm and markInvalid both allow for that.
QWidget *AppUpdateView::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("appUpdateContent"));
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(10);
    if (m_model->canManage()) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("appUpdateFormScroll"));
        // The form follows the width of the viewport and scrolls vertically only. Contents that
        // need more than kFormWidth, less a vertical scroll bar when one shows, would be cut off
        // with no way to reach them.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(buildForm());
        scroll->setFixedWidth(kFormWidth);
        columns->addWidget(scroll);
    }
    columns->addWidget(buildRegistry(), 1);
    return content;
}

QWidget *AppUpdateView::buildForm()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("appUpdateForm"));
    card->setProperty("kitRole", QStringLiteral("card"));
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(10, 8, 10, 10);
    lay->setSpacing(8);
    lay->addWidget(
        roleLabel(QStringLiteral("sectionTitle"), QStringLiteral("appUpdateFormTitle"), AppUpdateModel::formTitle()));
    lay->addWidget(buildCodeRow(AppUpdateModel::latestGroup(), Field::LatestVersion, Field::LatestVersionCode, card));
    lay->addWidget(buildCodeRow(AppUpdateModel::minimumGroup(), Field::MinVersion, Field::MinVersionCode, card));
    lay->addWidget(
        FormRows::labelled(AppUpdateModel::caption(Field::StoreUrl), buildFieldBox(Field::StoreUrl, card), card));

    m_changelog = new QPlainTextEdit(card);
    m_changelog->setObjectName(QStringLiteral("appUpdate_updateMessage"));
    m_changelog->setPlaceholderText(AppUpdateModel::placeholder(Field::UpdateMessage));
    // Tab moves on to the next control instead of putting a tab character into the changelog.
    m_changelog->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 16 pixels the box is 4 * 16 + 12 = 76
    // pixels high. Longer text scrolls inside it.
    const int lineHeight = m_changelog->fontMetrics().lineSpacing();
    m_changelog->setFixedHeight(kChangelogLines * lineHeight + 12);
    // Unlike QLineEdit::textEdited, textChanged also fires when showForm calls setPlainText. The
    // text then travels back to the model, and the comparison in showForm keeps the round trip
    // from repeating.
    connect(m_changelog, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setText(Field::UpdateMessage, m_changelog->toPlainText()); });
    lay->addWidget(FormRows::labelled(AppUpdateModel::caption(Field::UpdateMessage), m_changelog, card));
    lay->addWidget(buildForceRow(card));
    lay->addStretch(1);
    return card;
}

// Puts a version and its numeric code side by side under one heading, sharing the width 3 to 2: a
// 280 pixel box less the spacing of 8 leaves 272, about 163 for the version and 109 for the code,
// as far as the minimum sizes allow. The heading takes its object name from the version field.
QWidget *AppUpdateView::buildCodeRow(const QString &group, Field version, Field code, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *heading =
        roleLabel(QStringLiteral("hint"), QStringLiteral("appUpdateGroup_") + fieldName(version), group.toUpper());
    v->addWidget(heading);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(FormRows::labelled(AppUpdateModel::caption(version), buildFieldBox(version, box), box), 3);
    row->addWidget(FormRows::labelled(AppUpdateModel::caption(code), buildFieldBox(code, box), box), 2);
    v->addLayout(row);
    return box;
}

// Makes an edit with its error label below it and enters both in m_fields and m_errors. Those maps
// are how showForm and markInvalid find the widgets, so a field built any other way is not reached
// by them.
QWidget *AppUpdateView::buildFieldBox(Field field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("appUpdate_") + fieldName(field));
    edit->setPlaceholderText(AppUpdateModel::placeholder(field));
    auto *error = FormRows::fieldError(QStringLiteral("appUpdateError_") + fieldName(field), box);
    m_fields.insert(field, edit);
    m_errors.insert(field, error);
    // textEdited reports only what the user types, so the setText in showForm is not sent back to
    // the model. The error goes away at the first change, before the new text is checked again.
    connect(edit, &QLineEdit::textEdited, this, [this, field, error](const QString &text) {
        FormRows::showText(error, QString());
        m_model->setText(field, text);
    });
    // The two code fields are settled only when editing ends, on Return or on loss of focus, so
    // the number is not touched between keystrokes.
    if (field == Field::LatestVersionCode || field == Field::MinVersionCode)
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { m_model->settleCode(field); });
    // Return submits from each single-line box. The changelog has no such connection and keeps
    // Return for new lines.
    connect(edit, &QLineEdit::returnPressed, m_model, &AppUpdateModel::submit);
    v->addWidget(edit);
    v->addWidget(error);
    return box;
}

QWidget *AppUpdateView::buildForceRow(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("appUpdateForceRow"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(8);
    m_force = new ToggleSwitch(box);
    m_force->setObjectName(QStringLiteral("appUpdateForce"));
    m_force->setDanger(true);
    // toggled also fires for the setChecked in showForm. The model then gets back the value it
    // already holds, and the isChecked comparison there ends the exchange.
    connect(m_force, &QAbstractButton::toggled, m_model, &AppUpdateModel::setForceUpdate);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(roleLabel(QStringLiteral("sectionTitle"), QStringLiteral("appUpdateForceCaption"),
                               AppUpdateModel::forceCaption()));
    texts->addWidget(
        roleLabel(QStringLiteral("hint"), QStringLiteral("appUpdateForceNote"), AppUpdateModel::forceNote()));
    row->addWidget(m_force, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    return box;
}

// Built for readers and managers alike. The difference lies in the delegate: without the manage
// right it offers neither the status switch nor the delete button, while viewing the payload stays
// available.
QWidget *AppUpdateView::buildRegistry()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("appUpdateRegistry"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->addWidget(roleLabel(QStringLiteral("sectionTitle"), QStringLiteral("appUpdateRegistryTitle"),
                                 AppUpdateModel::registryTitle()));
    heading->addStretch(1);
    m_total = roleLabel(QStringLiteral("fieldLabel"), QStringLiteral("appUpdateTotal"));
    heading->addWidget(m_total);
    v->addLayout(heading);

    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("appUpdateTable"));
    m_table->setModel(m_model->table());
    // Thirty pixels leave room for the delegate's buttons: it centres within 29, keeping the
    // bottom line free, so a 20 pixel action button starts 4 pixels down and the 18 pixel status
    // button 5.
    m_table->setUniformRowHeight(30);
    m_table->setEmptyMessage(AppUpdateModel::emptyText());
    m_delegate = new ReleaseCellDelegate(m_table, m_model->canManage());
    m_table->setItemDelegate(m_delegate);
    connect(m_delegate, &ReleaseCellDelegate::actionTriggered, this, &AppUpdateView::trigger);
    v->addWidget(m_table, 1);
    return box;
}

QWidget *AppUpdateView::buildFooter()
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    fl->setSpacing(6);
    auto *shield = new QLabel(footer);
    shield->setObjectName(QStringLiteral("appUpdateFooterIcon"));
    shield->setPixmap(Icons::icon(Icons::Name::Shield, Theme::profit()).pixmap(Theme::iconPx, Theme::iconPx));
    fl->addWidget(shield);
    m_footerText = new QLabel(footer);
    m_footerText->setObjectName(QStringLiteral("appUpdateFooterText"));
    fl->addWidget(m_footerText);
    fl->addStretch(1);
    // A button reads a single "&" as a mnemonic mark.
    m_publish = new KitButton(QString(AppUpdateModel::publishLabel()).replace(u'&', QStringLiteral("&&")),
                              KitButton::Variant::Primary, footer);
    m_publish->setObjectName(QStringLiteral("appUpdatePublish"));
    // A reader's button is hidden rather than left out, so m_publish is set in both cases. The
    // button needs its parent by now, because setVisible(true) on a widget without one would open
    // it as a window.
    m_publish->setVisible(m_model->canManage());
    connect(m_publish, &QPushButton::clicked, m_model, &AppUpdateModel::publish);
    fl->addWidget(m_publish);
    return footer;
}

// Refreshes what does not belong to the form. It runs on each changed signal and can be repeated
// freely, as it only copies model state into widgets. Refresh is disabled during a load, so a
// click cannot start a second one.
void AppUpdateView::showState()
{
    const bool loading = m_model->loading();
    m_table->setLoading(loading);
    m_refresh->setSpinning(loading);
    m_refresh->setEnabled(!loading);
    m_total->setText(m_model->totalText());
    m_footerText->setText(m_model->footerText());
    const bool active = m_model->activeRecord().has_value();
    m_statusText->setText(m_model->statusText());
    // Changing a property does not by itself restyle a widget that is already styled, hence the
    // Theme helper. The empty tone removes the green when no record is active.
    Theme::setStyleProperty(m_statusDot, "kitRole", active ? QStringLiteral("message") : QStringLiteral("muted"));
    Theme::setStyleProperty(m_statusDot, "kitTone", active ? QStringLiteral("profit") : QString());
}

// Copies the form into the widgets but writes only those that differ. This matters while the user
// types: setText moves the cursor to the end, so rewriting an unchanged box would throw the cursor
// out of the middle of a word.
void AppUpdateView::showForm()
{
    if (!m_model->canManage())
        return; // a reader has no form
    const ReleaseForm &form = m_model->form();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString text = form.text(it.key());
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    // setPlainText also resets the cursor and the undo history, so it must not run for text that
    // is already there.
    if (m_changelog->toPlainText() != form.updateMessage)
        m_changelog->setPlainText(form.updateMessage);
    if (m_force->isChecked() != form.forceUpdate)
        m_force->setChecked(form.forceUpdate);
    m_publish->setEnabled(m_model->canPublish());
    m_publish->setBusy(m_model->publishing());
}

void AppUpdateView::markInvalid(Field field)
{
    // value() gives null for a field that has no single-line box, such as UpdateMessage, and for
    // all fields when the form was not built. There is then nothing to mark.
    QLineEdit *edit = m_fields.value(field);
    QLabel *error = m_errors.value(field);
    if (!edit || !error)
        return;
    const bool blank = m_model->form().text(field).trimmed().isEmpty();
    FormRows::showText(
        error, blank ? QStringLiteral("This field is required") : QStringLiteral("Enter an http or https address"));
    edit->setFocus();
}

// Receives the delegate's clicks, with the record id instead of a row. Toggling goes straight to
// the model, while deleting first passes through the question in askDelete.
void AppUpdateView::trigger(qint64 releaseId, ReleaseCellDelegate::Action action)
{
    switch (action) {
    case ReleaseCellDelegate::Action::Toggle:
        m_model->toggle(releaseId);
        break;
    case ReleaseCellDelegate::Action::ViewPayload:
        // An invalid address is ignored. The handler is tested too, because calling an empty
        // std::function throws.
        if (const QUrl url = m_model->payloadUrl(releaseId); url.isValid() && m_openUrl)
            m_openUrl(url);
        break;
    case ReleaseCellDelegate::Action::Delete:
        askDelete(releaseId);
        break;
    case ReleaseCellDelegate::Action::None:
        break;
    }
}

// Asks nothing when the user may not delete, when the id is unknown or when the record is busy.
// The removal itself happens in the confirmed handler, which runs m_onConfirm.
void AppUpdateView::askDelete(qint64 releaseId)
{
    if (!m_model->canManage() || !m_model->record(releaseId) || m_model->isBusy(releaseId))
        return;
    // Keeps the id and not a row, since rows can move if the registry is reloaded while the
    // question is open.
    m_onConfirm = [this, releaseId] { m_model->remove(releaseId); };
    // The dialog is shared, and an earlier alert() leaves it in alert-only mode.
    m_confirm->setAlertOnly(false);
    m_confirm->ask(AppUpdateModel::deleteConfirmTitle(), AppUpdateModel::deleteConfirmMessage(),
                   ConfirmDialog::Severity::Danger);
}

void AppUpdateView::alert(const QString &title, const QString &message)
{
    // A failure can arrive while a delete question is open. The alert takes over the same dialog,
    // so the pending removal has to be dropped, or acknowledging the alert could carry it out.
    m_onConfirm = {};
    m_confirm->setAlertOnly(true);
    m_confirm->ask(title, message, ConfirmDialog::Severity::Danger, QStringLiteral("OK"));
}

// Uses the same geometry functions as the delegate's painting and hit testing, so the result
// matches the button on screen. Hovering plays no part: the rectangle of an action button is
// returned even while the pointer is elsewhere and the button is not painted.
QRect AppUpdateView::buttonRect(qint64 releaseId, ReleaseCellDelegate::Action action) const
{
    const KitTableModel *table = m_model->table();
    const int row = table->rowOf(QString::number(releaseId));
    if (row < 0)
        return {};
    if (action == ReleaseCellDelegate::Action::Toggle) {
        const QModelIndex index = table->index(row, AppUpdateModel::StatusColumn);
        return ReleaseCellDelegate::statusRect(m_table->visualRect(index), index.data().toString());
    }
    const QModelIndex index = table->index(row, AppUpdateModel::ActionsColumn);
    for (const auto &[a, rect] : m_delegate->actionRects(m_table->visualRect(index), index)) {
        if (a == action)
            return rect;
    }
    // Reached when the row does not offer the action, for example Delete for a reader, or when the
    // action is None.
    return {};
}
