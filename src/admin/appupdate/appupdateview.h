#pragma once

// The workspace creates it when the "app-update" bottom tab opens and deletes it when the tab closes:
//
//     auto *view = new AppUpdateView(rest, canManage, openUrl, parent); // loads the registry at once

#include "admin/appupdate/releasecelldelegate.h"
#include "app/appupdate/releaseform.h"

#include <QMap>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppUpdateModel;
class ConfirmDialog;
class DataTable;
class KitButton;
class PanelFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RefreshButton;
class RestClient;
class ToggleSwitch;

/// The app update view "App Distribution & Version Control": the form "New Release Payload" that publishes a
/// release record, and the "Deployment Registry" of the broker's records with switching, opening the installer
/// address and deleting. Without APP_UPDATE_MANAGE only the registry shows, to read.
class AppUpdateView : public QWidget
{
    Q_OBJECT
public:
    using Field = ReleaseForm::Field;
    /// Hands an address to the system browser.
    using OpenUrl = std::function<void(const QUrl &url)>;

    /// `animationMs`: the dialogs' fade.
    AppUpdateView(RestClient &rest, bool canManage, OpenUrl openUrl, QWidget *parent = nullptr, int animationMs = 160);
    ~AppUpdateView() override;

    AppUpdateModel *model() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ReleaseCellDelegate *delegate() const { return m_delegate; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    QLineEdit *field(Field field) const { return m_fields.value(field); }

    void trigger(qint64 releaseId, ReleaseCellDelegate::Action action);
    void askDelete(qint64 releaseId);
    /// Where a row's status button or action button is drawn, in the table's viewport; empty when not shown.
    QRect buttonRect(qint64 releaseId, ReleaseCellDelegate::Action action) const;

private:
    QWidget *buildContent();
    QWidget *buildForm();
    QWidget *buildCodeRow(const QString &group, Field version, Field code, QWidget *parent);
    QWidget *buildFieldBox(Field field, QWidget *parent);
    QWidget *buildForceRow(QWidget *parent);
    QWidget *buildRegistry();
    QWidget *buildFooter();
    QWidget *buildStatus();
    void showState();
    void showForm();
    void markInvalid(Field field);
    void alert(const QString &title, const QString &message);

    AppUpdateModel *m_model = nullptr;
    OpenUrl m_openUrl;
    PanelFrame *m_panel = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    RefreshButton *m_refresh = nullptr;
    QMap<Field, QLineEdit *> m_fields;
    QMap<Field, QLabel *> m_errors;
    QPlainTextEdit *m_changelog = nullptr;
    ToggleSwitch *m_force = nullptr;
    DataTable *m_table = nullptr;
    ReleaseCellDelegate *m_delegate = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_footerText = nullptr;
    KitButton *m_publish = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    /// What the open confirmation does when confirmed; empty while it shows an alert.
    std::function<void()> m_onConfirm;
};
