/*
 * Encodes bytes with libqrencode and copies the result into the matrix's own storage, so no
 * library memory outlives the call.
 */
#include "app/traderfunds/qrmatrix.h"

#include <qrencode.h>

QrMatrix QrMatrix::encode(const QByteArray &utf8, Level level)
{
    QrMatrix m;
    if (utf8.isEmpty())
        return m;
    QRecLevel ec = QR_ECLEVEL_M;
    switch (level) {
    case Level::L:
        ec = QR_ECLEVEL_L;
        break;
    case Level::M:
        ec = QR_ECLEVEL_M;
        break;
    case Level::Q:
        ec = QR_ECLEVEL_Q;
        break;
    case Level::H:
        ec = QR_ECLEVEL_H;
        break;
    }
    QRcode *code =
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, ec);
    if (!code)
        return m;
    m.m_size = code->width;
    // Stored row by row: module (x, y) sits at y * size + x, the index isDark() computes.
    m.m_dark.resize(size_t(code->width) * size_t(code->width));
    // Only the lowest bit of each libqrencode byte tells dark from light; the higher bits describe
    // the module's role.
    for (size_t i = 0; i < m.m_dark.size(); ++i)
        m.m_dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}
