#pragma once

#include "ui/kit/icons.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/tabstrip.h"

#include <optional>

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class KitButton;
class PanelHeading;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class SearchField;

/// The frame of every workspace view: a title row (title, sub-title, the view's actions, maximize toggle), an
/// optional row of tabs and search, the scrolling content and a fixed footer. Maximized, the frame floats over the
/// whole window on a dimmed, blurred layer.
class PanelFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maximizedMaxWidth = 1600;

    explicit PanelFrame(QWidget *parent = nullptr);
    ~PanelFrame() override;

    void setTitle(const QString &title);
    QString title() const;
    /// Muted, upper case, cut with an ellipsis when the row is too narrow.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;

    /// A widget of the view placed in the title row, left of the maximize toggle (the frame takes ownership).
    void addAction(QWidget *action);
    /// Convenience: a small button in the title row.
    KitButton *addActionButton(const QString &text, std::optional<Icons::Name> icon = std::nullopt);

    /// Shows the maximize toggle ("Maximize" / "Restore").
    void setMaximizable(bool maximizable);
    bool isMaximizable() const;
    void setMaximized(bool maximized);
    bool isMaximized() const { return m_maximized; }

    void setTabs(const QList<KitTab> &tabs);
    void setActiveTab(const QString &id);
    QString activeTab() const;

    void setShowSearch(bool show);
    void setSearchPlaceholder(const QString &placeholder);
    void setSearchText(const QString &text);
    QString searchText() const;

    /// The view's content. A scroll area (a table, a list) is placed as it is; anything else scrolls in one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    /// A footer that stays at the bottom; nullptr removes it.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return m_footer; }

    QToolButton *maximizeButton() const { return m_maxButton; }
    SearchField *searchField() const { return m_search; }
    TabStrip *tabStrip() const { return m_tabs; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    /// The framed box; while maximized it lives on the window's layer.
    QWidget *body() const { return m_body; }

Q_SIGNALS:
    /// The maximize toggle was clicked, or setMaximized changed the state.
    void maximizedChanged(bool maximized);
    void tabChanged(const QString &id);
    void searchChanged(const QString &text);

private:
    void updateSecondRow();
    void placeMaximized();

    QVBoxLayout *m_outer = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    PanelHeading *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QToolButton *m_maxButton = nullptr;
    QWidget *m_secondRow = nullptr;
    TabStrip *m_tabs = nullptr;
    SearchField *m_search = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_contentWrap = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerHolder = nullptr;
    QPointer<OverlayLayer> m_layer;
    bool m_maximized = false;
    bool m_showSearch = false;
};
