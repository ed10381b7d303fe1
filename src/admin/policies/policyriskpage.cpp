/*
 * Builds three cards, for hold time, maintenance margin and deduction type, and keeps them in step
 * with the form held by PolicyEditorModel. A click on a preset or choice card writes text into the
 * form through a PolicyRecord member pointer, then refill reads the form back and works out the
 * tags and lit buttons from it. The same refill runs on the model's formChanged, so changes made
 * elsewhere arrive by the same path. The build methods create the widgets that refill
 * dereferences, so they have to run first.
 */
#include "admin/policies/policyriskpage.h"

#include "app/policies/policyeditormodel.h"
#include "app/policies/policytext.h"
#include "ui/kit/choicecard.h"
#include "ui/kit/formrows.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PolicyRiskPage::PolicyRiskPage(PolicyEditorModel &model, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("riskControlsPage"));
    column()->addWidget(buildHoldTime());
    column()->addWidget(buildMaintenance());
    column()->addWidget(buildDeduction());
    column()->addStretch(1);
    connect(&m_model, &PolicyEditorModel::formChanged, this, &PolicyRiskPage::refill);
    // Runs last because refill uses the tags, preset lists and choice cards without null checks.
    // The virtual call made from this constructor resolves to this class's refill, not to that of
    // a later subclass.
    refill();
}

// Wraps a body in a card with heading and hint at the left and the tag at the top right. Adding
// the card's layouts makes the tag and body its children, so they are destroyed with it, and the
// tag pointers kept in members stay valid just as long as the card lives.
QWidget *PolicyRiskPage::block(const QString &heading, const QString &line, QLabel *tag, QWidget *body)
{
    auto *card = new QFrame;
    card->setProperty("kitRole", "card");
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(10, 8, 10, 10);
    lay->setSpacing(6);
    auto *head = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title(heading));
    auto *sub = new QLabel(line);
    sub->setProperty("kitRole", "hint");
    texts->addWidget(sub);
    head->addLayout(texts, 1);
    head->addWidget(tag, 0, Qt::AlignTop);
    lay->addLayout(head);
    lay->addWidget(body);
    return card;
}

QWidget *PolicyRiskPage::buildHoldTime()
{
    auto *body = new QWidget;
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    auto *presets = new QHBoxLayout;
    presets->setSpacing(4);
    const QList<QPair<QString, int>> choices{{QStringLiteral("Off"), 0},
                                             {QStringLiteral("30s"), 30},
                                             {QStringLiteral("1m"), 60},
                                             {QStringLiteral("5m"), 300},
                                             {QStringLiteral("15m"), 900}};
    // The seconds are captured by value because the handler outlives this loop. They also go into
    // m_holdPresets beside the button, so refill can compare numbers instead of captions: "1m" is
    // stored as "60" and matched as 60.
    for (const auto &[label, seconds] : choices) {
        QPushButton *b = presetButton(label, QStringLiteral("holdPreset_%1").arg(seconds));
        connect(b, &QPushButton::clicked, this, [this, seconds] {
            m_model.setText(&PolicyRecord::minHoldTimeSeconds, QString::number(seconds));
            refill(); // a click on the lit preset changes nothing but must leave it lit
        });
        presets->addWidget(b);
        m_holdPresets.append({b, seconds});
    }
    QLineEdit *custom = numberField(&PolicyRecord::minHoldTimeSeconds, QStringLiteral("holdTimeField"),
                                    QStringLiteral("Custom seconds..."), 0, 0, 86400);
    FormRows::setUnit(custom, QStringLiteral("sec"));
    custom->setFixedWidth(150);
    presets->addSpacing(8);
    presets->addWidget(custom);
    presets->addStretch(1);
    lay->addLayout(presets);
    lay->addWidget(flagBox(QStringLiteral("Apply hold time to loss positions"), &PolicyRecord::holdTimeApplyToLoss,
                           QStringLiteral("holdTimeApplyToLossBox")));
    m_holdTag = tag(QStringLiteral("holdTimeTag"));
    return block(QStringLiteral("Anti-Scalping Hold Time"), QStringLiteral("Min time before closing a position"),
                 m_holdTag, body);
}

QWidget *PolicyRiskPage::buildMaintenance()
{
    auto *body = new QWidget;
    auto *presets = new QHBoxLayout(body);
    presets->setContentsMargins(0, 0, 0, 0);
    presets->setSpacing(4);
    // The second item of each pair is the text written to the form, not a caption. Off writes an
    // empty text rather than "0", which is why its object name needs the separate suffix "off" and
    // why refill treats it as a case of its own.
    const QList<QPair<QString, QString>> choices{{QStringLiteral("Off"), QString()},
                                                 {QStringLiteral("5%"), QStringLiteral("5")},
                                                 {QStringLiteral("10%"), QStringLiteral("10")},
                                                 {QStringLiteral("25%"), QStringLiteral("25")}};
    for (const auto &[label, value] : choices) {
        QPushButton *b =
            presetButton(label, QStringLiteral("marginPreset_%1").arg(value.isEmpty() ? QStringLiteral("off") : value));
        connect(b, &QPushButton::clicked, this, [this, value] {
            m_model.setText(&PolicyRecord::maintenanceMarginPercent, value);
            refill();
        });
        presets->addWidget(b);
        m_marginPresets.append({b, value});
    }
    QLineEdit *custom = numberField(&PolicyRecord::maintenanceMarginPercent, QStringLiteral("maintenanceMarginField"),
                                    QStringLiteral("0 = disabled"), 1, 0, 100);
    FormRows::setUnit(custom, QStringLiteral("%"));
    custom->setFixedWidth(150);
    presets->addSpacing(8);
    presets->addWidget(custom);
    presets->addStretch(1);
    m_marginTag = tag(QStringLiteral("maintenanceMarginTag"));
    return block(QStringLiteral("Maintenance Margin (Liquidation)"),
                 QStringLiteral("Liquidate when equity ≤ usedMargin × (MM% / 100)"), m_marginTag, body);
}

QWidget *PolicyRiskPage::buildDeduction()
{
    auto *body = new QWidget;
    auto *cards = new QHBoxLayout(body);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    m_equity = new ChoiceCard(
        QStringLiteral("Equity Based"),
        QStringLiteral("Deduct from Wallet first, then Credit if wallet is empty. Best for credit/limit systems."));
    m_equity->setObjectName(QStringLiteral("equityBasedCard"));
    m_balance =
        new ChoiceCard(QStringLiteral("Balance Based"),
                       QStringLiteral("Deduct ONLY from Wallet (can go negative). Credit balance remains untouched."));
    m_balance->setObjectName(QStringLiteral("balanceBasedCard"));
    // One handler serves both cards and picks the stored text by comparing the captured pointer
    // with m_equity. The refill afterwards sets both checked states from the form, so one card is
    // lit even when the click chose the value already stored.
    for (ChoiceCard *card : {m_equity, m_balance}) {
        cards->addWidget(card, 1);
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            m_model.setText(&PolicyRecord::deductionType,
                            card == m_equity ? QStringLiteral("EQUITY_BASED") : QStringLiteral("BALANCE_BASED"));
            refill();
        });
    }
    m_deductionTag = tag(QStringLiteral("deductionTag"));
    return block(QStringLiteral("Balance Deduction Type"),
                 QStringLiteral("How/where losses and brokerage are deducted"), m_deductionTag, body);
}

// Brings the whole page in line with the form; the base class goes first, then the tags, presets
// and choice cards. It writes to widgets and not to the model, and setChecked does not emit
// clicked, so the preset and card handlers are not started again from here.
void PolicyRiskPage::refill()
{
    PolicyPage::refill();
    const PolicyRecord &form = m_model.form();
    m_holdTag->setText(PolicyText::holdTimeTag(form.minHoldTimeSeconds));
    // Text that gives no integer counts as 0 and lights Off. A custom value such as 45 equals none
    // of the presets, so all of them go dark, while 300 typed by hand lights "5m".
    const qint64 hold = PolicyRecord::readInteger(form.minHoldTimeSeconds).value_or(0);
    for (const auto &[button, seconds] : std::as_const(m_holdPresets))
        button->setChecked(hold == seconds);
    const std::optional<double> margin = PolicyRecord::readDecimal(form.maintenanceMarginPercent);
    m_marginTag->setText(PolicyRecord::numberText(margin.value_or(0)) + QLatin1Char('%'));
    for (const auto &[button, value] : std::as_const(m_marginPresets)) {
        const std::optional<double> preset = PolicyRecord::readDecimal(value);
        // Compared as numbers, so a stored 10 lights "10%" however it was written, and a missing
        // margin never equals a preset that has a number. A preset without a number is Off, lit
        // both when the margin is missing and when it is 0.
        button->setChecked(preset ? margin == preset : (!margin || *margin == 0));
    }
    // Any text other than exactly "BALANCE_BASED", including an empty one, is shown as equity
    // based. The two cards get opposite values, so one and only one is checked.
    const bool balance = form.deductionType == QLatin1String("BALANCE_BASED");
    m_deductionTag->setText(balance ? QStringLiteral("BALANCE BASED") : QStringLiteral("EQUITY BASED"));
    m_equity->setChecked(!balance);
    m_balance->setChecked(balance);
}
