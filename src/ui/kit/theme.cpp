#include "ui/kit/theme.h"

#include "ui/kit/kitstyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

bool Theme::loadFonts()
{
    bool ok = true;
    for (const char *path :
         {":/fonts/NotoSans-Regular.ttf", ":/fonts/NotoSans-Bold.ttf", ":/fonts/NotoSansMono-Regular.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            ok = false;
    }
    QGuiApplication::setFont(font());
    return ok;
}

QFont Theme::font(int pixelSize, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Theme::monoFont(int pixelSize)
{
    QFont f(QString::fromLatin1(monoFamily));
    f.setPixelSize(pixelSize);
    f.setStyleHint(QFont::Monospace);
    return f;
}

void Theme::apply(QApplication &app)
{
    app.setStyle(new KitStyle);
    loadFonts();

    QPalette pal;
    pal.setColor(QPalette::Window, face());
    pal.setColor(QPalette::WindowText, text());
    pal.setColor(QPalette::Base, surface());
    pal.setColor(QPalette::AlternateBase, surfaceAlt());
    pal.setColor(QPalette::Text, text());
    pal.setColor(QPalette::Button, surface());
    pal.setColor(QPalette::ButtonText, text());
    pal.setColor(QPalette::Highlight, accent());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(0x26, 0x2c, 0x36));
    pal.setColor(QPalette::ToolTipText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, textDisabled());
    pal.setColor(QPalette::Link, accent());
    pal.setColor(QPalette::Mid, border());
    pal.setColor(QPalette::Midlight, borderLight());
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, textDisabled());
    app.setPalette(pal);
    app.setStyleSheet(styleSheet());
}

QString Theme::styleSheet()
{
    QString css = QStringLiteral(R"(
QToolTip { background: #262c36; color: white; border: 0; padding: 3px 6px; font-size: 10px; }
QLabel[kitRole="muted"] { color: @muted; }
QLabel[kitRole="fieldLabel"] { color: @muted; font-size: 10px; font-weight: bold; }
QLabel[kitRole="hint"] { color: @muted; font-size: 10px; }
QLineEdit, QAbstractSpinBox, QComboBox, QDateEdit, QPlainTextEdit, QTextEdit {
  background: white; color: @text; border: 1px solid @border; border-radius: 3px;
  padding: 1px 6px; min-height: 20px; selection-background-color: @accent; font-size: 11px; }
QPlainTextEdit, QTextEdit { padding: 3px 4px; }
QLineEdit:hover, QAbstractSpinBox:hover, QComboBox:hover, QPlainTextEdit:hover, QTextEdit:hover { border-color: #a9b1bd; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: @accent; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { background: @face; color: @disabled; }
QLineEdit[readOnly="true"] { background: @alt; }
QComboBox { padding-right: 18px; }
QComboBox QAbstractItemView { border: 1px solid @border; background: white; selection-background-color: @hover;
  selection-color: @text; outline: 0; }
QPushButton { background: white; color: @text; border: 1px solid @border; border-radius: 3px;
  padding: 0px 12px; min-height: 22px; font-size: 11px; }
QPushButton:hover { background: #f3f5f8; border-color: #a9b1bd; }
QPushButton:pressed { background: #e6e9ee; }
QPushButton:focus { border-color: @accent; }
QPushButton:disabled { color: @disabled; background: #f4f5f7; border-color: #d9dde3; }
QPushButton[kitVariant="primary"] { background: @accent; color: white; border-color: @accent; font-weight: bold; }
QPushButton[kitVariant="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[kitVariant="primary"]:focus { border-color: #0d3a86; }
QPushButton[kitVariant="primary"]:disabled { background: #8fb0e6; border-color: #8fb0e6; color: #eef3fb; }
QPushButton[kitVariant="danger"] { background: @danger; color: white; border-color: @danger; font-weight: bold; }
QPushButton[kitVariant="danger"]:hover { background: @dangerHover; border-color: @dangerHover; }
QPushButton[kitVariant="danger"]:focus { border-color: #7f1111; }
QPushButton[kitVariant="danger"]:disabled { background: #e99a9a; border-color: #e99a9a; color: #fdf0f0; }
QPushButton[kitVariant="flat"] { background: transparent; border-color: transparent; color: @muted; padding: 0px 6px; }
QPushButton[kitVariant="flat"]:hover { background: #e6e9ee; color: @text; }
QPushButton[kitVariant="flat"]:disabled { background: transparent; color: @disabled; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; color: @muted; }
QToolButton:hover { background: #e6e9ee; border-color: #d5dae1; }
QToolButton:pressed { background: #dde1e7; }
QToolButton:checked { background: @accentSoft; border-color: #b9cdf2; }
QCheckBox, QRadioButton { spacing: 6px; color: @text; font-size: 11px; }
QScrollArea { background: transparent; border: 0; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #c3c9d2; border-radius: 3px; min-height: 24px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:horizontal { background: #c3c9d2; border-radius: 3px; min-width: 24px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:hover { background: #a3abb7; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolButton[kitTab="true"] { border: 0; border-bottom: 2px solid transparent; border-radius: 0; padding: 3px 9px 2px 9px;
  color: @muted; font-size: 11px; font-weight: bold; background: transparent; }
QToolButton[kitTab="true"]:hover { color: @text; background: transparent; }
QToolButton[kitTab="true"][active="true"] { color: @accent; border-bottom: 2px solid @accent; }
QToolButton[kitTab="true"]:focus { background: @hover; }
QLineEdit[kitSearch="true"] { padding-left: 2px; min-height: 18px; font-size: 10px; }
QTabBar::tab { background: transparent; border: 0; padding: 4px 10px; color: @muted; font-size: 10px; font-weight: bold; }
QTabBar::tab:selected { color: @accent; border-bottom: 2px solid @accent; }
DialogTitleBar QLabel { color: @text; }
DialogTitleBar[kitLook="filled"] QLabel { color: white; background: transparent; }
DialogTitleBar[kitLook="filled"] QLabel[kitTitlePart="subtitle"] { color: rgba(255,255,255,0.82); }
DialogTitleBar[kitLook="filled"] QToolButton { border: 0; background: transparent; }
DialogTitleBar[kitLook="filled"] QToolButton:hover { background: rgba(255,255,255,0.22); }
)");
    const QList<std::pair<const char *, QColor>> vars = {
        {"@accentHover", accentHover()}, {"@accentSoft", accentSoft()},
        {"@accent", accent()},           {"@dangerHover", dangerHover()},
        {"@danger", danger()},           {"@muted", textMuted()},
        {"@disabled", textDisabled()},   {"@text", text()},
        {"@border", border()},           {"@face", face()},
        {"@alt", surfaceAlt()},          {"@hover", hover()}};
    for (const auto &[name, color] : vars)
        css.replace(QLatin1String(name), color.name());
    return css + choiceSwitchSheet();
}

QString Theme::choiceSwitchSheet()
{
    // Joined buttons of a choice switch: the chosen one filled with its tone's colour.
    QString css = QStringLiteral(R"(
QPushButton[kitJoin="first"] { border-top-right-radius: 0px; border-bottom-right-radius: 0px; }
QPushButton[kitJoin="middle"] { border-radius: 0px; margin-left: -1px; }
QPushButton[kitJoin="last"] { border-top-left-radius: 0px; border-bottom-left-radius: 0px; margin-left: -1px; }
)");
    for (KitTone tone : {KitTone::Default, KitTone::Muted, KitTone::Profit, KitTone::Loss, KitTone::Accent,
                         KitTone::Warning, KitTone::Info}) {
        const QString sel = QStringLiteral("QPushButton[kitChoice=\"%1\"]").arg(toneName(tone));
        const QColor fill = toneColor(tone);
        css += QStringLiteral("%1 { font-weight: bold; font-size: 10px; color: %2; }\n"
                              "%1:checked { background: %3; border-color: %3; color: white; }\n"
                              "%1:checked:hover { background: %4; border-color: %4; }\n")
                   .arg(sel, textMuted().name(), fill.name(), fill.darker(112).name());
    }
    return css;
}

QColor Theme::toneColor(KitTone tone)
{
    switch (tone) {
    case KitTone::Muted:
        return textMuted();
    case KitTone::Profit:
        return profit();
    case KitTone::Loss:
        return loss();
    case KitTone::Accent:
        return accent();
    case KitTone::Warning:
        return warning();
    case KitTone::Info:
        return info();
    case KitTone::Default:
        break;
    }
    return text();
}

QString Theme::toneName(KitTone tone)
{
    switch (tone) {
    case KitTone::Muted:
        return QStringLiteral("muted");
    case KitTone::Profit:
        return QStringLiteral("profit");
    case KitTone::Loss:
        return QStringLiteral("loss");
    case KitTone::Accent:
        return QStringLiteral("accent");
    case KitTone::Warning:
        return QStringLiteral("warning");
    case KitTone::Info:
        return QStringLiteral("info");
    case KitTone::Default:
        break;
    }
    return QStringLiteral("default");
}

void Theme::paintTickBox(QPainter &p, const QRect &rect, Qt::CheckState state, bool enabled)
{
    const int s = 13;
    const QRectF r(rect.center().x() - s / 2.0 + 0.5, rect.center().y() - s / 2.0 + 0.5, s - 1, s - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool filled = state != Qt::Unchecked;
    const QColor on = Theme::profit();
    p.setPen(QPen(!enabled ? Theme::borderLight() : filled ? on : Theme::border(), 1));
    p.setBrush(!enabled ? Theme::surfaceAlt() : filled ? on : Theme::surface());
    p.drawRoundedRect(r, 2, 2);
    if (enabled && state == Qt::Checked) {
        QPainterPath tick;
        tick.moveTo(r.left() + 3, r.center().y() + 0.2);
        tick.lineTo(r.left() + 5.3, r.bottom() - 3.2);
        tick.lineTo(r.right() - 2.8, r.top() + 3.2);
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (enabled && state == Qt::PartiallyChecked) {
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
    }
    p.restore();
}

void Theme::paintSpinner(QPainter &p, const QRectF &rect, int angle, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    const qreal pen = qMax<qreal>(1.5, side / 7.0);
    QRectF r(0, 0, side - pen, side - pen);
    r.moveCenter(rect.center());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = color;
    track.setAlphaF(0.22);
    p.setPen(QPen(track, pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -angle * 16, 100 * 16);
    p.restore();
}
