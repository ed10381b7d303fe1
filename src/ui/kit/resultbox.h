#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

/// The red error or green success box under the fields of the order windows; hidden while its text is empty.
/// An error box can shake sideways to draw the eye to a new failure.
class ResultBox : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Error, Success };

    explicit ResultBox(Kind kind, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    /// A short decaying sideways shake.
    void shake();
    bool isShaking() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setOffset(int dx);

    Kind m_kind;
    QLabel *m_label = nullptr;
    QVariantAnimation *m_shake = nullptr;
    int m_offset = 0;
};
