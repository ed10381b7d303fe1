#pragma once

#include <QWidget>

/// The login card's face: a rounded translucent panel headed by the large mark, "Quorvex" and the motto line.
/// The form sits in its layout below the heading.
class LoginCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 430;
    static constexpr int kLogoPx = 84;
    /// Space taken by the heading above the form.
    static constexpr int kHeadingHeight = 18 + kLogoPx + 4 + 36 + 22 + 12;
    /// On short windows the mark stands smaller, beside the title and motto.
    static constexpr int kCompactLogoPx = 56;
    static constexpr int kCompactHeadingHeight = 18 + kCompactLogoPx + 18;

    explicit LoginCard(QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    int headingHeight() const { return m_compact ? kCompactHeadingHeight : kHeadingHeight; }

    static QString title() { return QStringLiteral("Quorvex"); }
    static QString subtitle() { return QStringLiteral("Trade • Analyze • Succeed"); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_compact = false;
};
