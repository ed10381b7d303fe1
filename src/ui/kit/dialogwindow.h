#pragma once

#include "ui/kit/overlaylayer.h"
#include "ui/kit/tabstrip.h"

#include <QPointer>
#include <QWidget>

class DialogTitleBar;
class KitButton;
class QLabel;
class QVBoxLayout;

/// A movable modal dialog drawn inside the main window over a dimmed layer, with a title bar, an optional
/// upper-case sub-title and tabs, one form of content, and an OK / Cancel / Help footer or the view's own footer.
///
/// The view opens and closes it with setOpen(); it reacts to submitted() (Enter in a field or OK) and to
/// closeRequested() (the close mark, Escape, and Cancel unless setCancelClosesDialog(false)). By default a close request also
/// closes the dialog; setCloseOnRequest(false) leaves that to the view. It opens centred; while open, a change of
/// its content's height moves only its bottom edge.
class DialogWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultAnimationMs = 160;

    /// host: the widget that opens the dialog (the view); the dialog covers its window and is deleted when the host
    /// is destroyed. animationMs: fade and grow duration (0: none).
    explicit DialogWindow(QWidget *host, int animationMs = defaultAnimationMs);
    ~DialogWindow() override;

    // Settings
    void setTitle(const QString &title);
    QString title() const;
    /// Shown upper case under the title bar; empty hides the line.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitleText; }
    void setTabs(const QList<KitTab> &tabs);
    void setActiveTab(const QString &id);
    QString activeTab() const;
    void setOkLabel(const QString &label);
    void setCancelLabel(const QString &label);
    void setOkDisabled(bool disabled);
    bool isOkDisabled() const { return m_okDisabled; }
    /// While busy the OK button is disabled and shows a spinning mark before its label.
    void setOkBusy(bool busy);
    bool isOkBusy() const { return m_okBusy; }
    void setShowOk(bool show);
    void setShowCancel(bool show);
    void setShowHelp(bool show);
    /// 450 by default; views also use 360, 380, 400, 420, 460, 580, 680 and 900.
    void setDialogWidth(int px);
    int dialogWidth() const { return m_width; }
    /// Replaces the content; the dialog takes ownership. The old content is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    /// Replaces the three buttons with the view's own footer (nullptr brings the buttons back).
    void setFooter(QWidget *footer);
    void setCloseOnRequest(bool close) { m_closeOnRequest = close; }
    /// Whether Cancel, after cancelClicked(), also acts as the close mark (true by default). Views with their own
    /// Cancel action turn it off.
    void setCancelClosesDialog(bool closes) { m_cancelCloses = closes; }
    /// The widget focused when the dialog opens (default: the first field of the content, else OK).
    void setInitialFocus(QWidget *w) { m_initialFocus = w; }

    KitButton *okButton() const { return m_ok; }
    KitButton *cancelButton() const { return m_cancel; }
    KitButton *helpButton() const { return m_help; }
    OverlayLayer *layer() const { return m_layer; }

    bool isOpen() const { return m_open; }
    /// True once the opening animation has finished and until closing starts.
    bool isSettled() const { return m_open && isVisible(); }

public Q_SLOTS:
    void setOpen(bool open);
    /// Submits the form: emits submitted() unless OK is disabled or busy. Returns whether it did.
    bool submit();
    /// What the close mark does: emits closeRequested() and, by default, closes.
    void requestClose();

Q_SIGNALS:
    void submitted();
    /// The Cancel button was clicked.
    void cancelClicked();
    void helpClicked();
    void closeRequested();
    void tabChanged(const QString &id);
    void opened();
    void closed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateOk();
    void updateFooter();
    void fitHeight();
    void place();
    void keepTop();
    void focusFirst();
    QList<QWidget *> focusChain() const;

    QPointer<OverlayLayer> m_layer;
    int m_animationMs;
    DialogTitleBar *m_titleBar = nullptr;
    QLabel *m_subtitle = nullptr;
    QString m_subtitleText;
    TabStrip *m_tabs = nullptr;
    QWidget *m_tabRow = nullptr;
    QWidget *m_contentHolder = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_buttonRow = nullptr;
    QWidget *m_footerHolder = nullptr;
    QVBoxLayout *m_footerLayout = nullptr;
    QWidget *m_customFooter = nullptr;
    KitButton *m_ok = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_help = nullptr;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_focusBefore;
    int m_width = 450;
    bool m_open = false;
    bool m_okDisabled = false;
    bool m_okBusy = false;
    bool m_showOk = true;
    bool m_showCancel = true;
    bool m_showHelp = true;
    bool m_closeOnRequest = true;
    bool m_cancelCloses = true;
    bool m_moved = false;
    QPoint m_dragOrigin;
};
