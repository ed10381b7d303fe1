#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

/// One tab of a tab row: the id handed to the view and the label shown.
struct KitTab
{
    QString id;
    QString label;
};

/// A row of flat tabs; the active one is drawn in the accent colour with an underline.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    void setTabs(const QList<KitTab> &tabs);
    QList<KitTab> tabs() const { return m_tabs; }
    void setActiveTab(const QString &id);
    QString activeTab() const { return m_active; }
    /// The button of a tab (object name "tab_{id}"), for tests and tool tips.
    QToolButton *tabButton(const QString &id) const;

Q_SIGNALS:
    /// A tab was clicked; it is already the active tab.
    void tabClicked(const QString &id);

private:
    void refresh();

    QList<KitTab> m_tabs;
    QString m_active;
    QList<QToolButton *> m_buttons;
    QHBoxLayout *m_layout = nullptr;
};
