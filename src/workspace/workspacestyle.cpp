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
QPushButton[chrome="action"]:hover { background: @raised; border-color: #3a4866; }
QPushButton[chrome="action"]:focus { border-color: @accentText; }
QPushButton[chrome="action"][tone="primary"] { background: @accent; border-color: @accent; color: white; }
QPushButton[chrome="action"][tone="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[chrome="action"][tone="primary"]:focus { border-color: @accentText; }
QPushButton[chrome="action"][tone="deposit"] { color: @green; border-color: #1f5a4a; }
QPushButton[chrome="action"][tone="deposit"]:hover { background: #0f2a26; border-color: @green; }
QPushButton[chrome="action"][tone="withdraw"] { color: @amber; border-color: #5d4420; }
QPushButton[chrome="action"][tone="withdraw"]:hover { background: #2a2113; border-color: @amber; }
QPushButton[chrome="window"] { background: transparent; color: @soft; border: 1px solid transparent; border-radius: 3px;
  padding: 0px 9px; min-height: 24px; font-size: 10px; font-weight: bold; }
QPushButton[chrome="window"]:hover { background: @raised; color: @text; }
QPushButton[chrome="window"]:focus { border-color: @accentText; }
QPushButton#logoutButton:hover { color: @amber; }
QPushButton#exitButton:hover { background: #3a1620; color: #fca5a5; }
QLabel#userLine { color: @soft; font-size: 11px; }
QLabel#activeClientLabel { color: @muted; font-size: 10px; font-weight: bold; }
QLabel#activeClientName { color: white; font-size: 11px; font-weight: bold; }
QWidget#activeClientBadge { background: #14233f; border: 1px solid #27406b; border-radius: 11px; }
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
        {"@itemText", QColor(0x94, 0xa3, 0xb8)},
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
