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
    static constexpr int kHeadingHeight = 26 + kLogoPx + 8 + 38 + 22 + 24;

    explicit LoginCard(QWidget *parent = nullptr);

    static QString title() { return QStringLiteral("Quorvex"); }
    static QString subtitle() { return QStringLiteral("Trade • Analyze • Succeed"); }

protected:
    void paintEvent(QPaintEvent *) override;
};
