#pragma once

#include <QWidget>

/// The login screen's footer: three assurances at the left, the version label at the right.
class LoginFooter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    explicit LoginFooter(QWidget *parent = nullptr);

    /// The fixed label at the right ("v2.1.0"; not the build version the update check uses).
    static QString versionLabel() { return QStringLiteral("v") + QStringLiteral("2.1.0"); }
    static QStringList items();

protected:
    void paintEvent(QPaintEvent *) override;
};
