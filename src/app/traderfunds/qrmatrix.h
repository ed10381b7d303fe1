#pragma once

#include <QByteArray>

#include <vector>

/// The modules of a QR code for a text (libqrencode, byte mode, case kept).
class QrMatrix
{
public:
    enum class Level { L, M, Q, H };

    /// The code of the UTF-8 text at that error-correction level; a null matrix when it cannot be encoded.
    static QrMatrix encode(const QByteArray &utf8, Level level = Level::M);

    bool isNull() const { return m_size == 0; }
    /// Modules per side (21 for version 1, 4 more per version).
    int size() const { return m_size; }
    int version() const { return m_size ? (m_size - 17) / 4 : 0; }
    bool isDark(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_size && y < m_size && m_dark[size_t(y) * size_t(m_size) + size_t(x)];
    }

private:
    int m_size = 0;
    std::vector<bool> m_dark;
};
