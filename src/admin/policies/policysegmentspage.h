#pragma once

#include "admin/policies/policypage.h"

#include <QStringList>

class ChoiceSwitch;
class ToggleSwitch;

/// The "Segments" section: a switch per segment code and, for a segment switched on, how its margins read
/// (multiplier or fixed rupees per lot) and its NRML and MIS margins.
class PolicySegmentsPage : public PolicyPage
{
    Q_OBJECT
public:
    PolicySegmentsPage(PolicyEditorModel &model, PolicyVariant variant, const QStringList &codes,
                       QWidget *parent = nullptr);

    /// Rebuilds the rows for another list of codes (the exchange list arrived).
    void setCodes(const QStringList &codes);
    QStringList codes() const { return m_codes; }
    void refill() override;

private:
    struct Row
    {
        QString code;
        ToggleSwitch *toggle = nullptr;
        QWidget *details = nullptr;
        ChoiceSwitch *type = nullptr;
        QLineEdit *nrml = nullptr;
        QLineEdit *mis = nullptr;
        QLabel *nrmlLabel = nullptr;
        QLabel *misLabel = nullptr;
    };

    QWidget *buildRow(Row &row);
    void refillRow(Row &row);

    PolicyVariant m_variant;
    QStringList m_codes;
    QWidget *m_rowsBox = nullptr;
    QList<Row> m_rows;
};
