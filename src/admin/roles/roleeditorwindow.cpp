/*
 * Builds the role dialog around a RoleEditorModel, which holds the name, description, ticks,
 * current group and message. Edits in the widgets go straight to the model, and its signals bring
 * back the changes: a new group rebuilds the check boxes, changed ticks update them in place, and
 * a new message restyles the banner. The OK button runs the model's save; the model then reports
 * saving, saved and the request to close. Once closed, the window schedules its own deletion, so a
 * holder needs a guarded pointer such as QPointer.
 */
#include "admin/roles/roleeditorwindow.h"

#include "app/roles/permissiongroups.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

RoleEditorWindow::RoleEditorWindow(QWidget *host, RestClient &rest, std::function<bool(const QString &)> userHolds,
                                   QStringList catalogue, std::optional<RoleRecord> role, const QString &initialTab,
                                   int closeDelayMs, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(
          new RoleEditorModel(rest, std::move(userHolds), std::move(catalogue), std::move(role), closeDelayMs, this))
{
    setObjectName(QStringLiteral("roleEditor"));
    setDialogWidth(580);
    setTitle(m_model->title());
    setSubtitle(QStringLiteral("Dealer Role & Permission Configuration"));
    setShowHelp(false);
    setTabs({{QStringLiteral("config"), QStringLiteral("Common")},
             {QStringLiteral("permissions"), QStringLiteral("Permissions")}});
    setOkLabel(QStringLiteral("SAVE"));

    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("roleMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    lay->addWidget(m_message);
    m_stack = new QStackedWidget(content);
    // The order of the pages fixes the indexes that showTab uses: 0 for the common page and 1 for
    // the permissions.
    m_stack->addWidget(buildConfig());
    m_stack->addWidget(buildPermissions());
    lay->addWidget(m_stack);
    setContent(content);
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    setInitialFocus(m_name);

    // Any id other than "permissions" falls back to the common tab, so an unknown remembered tab
    // does no harm.
    const QString tab = initialTab == QLatin1String("permissions") ? initialTab : QStringLiteral("config");
    setActiveTab(tab);
    // Called directly because tabChanged is not connected yet. Connecting it afterwards also means
    // that tabChosen reports later changes and not the opening tab.
    showTab(tab);

    connect(this, &DialogWindow::tabChanged, this, [this](const QString &id) {
        showTab(id);
        Q_EMIT tabChosen(id);
    });
    connect(this, &DialogWindow::submitted, m_model, &RoleEditorModel::save);
    // The button's label and busy state both follow the model, so they return to normal whenever
    // it reports that saving has ended.
    connect(m_model, &RoleEditorModel::savingChanged, this, [this](bool saving) {
        setOkLabel(saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE"));
        setOkBusy(saving);
    });
    connect(m_model, &RoleEditorModel::messageChanged, this, &RoleEditorWindow::refreshMessage);
    connect(m_model, &RoleEditorModel::tickedChanged, this, &RoleEditorWindow::refreshTicks);
    connect(m_model, &RoleEditorModel::groupChanged, this, &RoleEditorWindow::fillGroup);
    connect(m_model, &RoleEditorModel::saved, this, &RoleEditorWindow::saved);
    connect(m_model, &RoleEditorModel::closeRequested, this, [this] { setOpen(false); });
    // deleteLater waits for the event loop, so the other slots connected to closed() can still use
    // the window.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    // Fills the first group by hand, since the groupChanged connection has only just been made. It
    // needs both pages built, as it writes to the list, title and button.
    fillGroup();
}

void RoleEditorWindow::showTab(const QString &id)
{
    m_stack->setCurrentIndex(id == QLatin1String("permissions") ? 1 : 0);
}

QWidget *RoleEditorWindow::buildConfig()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    g->setColumnMinimumWidth(0, 90);
    m_name = new QLineEdit(m_model->name());
    m_name->setObjectName(QStringLiteral("roleNameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g. DEALER_SENIOR"));
    m_name->setReadOnly(m_model->nameReadOnly());
    // The model may store something other than what was typed, and the field then takes over the
    // model's text. textEdited is not emitted by setText, so this correction does not call the
    // handler again. The cursor is read first because setText moves it to the end.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int cursor = m_name->cursorPosition();
        m_model->setName(t);
        if (m_name->text() != m_model->name()) {
            m_name->setText(m_model->name());
            m_name->setCursorPosition(cursor);
        }
    });
    FormRows::addRow(g, QStringLiteral("Role Name:"), m_name);

    m_description = new QPlainTextEdit(m_model->description());
    m_description->setObjectName(QStringLiteral("roleDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Brief description of this role..."));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(72);
    // Connected after the initial text is set, because textChanged also fires for changes made by
    // code and would write the description back at once.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setDescription(m_description->toPlainText()); });
    FormRows::addRow(g, QStringLiteral("Description:"), m_description);
    // Moves the label to the top of the row just added; next to a 72 pixel field it would
    // otherwise sit at mid-height.
    g->itemAtPosition(g->rowCount() - 1, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // An empty stretching row below the fields takes up the spare height and keeps them at the
    // top.
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *RoleEditorWindow::buildPermissions()
{
    auto *page = new QWidget;
    auto *lay = new QHBoxLayout(page);
    lay->setContentsMargins(0, 4, 0, 0);
    lay->setSpacing(10);

    m_groups = new QListWidget;
    m_groups->setObjectName(QStringLiteral("groupList"));
    m_groups->setFixedWidth(170);
    // Rows are added in the order of PermissionGroups::all(), so a row number serves as a group
    // index without any conversion.
    for (const PermissionGroup &group : PermissionGroups::all())
        m_groups->addItem(group.name);
    // Selected before the connection below, so that showing the model's group does not send it
    // back to the model.
    m_groups->setCurrentRow(m_model->groupIndex());
    connect(m_groups, &QListWidget::currentRowChanged, m_model, &RoleEditorModel::setGroupIndex);
    lay->addWidget(m_groups);

    auto *right = new QWidget;
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(6);
    auto *head = new QHBoxLayout;
    m_groupTitle = new QLabel;
    m_groupTitle->setObjectName(QStringLiteral("groupTitle"));
    m_groupTitle->setFont(Theme::font(Theme::titleFontPx, true));
    head->addWidget(m_groupTitle, 1);
    m_groupButton = new KitButton;
    m_groupButton->setObjectName(QStringLiteral("groupToggle"));
    // The group is read at the moment of the click, so this one connection serves whichever group
    // is showing.
    connect(m_groupButton, &QPushButton::clicked, this, [this] { m_model->toggleGroup(m_model->groupIndex()); });
    head->addWidget(m_groupButton);
    rl->addLayout(head);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_codesBox = new QWidget;
    m_codes = new QGridLayout(m_codesBox);
    m_codes->setContentsMargins(2, 4, 2, 4);
    m_codes->setHorizontalSpacing(14);
    m_codes->setVerticalSpacing(8);
    scroll->setWidget(m_codesBox);
    scroll->setMinimumHeight(230);
    rl->addWidget(scroll, 1);
    lay->addWidget(right, 1);
    return page;
}

// Rebuilds the right-hand side for the model's current group. The list of boxes is cleared first,
// because the widgets it points to are deleted a few lines further down.
void RoleEditorWindow::fillGroup()
{
    m_boxes.clear();
    // Deleting a layout item leaves its widget alive, so the widgets need the separate deletion
    // that follows. It covers the hint label as well, which is not in m_boxes.
    while (QLayoutItem *item = m_codes->takeAt(0))
        delete item;
    qDeleteAll(m_codesBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    const int index = m_model->groupIndex();
    // Covers a group change that did not start in the list. Selecting the row then passes the
    // model an index it already has.
    if (m_groups->currentRow() != index)
        m_groups->setCurrentRow(index);
    m_groupTitle->setText(PermissionGroups::all().at(index).name);
    const QStringList codes = m_model->groupCodes(index);
    int i = 0;
    for (const QString &code : codes) {
        auto *box = new QCheckBox(PermissionGroups::shortLabel(code), m_codesBox);
        // refreshTicks gets the code back from this name by dropping the five characters of
        // "perm_", so the two must change together.
        box->setObjectName(QStringLiteral("perm_") + code);
        box->setToolTip(code);
        // Set before toggled is connected, so that filling the page does not count as an edit.
        box->setChecked(m_model->isTicked(code));
        connect(box, &QCheckBox::toggled, this, [this, code](bool on) { m_model->setTicked(code, on); });
        // Fills two columns row by row: the fifth code has i = 4 and lands in row 2, column 0.
        m_codes->addWidget(box, i / 2, i % 2);
        m_boxes.append(box);
        ++i;
    }
    if (codes.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No permissions in this group"), m_codesBox);
        none->setProperty("kitRole", "hint");
        m_codes->addWidget(none, 0, 0, 1, 2);
    }
    m_codes->setRowStretch(m_codes->rowCount(), 1);
    m_codes->setColumnStretch(0, 1);
    m_codes->setColumnStretch(1, 1);
    refreshTicks();
}

// Brings the visible boxes, the group button and the tooltips in line with the model. It also runs
// when ticks change without a click on a box, as with the group button.
void RoleEditorWindow::refreshTicks()
{
    for (QCheckBox *box : std::as_const(m_boxes)) {
        const QString code = box->objectName().mid(5);
        if (box->isChecked() != m_model->isTicked(code)) {
            // Without the blocker, setChecked would emit toggled and call setTicked from inside
            // the model's own change signal.
            const QSignalBlocker block(box);
            box->setChecked(m_model->isTicked(code));
        }
    }
    const int index = m_model->groupIndex();
    m_groupButton->setText(m_model->groupButtonText(index));
    m_groupButton->setEnabled(!m_model->groupCodes(index).isEmpty());
    // Covers all the groups, not just the open one, so each tooltip has a current count such as "3
    // of 5 selected".
    for (int g = 0; g < m_groups->count(); ++g) {
        const QStringList codes = m_model->groupCodes(g);
        int ticked = 0;
        for (const QString &c : codes)
            ticked += m_model->isTicked(c) ? 1 : 0;
        m_groups->item(g)->setToolTip(QStringLiteral("%1 of %2 selected").arg(ticked).arg(codes.size()));
    }
}

void RoleEditorWindow::refreshMessage()
{
    const QString text = m_model->message();
    const bool error = m_model->messageIsError();
    m_message->setText(text);
    m_message->setProperty("kitRole", QStringLiteral("banner"));
    m_message->setProperty("kitTone", Theme::toneName(error ? KitTone::Loss : KitTone::Profit));
    // Style sheet rules that depend on a property are not applied again when it changes; unpolish
    // and polish force the new tone to show.
    m_message->style()->unpolish(m_message);
    m_message->style()->polish(m_message);
    m_message->setVisible(!text.isEmpty());
}
