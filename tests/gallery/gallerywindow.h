#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QVBoxLayout;

/// The kit gallery's window: one page per block of the kit, drawn over a mock workspace.
class GalleryWindow : public QWidget
{
    Q_OBJECT
public:
    /// animationMs: the dialogs' fade and grow time (0 for screenshots).
    explicit GalleryWindow(int animationMs, bool chooser);

    static QStringList pages();
    bool showPage(const QString &page);

private:
    void clearPage();
    QWidget *workspace();

    int m_animationMs;
    QWidget *m_area = nullptr;
    QVBoxLayout *m_areaLayout = nullptr;
    QComboBox *m_chooser = nullptr;
    QList<QPointer<QObject>> m_pageObjects;
};
