#pragma once

#include <QWidget>

/// A thin rule with a word in its middle ("or").
class OrDivider : public QWidget
{
    Q_OBJECT
public:
    explicit OrDivider(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {200, 18}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
};
