#pragma once

#include <QWidget>

class NodePicker;
class NodePickerList;
class QLabel;
class QLineEdit;

/// The node picker: a search line with the "{n} Selected" badge over the scrolling tree of tick boxes.
class NodePickerWidget : public QWidget
{
    Q_OBJECT
public:
    NodePickerWidget(NodePicker &picker, const QString &placeholder, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QLabel *badge() const { return m_badge; }
    NodePickerList *list() const { return m_list; }

private:
    void refresh();

    NodePicker &m_picker;
    QLineEdit *m_search = nullptr;
    QLabel *m_badge = nullptr;
    NodePickerList *m_list = nullptr;
};
