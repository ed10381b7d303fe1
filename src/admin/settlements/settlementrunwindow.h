#pragma once

#include "app/navigator/navigatornode.h"
#include "app/settlements/settlementrunmodel.h"
#include "ui/kit/dialogwindow.h"

class ChoiceSwitch;
class DataTable;
class DownloadCard;
class KitButton;
class KitTableModel;
class NodePickerWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class StepStrip;

/// The settlement run: clients chosen through the node picker, the protocol type and period, the preview, the run
/// with its step strip, then the results with the report CSV.
class SettlementRunWindow : public DialogWindow
{
    Q_OBJECT
public:
    SettlementRunWindow(QWidget *host, RestClient &rest, const QList<NavigatorNode> &tree, QString downloadsDir,
                        int animationMs = defaultAnimationMs,
                        SettlementRunModel::Timing timing = SettlementRunModel::defaultTiming);

    SettlementRunModel *model() const { return m_model; }
    NodePickerWidget *picker() const { return m_picker; }
    KitButton *primaryButton() const { return m_primary; }
    KitButton *secondaryButton() const { return m_secondary; }
    KitTableModel *previewRows() const { return m_previewRows; }
    KitTableModel *resultRows() const { return m_resultRows; }

Q_SIGNALS:
    /// The user left the results of a run: the list reloads.
    void finished();

private:
    QWidget *buildConfiguration();
    QWidget *buildPeriod();
    QWidget *buildFooter();
    void showResults();
    void exportReport();
    void refresh();

    SettlementRunModel *m_model;
    QString m_downloadsDir;
    NodePickerWidget *m_picker = nullptr;
    ChoiceSwitch *m_type = nullptr;
    QCheckBox *m_fromBeginning = nullptr;
    QCheckBox *m_tilNow = nullptr;
    QLineEdit *m_fromDate = nullptr;
    QLineEdit *m_toDate = nullptr;
    StepStrip *m_steps = nullptr;
    QLabel *m_error = nullptr;
    DataTable *m_preview = nullptr;
    KitTableModel *m_previewRows = nullptr;
    KitTableModel *m_resultRows = nullptr;
    KitButton *m_primary = nullptr;
    KitButton *m_secondary = nullptr;
    DownloadCard *m_download = nullptr;
};
