#include "workspace/workspacestyle.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

QString WorkspaceStyle::styleSheet()
{
    QString css = QStringLiteral(R"(
QWidget#workspaceHeader { background: @header; border-bottom: 1px solid @rule; }
QWidget#workspaceTabStrip { background: @strip; border-bottom: 1px solid @rule; }
QWidget#workspaceMiddle, QWidget#bottomPanel { background: @gutter; }
QPushButton[chrome="group"] { background: transparent; color: @soft; border: 1px solid transparent; border-radius: 3px;
  padding: 0px 11px; min-height: 24px; font-size: 12px; font-weight: 600; }
QPushButton[chrome="group"]:hover { background: @raised; color: @text; }
QPushButton[chrome="group"]:focus { border-color: @accentText; }
QPushButton[chrome="group"][highlighted="true"] { background: @accent; color: white; }
QPushButton[chrome="item"] { background: transparent; color: @itemText; border: 0; border-bottom: 2px solid transparent;
  border-radius: 0; padding: 0px 10px; min-height: 31px; font-size: 11px; font-weight: 600; }
QPushButton[chrome="item"]:hover { color: @text; background: @raised; }
QPushButton[chrome="item"]:focus { color: @text; background: @raised; }
QPushButton[chrome="item"][highlighted="true"] { color: white; border-bottom: 2px solid @accent; background: @raised; }
QPushButton[chrome="action"] { background: transparent; color: @text; border: 1px solid @rule; border-radius: 3px;
  padding: 0px 10px; min-height: 22px; font-size: 10px; font-weight: bold; }
QPushButton[chrome="action"]:hover { background: @raised; border-color: @actionHoverBorder; }
QPushButton[chrome="action"]:focus { border-color: @accentText; }
QPushButton[chrome="action"][tone="primary"] { background: @accent; border-color: @accent; color: white; }
QPushButton[chrome="action"][tone="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[chrome="action"][tone="primary"]:focus { border-color: @accentText; }
QPushButton[chrome="action"][tone="deposit"] { color: @green; border-color: @depositBorder; }
QPushButton[chrome="action"][tone="deposit"]:hover { background: @depositHover; border-color: @green; }
QPushButton[chrome="action"][tone="withdraw"] { color: @amber; border-color: @withdrawBorder; }
QPushButton[chrome="action"][tone="withdraw"]:hover { background: @withdrawHover; border-color: @amber; }
QPushButton[chrome="window"] { background: transparent; color: @soft; border: 1px solid transparent; border-radius: 3px;
  padding: 0px 9px; min-height: 24px; font-size: 10px; font-weight: bold; }
QPushButton[chrome="window"]:hover { background: @raised; color: @text; }
QPushButton[chrome="window"]:focus { border-color: @accentText; }
QPushButton#logoutButton:hover { color: @amber; }
QPushButton#exitButton:hover { background: @exitHover; color: @redText; }
QLabel#userLine { color: @soft; font-size: 11px; }
QLabel#activeClientLabel { color: @muted; font-size: 10px; font-weight: bold; }
QLabel#activeClientName { color: white; font-size: 11px; font-weight: bold; }
QWidget#activeClientBadge { background: @badgeFace; border: 1px solid @badgeBorder; border-radius: 11px; }
QLabel#activeClientDot { background: @green; border-radius: 3px; }
QWidget[chrome="separator"] { background: @rule; }
QToolButton[chrome="scroll"] { background: @strip; border: 0; border-radius: 0; }
QToolButton[chrome="scroll"]:hover { background: @raised; }
)");
    const QList<std::pair<const char *, QColor>> vars = {
        {"@header", header()},
        {"@strip", strip()},
        {"@gutter", gutter()},
        {"@raised", raised()},
        {"@rule", rule()},
        {"@text", text()},
        {"@soft", textSoft()},
        {"@muted", muted()},
        {"@accentText", accentText()},
        {"@accentHover", Theme::accentHover()},
        {"@accent", accent()},
        {"@green", green()},
        {"@itemText", Theme::Chrome::slate()},
        {"@actionHoverBorder", Theme::Chrome::actionHoverBorder()},
        {"@depositBorder", Theme::Chrome::depositBorder()},
        {"@depositHover", Theme::Chrome::depositHover()},
        {"@withdrawBorder", Theme::Chrome::withdrawBorder()},
        {"@withdrawHover", Theme::Chrome::withdrawHover()},
        {"@exitHover", Theme::Chrome::exitHover()},
        {"@redText", Theme::Chrome::redText()},
        {"@badgeFace", Theme::Chrome::badge()},
        {"@badgeBorder", Theme::Chrome::badgeBorder()},
        {"@amber", amber()},
    };
    for (const auto &[name, color] : vars)
        css.replace(QLatin1String(name), color.name());
    return css;
}

void WorkspaceStyle::setHighlighted(QWidget *widget, bool highlighted)
{
    if (widget->property("highlighted").isValid() && widget->property("highlighted").toBool() == highlighted)
        return;
    widget->setProperty("highlighted", highlighted);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
