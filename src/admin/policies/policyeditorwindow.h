#pragma once

// Usage (Client Policies view, Dealer Configuration view's margins mode): new PolicyEditorWindow(host, rest,
// policies, policy, variant, canManage, tab, section), then setOpen(true). It deletes itself once closed.

#include "admin/policies/policypage.h"
#include "app/policies/policyeditormodel.h"
#include "ui/kit/dialogwindow.h"

class KitButton;
class PoliciesModel;
class PolicySegmentsPage;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

/// Creates or edits a trading policy: its name and notes on "Common", its rules by section on "Configuration".
class PolicyEditorWindow : public DialogWindow
{
    Q_OBJECT
public:
    /// `tab`: "config" (Common) or "settings" (Configuration); `section`: the section shown on Configuration.
    PolicyEditorWindow(QWidget *host, RestClient &rest, PoliciesModel &policies, std::optional<PolicyRecord> policy,
                       PolicyVariant variant, bool canManage, const QString &tab, const QString &section,
                       int animationMs = defaultAnimationMs, int savedMs = PolicyEditorModel::savedShownMs,
                       int searchMs = PolicyEditorModel::searchDelayMs);

    PolicyEditorModel *model() const { return m_model; }
    PolicyVariant variant() const { return m_variant; }
    /// The sections of a variant: id and name.
    static QList<KitTab> sections(PolicyVariant variant);
    QString section() const { return m_section; }
    void showSection(const QString &id);
    PolicyPage *page(const QString &sectionId) const;

Q_SIGNALS:
    void tabChosen(const QString &id);
    void sectionChosen(const QString &id);
    /// " Delete Policy" was clicked; the view asks for confirmation.
    void deleteRequested();

private:
    QWidget *buildCommon();
    QWidget *buildActions();
    QWidget *buildConfiguration(QWidget *floatIn);
    PolicyPage *makePage(const QString &id, QWidget *floatIn);
    void connectModel();
    void showTab(const QString &id);
    void refreshHeader();
    void refreshMessage();
    void refreshSectionNames();
    void refill();

    PolicyEditorModel *m_model;
    PoliciesModel &m_policies;
    PolicyVariant m_variant;
    QString m_section;
    QLabel *m_message = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    KitButton *m_activeButton = nullptr;
    QListWidget *m_sectionList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QHash<QString, PolicyPage *> m_pageById;
    PolicySegmentsPage *m_segments = nullptr;
};
