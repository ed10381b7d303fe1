/*
 * Shows one card per segment code, with a switch, a choice between multiplier and fixed margin,
 * and two margin fields. Edits go to PolicyEditorModel under the segment's code, and refill reads
 * switch, type and margins back from it. m_rows holds plain pointers to widgets owned by
 * m_rowsBox, so rows and widgets are replaced together in setCodes. The constructor creates that
 * box first and then builds its rows through the same setCodes that serves later lists.
 */
#include "admin/policies/policysegmentspage.h"

#include "app/policies/policyeditormodel.h"
#include "app/policies/policysegments.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/formrows.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Ignores case, so "crypto" and "CRYPTO" both match, but the whole code must be equal: a longer
// code that merely contains the word does not.
bool isCrypto(const QString &code)
{
    return code.compare(QLatin1String("CRYPTO"), Qt::CaseInsensitive) == 0;
}

} // namespace

PolicySegmentsPage::PolicySegmentsPage(PolicyEditorModel &model, PolicyVariant variant, const QStringList &codes,
                                       QWidget *parent)
    : PolicyPage(model, parent)
    , m_variant(variant)
{
    setObjectName(QStringLiteral("segmentsPage"));
    column()->addWidget(note(
        variant == PolicyVariant::Client
            ? QStringLiteral("Orders for unselected segments will be rejected. Configure leverage per segment below.")
            : QStringLiteral("Configure leverage per segment. <b>CRYPTO</b> = Binance pairs (BTC, ETH, SOL…). "
                             "MULTIPLIER = leverage ×; FIXED = ₹ margin per lot."),
        QStringLiteral("segmentsNote")));
    m_rowsBox = new QWidget;
    auto *rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    column()->addWidget(m_rowsBox);
    column()->addStretch(1);
    setCodes(codes);
}

void PolicySegmentsPage::setCodes(const QStringList &codes)
{
    // The same codes in the same order keep their widgets, and with them any text being typed. A
    // different order counts as a new list. The check on m_rows lets the first call through even
    // when it brings an empty list.
    if (codes == m_codes && !m_rows.isEmpty())
        return;
    m_codes = codes;
    // The old rows go before their widgets are cleared, so no Row is left pointing at a removed
    // widget. The new widgets start without values, which the refill at the end supplies.
    m_rows.clear();
    auto *lay = static_cast<QVBoxLayout *>(m_rowsBox->layout());
    clearBox(m_rowsBox);
    m_rows.reserve(codes.size());
    for (const QString &code : codes) {
        m_rows.append(Row{code});
        lay->addWidget(buildRow(m_rows.last()));
    }
    refill();
}

QWidget *PolicySegmentsPage::buildRow(Row &row)
{
    // Handlers capture this copy of the code and not the Row, because rows live in a list that
    // setCodes empties and fills again.
    const QString code = row.code;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("segment_") + code);
    card->setProperty("kitRole", "card");
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(10, 6, 10, 6);
    lay->setSpacing(6);

    auto *head = new QHBoxLayout;
    row.toggle = new ToggleSwitch;
    row.toggle->setObjectName(QStringLiteral("segmentSwitch_") + code);
    head->addWidget(row.toggle);
    auto *name = new QLabel(code);
    name->setProperty("kitRole", "sectionTitle");
    if (m_variant == PolicyVariant::Margins && isCrypto(code))
        name->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::warning().name()));
    head->addWidget(name);
    auto *what = new QLabel(PolicySegments::describe(code));
    what->setProperty("kitRole", "hint");
    head->addWidget(what, 1);
    lay->addLayout(head);

    row.details = new QWidget;
    auto *dl = new QHBoxLayout(row.details);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    row.type = new ChoiceSwitch({{QStringLiteral("MULTIPLIER"), QStringLiteral("MULTIPLIER"), KitTone::Accent},
                                 {QStringLiteral("FIXED"), QStringLiteral("FIXED MARGIN / LOT"), KitTone::Accent}});
    row.type->setObjectName(QStringLiteral("segmentType_") + code);
    dl->addWidget(FormRows::labelled(QString(), row.type, row.details), 3);
    // Makes one margin field and hands back its caption label through the second parameter. The
    // caption starts empty because refillRow words it by margin type. This lambda captures by
    // reference and is used just within buildRow, whereas the handler inside it copies code and
    // intraday.
    auto field = [&](bool intraday, QLabel **label) {
        QLineEdit *f = FormRows::numberField(
            (intraday ? QStringLiteral("segmentMis_") : QStringLiteral("segmentNrml_")) + code, 2, row.details);
        connect(f, &QLineEdit::textEdited, this,
                [this, code, intraday](const QString &text) { m_model.setSegmentMargin(code, intraday, text); });
        QWidget *w = FormRows::labelled(QString(), f, row.details);
        *label = w->findChild<QLabel *>();
        dl->addWidget(w, 2);
        return f;
    };
    row.nrml = field(false, &row.nrmlLabel);
    row.mis = field(true, &row.misLabel);
    lay->addWidget(row.details);

    // toggled also fires when code changes the switch, unlike clicked, so refillRow blocks signals
    // while it sets the state. The refill after storing shows or hides the details at once.
    connect(row.toggle, &QAbstractButton::toggled, this, [this, code](bool on) {
        m_model.setSegmentOn(code, on);
        refill();
    });
    connect(row.type, &ChoiceSwitch::chosen, this, [this, code](const QString &type) {
        m_model.setSegmentType(code, type);
        refill();
    });
    return card;
}

void PolicySegmentsPage::refill()
{
    PolicyPage::refill();
    for (Row &row : m_rows)
        refillRow(row);
}

// Copies one segment from the model into its row. Switching a segment off hides its details but
// does not clear the fields, which go on following the model while hidden.
void PolicySegmentsPage::refillRow(Row &row)
{
    const bool on = m_model.segmentOn(row.code);
    if (row.toggle->isChecked() != on) {
        // Without the blocker, setting the switch would run the toggled handler, which writes to
        // the model and calls refill again from inside this one.
        const QSignalBlocker block(row.toggle);
        row.toggle->setChecked(on);
    }
    row.details->setVisible(on);
    const QString type = m_model.segmentType(row.code);
    row.type->setValue(type);
    // Any type other than "FIXED" gets the multiplier captions and the "1.0" hint, so an unknown
    // or empty type reads as a multiplier.
    const bool fixed = type == QLatin1String("FIXED");
    row.nrmlLabel->setText(fixed ? QStringLiteral("NRML Fixed (₹)") : QStringLiteral("NRML Multiplier"));
    row.misLabel->setText(fixed ? QStringLiteral("MIS Fixed (₹)") : QStringLiteral("MIS Multiplier"));
    const QString hint = fixed ? QStringLiteral("0.00") : QStringLiteral("1.0");
    for (QLineEdit *f : {row.nrml, row.mis}) {
        f->setPlaceholderText(hint);
        // The loop covers both fields, and the comparison with row.mis gives true for the intraday
        // one, selecting which of the two stored margins is read.
        const QString text = m_model.segmentMargin(row.code, f == row.mis);
        // a field being typed in keeps what is typed ("2." reads as 2)
        if (PolicyRecord::readDecimal(f->text()) != PolicyRecord::readDecimal(text))
            f->setText(text);
    }
}
