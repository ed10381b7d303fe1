/*
 * Shows whether option selling is allowed and, only if it is, the margin fields for two option
 * segments. The flag itself is not edited here: the page listens to the model's formChanged, so a
 * change made elsewhere in the editor shows or hides the fields at once.
 */
#include "admin/policies/policyoptionpage.h"

#include "app/policies/policyeditormodel.h"
#include "ui/kit/formrows.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

PolicyOptionPage::PolicyOptionPage(PolicyEditorModel &model, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("optionSellingPage"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(title(QStringLiteral("Option Selling Status")));
    m_status = tag(QStringLiteral("optionSellingStatus"));
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    column()->addLayout(statusRow);

    // Both groups share one container, so a single setVisible() hides them together.
    m_margins = new QWidget;
    auto *ml = new QVBoxLayout(m_margins);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(4);
    const QString zero = QStringLiteral("0");
    // The prefix makes the object names: "nseOptionSelling" gives "nseOptionSellingMis" and
    // "nseOptionSellingNrml".
    auto addPair = [&](const QString &heading, QString PolicyRecord::*mis, QString PolicyRecord::*nrml,
                       const QString &prefix) {
        ml->addWidget(title(heading));
        QGridLayout *g = nullptr;
        ml->addWidget(FormRows::page(&g));
        g->setColumnMinimumWidth(0, 150);
        FormRows::addRow(g, QStringLiteral("MIS (₹/lot):"), numberField(mis, prefix + QStringLiteral("Mis"), zero, 2));
        FormRows::addRow(g, QStringLiteral("NRML (₹/lot):"),
                         numberField(nrml, prefix + QStringLiteral("Nrml"), zero, 2));
    };
    addPair(QStringLiteral("NFO-OPT (NSE)"), &PolicyRecord::nseOptionSellingMIS, &PolicyRecord::nseOptionSellingNRML,
            QStringLiteral("nseOptionSelling"));
    addPair(QStringLiteral("MCX-OPT"), &PolicyRecord::mcxOptionSellingMIS, &PolicyRecord::mcxOptionSellingNRML,
            QStringLiteral("mcxOptionSelling"));
    column()->addWidget(m_margins);
    column()->addStretch(1);
    // This also runs on each keystroke in the fields here; the base refill() skips fields that
    // already match, so the cursor stays put.
    connect(&m_model, &PolicyEditorModel::formChanged, this, &PolicyOptionPage::refill);
    refill();
}

void PolicyOptionPage::refill()
{
    PolicyPage::refill();
    const bool on = m_model.form().optionSellingAllowed;
    m_status->setText(on ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED (Configure in Properties)"));
    // An invalid QVariant removes the property, so the tag returns to its normal tone; the
    // unpolish and polish below make the style sheet notice.
    m_status->setProperty("kitTone", on ? QVariant() : QVariant(QStringLiteral("muted")));
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    // Hiding leaves the typed margins in the form.
    m_margins->setVisible(on);
}
