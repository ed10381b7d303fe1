/*
 * Shows a text as a QR code in a fixed square: setText encodes it once into a matrix, and each
 * paint renders that matrix anew at the screen's pixel ratio. Without a matrix the square stays
 * white.
 */
#include "trading/traderfunds/qrcodeview.h"

#include <QImage>
#include <QPainter>

#include <cmath>

QrCodeView::QrCodeView(int side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
    setObjectName(QStringLiteral("qrCode"));
}

void QrCodeView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_matrix = QrMatrix::encode(text.toUtf8(), QrMatrix::Level::M);
    update();
}

void QrCodeView::setQuietMargin(bool on)
{
    m_quietMargin = on;
    update();
}

QImage QrCodeView::render(qreal devicePixelRatio) const
{
    const int side = qMax(1, int(std::floor(m_side * devicePixelRatio)));
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_matrix.isNull())
        return image;
    const int n = m_matrix.size();
    // The largest whole-pixel module that leaves the margin; what is left over widens the margin.
    const int modules = n + (m_quietMargin ? 2 : 0);
    // For side 200 and n = 29 with the margin on, a module is 200 / 31 = 6 pixels and the offset
    // (200 - 174) / 2 = 13.
    const int module = qMax(1, side / modules);
    const int offset = (side - module * n) / 2;
    QPainter p(&image);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (m_matrix.isDark(x, y))
                p.fillRect(offset + x * module, offset + y * module, module, module, Qt::black);
        }
    }
    return image;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    QImage image = render(dpr);
    // Makes the image cover m_side logical pixels, so it is drawn unscaled and keeps sharp edges.
    image.setDevicePixelRatio(dpr);
    p.fillRect(rect(), Qt::white);
    p.drawImage(QPointF(0, 0), image);
}
