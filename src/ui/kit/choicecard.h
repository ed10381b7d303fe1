#pragma once

#include <QAbstractButton>

class QLabel;

/// A card that is chosen like a radio button: a bold title over a wrapped description, framed in the accent colour
/// while chosen. Cards of one group are made exclusive with QButtonGroup or setAutoExclusive.
class ChoiceCard : public QAbstractButton
{
    Q_OBJECT
public:
    ChoiceCard(const QString &title, const QString &description, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_description;
};
