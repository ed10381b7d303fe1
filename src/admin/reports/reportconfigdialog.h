#pragma once

#include "app/reports/reportconfig.h"
#include "app/reports/reportsmodel.h"
#include "ui/kit/dialogwindow.h"

#include <QHash>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

/// "Report Configuration": the dealer node, a client's username and the date range of the report about to be
/// generated. It edits the model's configuration directly, so a cancelled dialog keeps its changes for
/// " RE-CONFIGURE" and the refresh icon; "Generate Report" loads the report.
class ReportConfigDialog : public DialogWindow
{
    Q_OBJECT
public:
    static constexpr int width = 420;

    /// `dealers`: the choices after "ALL NODES", from the navigator tree.
    ReportConfigDialog(QWidget *host, ReportsModel &model, const QList<ReportsModel::DealerChoice> &dealers,
                       int animationMs = defaultAnimationMs);

    QComboBox *dealerField() const { return m_dealer; }
    QLineEdit *usernameField() const { return m_username; }
    QDateTimeEdit *fromField() const { return m_from; }
    QDateTimeEdit *toField() const { return m_to; }
    QPushButton *presetButton(ReportDatePreset preset) const { return m_presets.value(int(preset)); }

    /// The value a date-time field shows while it is empty.
    static QDateTime emptyTime();

private:
    QWidget *buildContent(const QList<ReportsModel::DealerChoice> &dealers);
    QWidget *buildDateRange(QWidget *parent);
    QDateTimeEdit *dateTimeField(const QString &objectName, QWidget *parent);
    /// Shows the configuration's values in the fields.
    void sync();

    ReportsModel &m_model;
    QComboBox *m_dealer = nullptr;
    QLineEdit *m_username = nullptr;
    QDateTimeEdit *m_from = nullptr;
    QDateTimeEdit *m_to = nullptr;
    QHash<int, QPushButton *> m_presets;
};
