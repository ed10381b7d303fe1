#pragma once

#include <QList>
#include <QWidget>

class EdgeGrip;

/// The frameless main window: screens draw their own title areas; thin grips along the edges resize it.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    /// Replaces what the window shows; the window takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutGrips();

    QWidget *m_content = nullptr;
    QList<EdgeGrip *> m_grips;
};
