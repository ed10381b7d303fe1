#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class EdgeGrip;

/// The frameless main window: screens draw their own title areas; thin grips along the edges resize it.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    /// Asked when the window is about to close; returning true keeps it open for now (the guard closes it
    /// again later).
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

    /// Replaces what the window shows; the window takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    /// A close went through (the guard, if any, let it).
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layoutGrips();

    QWidget *m_content = nullptr;
    QList<EdgeGrip *> m_grips;
    std::function<bool()> m_closeGuard;
};
