#pragma once

#include "ui/kit/icons.h"

#include <QPushButton>

class QTimer;

/// A push button in one of the kit's styles, with a busy state that shows a spinning mark before the label.
class KitButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Variant { Default, Primary, Danger, Flat };

    explicit KitButton(const QString &text = QString(), Variant variant = Variant::Default, QWidget *parent = nullptr);

    void setVariant(Variant variant);
    Variant variant() const { return m_variant; }

    /// Leading icon drawn from the kit's icons in the colour that suits the style.
    void setIconName(Icons::Name name);

    /// Shows the spinning mark; it does not change whether the button is enabled.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor foreground() const;

    Variant m_variant = Variant::Default;
    bool m_busy = false;
    int m_angle = 0;
    QTimer *m_spin = nullptr;
};
