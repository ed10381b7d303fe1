#pragma once

#include "app/traderfunds/qrmatrix.h"

#include <QImage>
#include <QString>
#include <QWidget>

/// A QR code drawn black on white in a fixed square, with whole device pixels per module so that it stays sharp
/// at every display scale.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    /// side: the square's size in device-independent pixels.
    explicit QrCodeView(int side = 80, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QrMatrix &matrix() const { return m_matrix; }
    /// Keeps a white margin of at least one module around the code (on by default).
    void setQuietMargin(bool on);

    /// The code as it is drawn at a device pixel ratio: `side` x dpr pixels, modules of equal whole pixels,
    /// centred on white.
    QImage render(qreal devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
    bool m_quietMargin = true;
    QString m_text;
    QrMatrix m_matrix;
};
