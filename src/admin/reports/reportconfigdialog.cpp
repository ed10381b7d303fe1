/*
 * Edits the report settings held by ReportsModel: dealer, username and date range. Each control
 * writes straight to the model, and sync copies the configuration back into the controls on every
 * configChanged, so a preset click shows up in the date fields too. Submitting closes the dialog
 * and loads with the configuration as it then stands, with nothing left to collect from the
 * widgets. Because widget signals lead to the model and the model's signal leads back, sync blocks
 * the signals of the controls whose values it sets.
 */
#include "admin/reports/reportconfigdialog.h"

#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the order of the buttons and is walked again in sync. A preset added here gets a button
// and an entry in m_presets, which sync looks up without a null check.
const ReportDatePreset kPresets[] = {ReportDatePreset::Today, ReportDatePreset::Yesterday, ReportDatePreset::Last7Days,
                                     ReportDatePreset::Custom};

// The switch has no default, which lets a compiler warn about an enumerator that is not handled.
// Custom leaves the switch and shares the final return with any value outside the enumeration.
QString presetName(ReportDatePreset preset)
{
    switch (preset) {
    case ReportDatePreset::Today:
        return QStringLiteral("reportPresetToday");
    case ReportDatePreset::Yesterday:
        return QStringLiteral("reportPresetYesterday");
    case ReportDatePreset::Last7Days:
        return QStringLiteral("reportPresetLast7");
    case ReportDatePreset::Custom:
        break;
    }
    return QStringLiteral("reportPresetCustom");
}

} // namespace

ReportConfigDialog::ReportConfigDialog(QWidget *host, ReportsModel &model,
                                       const QList<ReportsModel::DealerChoice> &dealers, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(model)
{
    setObjectName(QStringLiteral("reportConfigDialog"));
    setTitle(QStringLiteral("Report Configuration"));
    const std::optional<ReportType> type = model.config().type;
    setSubtitle(type ? ReportTypeInfo::of(*type).title.toUpper() : QString());
    setOkLabel(QStringLiteral("Generate Report"));
    setShowHelp(false);
    setDialogWidth(width);
    setContent(buildContent(dealers));
    // The controls must exist before this first sync, which shows settings already in the model.
    // The connection is made afterwards and keeps them current from then on.
    sync();
    connect(&model, &ReportsModel::configChanged, this, &ReportConfigDialog::sync);
    connect(this, &DialogWindow::submitted, this, [this] {
        setOpen(false);
        m_model.load(m_model.config());
    });
}

// Stands for "no date", since a QDateTimeEdit cannot be empty. It is also the field's minimum, the
// one value at which Qt shows the special text instead of a date. The price is that midnight on 1
// January 2000 cannot be picked as a real bound.
QDateTime ReportConfigDialog::emptyTime()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

QWidget *ReportConfigDialog::buildContent(const QList<ReportsModel::DealerChoice> &dealers)
{
    QGridLayout *grid = nullptr;
    QWidget *page = FormRows::page(&grid);

    m_dealer = new QComboBox(page);
    m_dealer->setObjectName(QStringLiteral("reportDealer"));
    // The entry for all dealers carries an invalid QVariant, which the handler below turns into no
    // dealer id. It has to stay at index 0, because sync selects that index when no dealer is set.
    m_dealer->addItem(QStringLiteral("ALL NODES"), QVariant());
    for (const ReportsModel::DealerChoice &d : dealers)
        m_dealer->addItem(d.label, d.id);
    FormRows::addRow(grid, QStringLiteral("Dealer Node:"), m_dealer);
    // activated reports choices by the user and not setCurrentIndex, so selecting an entry in sync
    // does not write the dealer back.
    connect(m_dealer, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_dealer->itemData(index);
        m_model.setDealerId(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });

    m_username = new QLineEdit(page);
    m_username->setObjectName(QStringLiteral("reportUsername"));
    m_username->setPlaceholderText(QStringLiteral("Specific Client..."));
    // Shown in capitals, stored as typed.
    QFont caps = m_username->font();
    caps.setCapitalization(QFont::AllUppercase);
    m_username->setFont(caps);
    FormRows::addRow(grid, QStringLiteral("Username:"), m_username);
    connect(m_username, &QLineEdit::textEdited, &m_model, &ReportsModel::setTargetUsername);

    FormRows::addWide(grid, buildDateRange(page));

    auto *note = new QLabel(page);
    note->setObjectName(QStringLiteral("reportNote"));
    note->setProperty("kitRole", QStringLiteral("note"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::RichText);
    note->setText(QStringLiteral("<b>Note:</b> Reports are filtered based on your node hierarchy permissions. "
                                 "Leave 'Username' blank to view all users under the selected node."));
    FormRows::addWide(grid, note);
    return page;
}

QWidget *ReportConfigDialog::buildDateRange(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(6);
    v->addWidget(FormRows::label(QStringLiteral("Select Date Range:"), box));

    auto *presets = new QHBoxLayout;
    presets->setSpacing(4);
    for (ReportDatePreset preset : kPresets) {
        auto *b = new QPushButton(ReportConfig::presetLabel(preset), box);
        b->setObjectName(presetName(preset));
        b->setProperty("kitRole", QStringLiteral("preset"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        presets->addWidget(b, 1);
        m_presets.insert(int(preset), b);
        connect(b, &QPushButton::clicked, this, [this, preset] { m_model.applyPreset(preset); });
    }
    v->addLayout(presets);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    m_from = dateTimeField(QStringLiteral("reportFrom"), box);
    m_to = dateTimeField(QStringLiteral("reportTo"), box);
    int row = 0;
    for (QDateTimeEdit *field : {m_from, m_to}) {
        const bool from = field == m_from;
        fields->addWidget(new QLabel(from ? QStringLiteral("From:") : QStringLiteral("To:"), box), row, 0);
        fields->addWidget(field, row, 1);
        auto *clear = new QToolButton(box);
        clear->setObjectName(field->objectName() + QStringLiteral("Clear"));
        clear->setIcon(Icons::icon(Icons::Name::Close));
        clear->setToolTip(QStringLiteral("Clear"));
        clear->setFixedSize(Theme::controlHeight, Theme::controlHeight);
        fields->addWidget(clear, row++, 2);
        // Shared by the field and its clear button. The placeholder time becomes a null QDateTime,
        // meaning no bound; other values lose their seconds, as the display format has none, so
        // 14:35:20 is stored as 14:35:00. The flag from is captured by value and selects the start
        // or the end.
        auto store = [this, from](const QDateTime &local) {
            const QTime t = local.time();
            const QDateTime value =
                local == emptyTime() ? QDateTime() : QDateTime(local.date(), QTime(t.hour(), t.minute()));
            from ? m_model.setStartLocal(value) : m_model.setEndLocal(value);
        };
        connect(field, &QDateTimeEdit::dateTimeChanged, this, store);
        // Passes a null time directly. It does not equal the placeholder, yet its date and time
        // parts are invalid, so the rebuilt value is invalid as well and the bound is cleared in
        // the model.
        connect(clear, &QToolButton::clicked, this, [store] { store(QDateTime()); });
    }
    fields->setColumnStretch(1, 1);
    v->addLayout(fields);
    return box;
}

QDateTimeEdit *ReportConfigDialog::dateTimeField(const QString &objectName, QWidget *parent)
{
    auto *field = new QDateTimeEdit(parent);
    field->setObjectName(objectName);
    field->setDisplayFormat(QStringLiteral("dd-MM-yyyy  hh:mm"));
    field->setCalendarPopup(true);
    field->setMinimumDateTime(emptyTime());
    field->setSpecialValueText(QStringLiteral("dd-mm-yyyy  --:--"));
    // With tracking off, typed input is reported when editing is finished, not at each key. A
    // half-typed date is therefore not stored, and sync does not rewrite the field in the middle
    // of an entry.
    field->setKeyboardTracking(false);
    return field;
}

// Copies the model's configuration into every control. The signal blockers matter most for the
// dates, where dateTimeChanged also fires on changes made by code and would store the value again.
void ReportConfigDialog::sync()
{
    const ReportConfig &config = m_model.config();
    {
        const QSignalBlocker block(m_dealer);
        // findData gives -1 for a dealer that is not in the list; the combo then shows the first
        // entry, while the id in the model stays as it was.
        const int index = config.dealerId ? m_dealer->findData(*config.dealerId) : 0;
        m_dealer->setCurrentIndex(index < 0 ? 0 : index);
    }
    // Unchanged text is left alone because setText moves the cursor to the end, which would
    // disturb someone typing in the middle of a name.
    if (m_username->text() != config.targetUsername) {
        const QSignalBlocker block(m_username);
        m_username->setText(config.targetUsername);
    }
    for (auto [field, text] : {std::pair{m_from, config.startDate}, std::pair{m_to, config.endDate}}) {
        const QDateTime local = ReportConfig::localTime(text);
        const QSignalBlocker block(field);
        // A bound that is missing or cannot be read as a time shows the placeholder instead of
        // keeping the date displayed before.
        field->setDateTime(local.isValid() ? local : emptyTime());
    }
    // Sets every button from the model's preset, since each is checkable on its own and a click by
    // itself would not switch the others off.
    for (ReportDatePreset preset : kPresets)
        m_presets.value(int(preset))->setChecked(m_model.preset() == preset);
}
