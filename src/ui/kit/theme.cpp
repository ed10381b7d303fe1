/*
 * Sets the look of the whole program: fonts, palette, one style sheet and a few painted parts.
 * apply() is the entry point; it installs the style and fonts, then the palette, then the text
 * from styleSheet(). The sheet is assembled from sections, several of them written with @names in
 * place of colours, which are replaced either in fillColours() or by a section's own list. Widgets
 * are picked out by object name or dynamic property, and setStyleProperty() makes a changed
 * property take effect. toneColor() and toneName() give a tone its colour and its word in
 * selectors.
 */
#include "ui/kit/theme.h"

#include "ui/kit/kitstyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

// Registers the bundled faces and makes font() the application default. A face that fails to load
// does not stop the loop: the others are still registered, the default is still set, and the
// result is false. Needs a live application object, because the font database works only with one.
bool Theme::loadFonts()
{
    bool ok = true;
    for (const char *path :
         {":/fonts/NotoSans-Regular.ttf", ":/fonts/NotoSans-Bold.ttf", ":/fonts/NotoSansMono-Regular.ttf",
          ":/fonts/NotoSansDevanagari-Regular.ttf", ":/fonts/NotoSansDevanagari-Bold.ttf"}) {
        // addApplicationFont() returns an id from 0 up, or -1 on failure.
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            ok = false;
    }
    // Comes after the loop, so that the family name can resolve to a face just registered.
    QGuiApplication::setFont(font());
    return ok;
}

// Builds the interface font with a fallback list: a character missing from the first family is
// looked up in the second, so one label can mix both scripts.
QFont Theme::font(int pixelSize, bool bold)
{
    QFont f(QString::fromLatin1(family));
    // Names of Indian clients and instruments: the shipped Devanagari face, on every machine alike.
    f.setFamilies({QString::fromLatin1(family), QString::fromLatin1(devanagariFamily)});
    // Pixels, not points, so the size does not vary with the screen's reported dots per inch.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Fixed-width counterpart of font(). It names no Devanagari family and leaves weight and hinting
// at their defaults.
QFont Theme::monoFont(int pixelSize)
{
    QFont f(QString::fromLatin1(monoFamily));
    f.setPixelSize(pixelSize);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// Installs the look once the application object exists. The style goes in first and the sheet
// last, so that the sheet is resolved over the final style, font and palette. Palette and sheet
// take their colours from the same functions, so a changed colour reaches both.
void Theme::apply(QApplication &app)
{
    app.setStyle(new KitStyle);
    // The result is not looked at: with a face missing the program goes on with whatever font
    // matching finds.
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
    pal.setColor(QPalette::ToolTipBase, tooltip());
    pal.setColor(QPalette::ToolTipText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, textDisabled());
    pal.setColor(QPalette::Link, accent());
    pal.setColor(QPalette::Mid, border());
    pal.setColor(QPalette::Midlight, borderLight());
    // The calls above name no group and so set active, inactive and disabled alike. This loop then
    // overrides the disabled group for the three text roles; placed earlier, it would be
    // overwritten by those calls.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, textDisabled());
    app.setPalette(pal);
    app.setStyleSheet(styleSheet());
}

namespace {

// Gives the colour in the #AARRGGBB form that Qt style sheets read, alpha first. An alpha of 90 is
// 5a in hex, so #102030 becomes #5a102030. The colour's own alpha is replaced, not multiplied.
QString withAlpha(const QColor &c, int alpha)
{
    QColor a = c;
    a.setAlpha(alpha);
    return a.name(QColor::HexArgb);
}

/// The rules of the form rows and of the windows' own parts, selected by the kit's roles and by object names.
QString formAndWindowRules()
{
    // The names here are resolved by the list below, not by fillColours(), and some, such as
    // @headerFace and @infoSoft, exist only in this list. Since this text is appended last, its
    // errorLine rule overrides the border that the same selector gets in styleSheet(). rolesMode
    // and marginsMode form a pair: one rounds the left corners, the other the right, and
    // marginsMode drops its left border so that the joint shows one line.
    QString css = QStringLiteral(R"(
QLabel[kitNotice="error"] { color: @danger; background: @dangerSoft; border: 1px solid @dangerLine; border-radius: 3px;
  padding: 6px 8px; font-size: 11px; font-weight: bold; }
QLabel[kitNotice="success"] { color: @profit; background: @infoSoft; border: 1px solid @profitLine; border-radius: 3px;
  padding: 6px 8px; font-size: 11px; font-weight: bold; }
QLabel[kitRole="fieldError"] { color: @danger; font-size: 10px; }
QLabel[kitRole="errorLine"] { color: @danger; background: @dangerSoft; border: 1px solid #f3b4b4; border-radius: 3px;
  padding: 4px 6px; font-size: 11px; }
QCheckBox[kitTone="danger"] { color: @danger; font-weight: bold; }
QCheckBox[kitTone="warning"] { color: @warning; font-weight: bold; }
QToolButton[kitRole="stepButton"] { background: white; border: 1px solid @border; }
QToolButton[kitRole="stepButton"]:hover { background: @hover; }
QPushButton[kitChoice="buy"], QPushButton[kitChoice="sell"] { min-height: 24px; font-weight: bold; font-size: 11px;
  color: @muted; }
QPushButton[kitChoice="buy"]:checked { background: @profit; border-color: @profit; color: white; }
QPushButton[kitChoice="sell"]:checked { background: @loss; border-color: @loss; color: white; }
QPushButton[kitRole="quickAmount"] { font-size: 10px; font-weight: bold; color: @accent; padding: 0 4px;
  min-height: 20px; }
QWidget#ticketTabRow { background: @headerFace; border-bottom: 1px solid @borderLight; }
QFrame#ticketQuoteBox { background: @surfaceAlt; border: 1px solid @borderLight; border-radius: 3px; }
QLabel#ticketBid { color: @loss; }
QLabel#ticketAsk { color: @profit; }
QPushButton#ticketProductNRML, QPushButton#ticketProductMIS { min-height: 22px; font-weight: bold; font-size: 10px;
  color: @muted; }
QPushButton#ticketProductNRML:checked, QPushButton#ticketProductMIS:checked { background: @accentSoft; color: @accent;
  border-color: @accent; }
QPushButton#ticketSell { background: @loss; color: white; border: 1px solid @loss; border-radius: 3px;
  font-size: 13px; font-weight: bold; min-height: 34px; letter-spacing: 1px; }
QPushButton#ticketSell:hover { background: @lossHover; border-color: @lossHover; }
QPushButton#ticketSell:focus { border-color: @text; }
QPushButton#ticketSell:disabled { background: @lossDim; border-color: transparent; color: rgba(255,255,255,0.85); }
QPushButton#ticketBuy { background: @profit; color: white; border: 1px solid @profit; border-radius: 3px;
  font-size: 13px; font-weight: bold; min-height: 34px; letter-spacing: 1px; }
QPushButton#ticketBuy:hover { background: @profitHover; border-color: @profitHover; }
QPushButton#ticketBuy:focus { border-color: @text; }
QPushButton#ticketBuy:disabled { background: @profitDim; border-color: transparent; color: rgba(255,255,255,0.85); }
QListWidget#ticketAccountList, QListWidget#ticketSymbolResults { background: white; border: 1px solid @border;
  outline: 0; }
QPushButton#modifyModeLot, QPushButton#modifyModeQty { min-height: 16px; max-height: 18px; padding: 0 6px;
  font-size: 9px; font-weight: bold; color: @muted; }
QPushButton#modifyModeLot:checked, QPushButton#modifyModeQty:checked { background: @accentSoft;
  border-color: @accent; color: @accent; }
QPushButton#modifyCopyLtp { min-height: 16px; max-height: 18px; font-size: 10px; font-weight: bold; color: @accent; }
QLabel#brokerageRupee { color: @muted; background: transparent; border: 0; padding: 0; }
QFrame#instructionBox { background: @surfaceAlt; border: 1px solid @borderLight; border-radius: 3px; }
QLabel#payHeading { color: @accent; font-size: 10px; font-weight: bold; }
QFrame#qrFrame { background: white; border: 1px solid @borderLight; border-radius: 3px; }
QLabel#qrCaption { color: @muted; font-size: 10px; font-weight: bold; }
QLabel#noInstructions { color: @warning; background: @warningSoft; border: 1px solid @warningLine; border-radius: 3px;
  padding: 8px; font-size: 11px; }
QFrame#typeBox { border: 1px solid @borderLight; border-radius: 3px; background: @surfaceAlt; }
QFrame#reviewBox { border: 1px solid @border; border-radius: 3px; background: @surfaceAlt; }
QFrame#reviewRule { color: @borderLight; }
QWidget#roleBox { border: 1px solid @borderLight; border-radius: 3px; background: @surfaceAlt; }
QToolButton#rolesMode, QToolButton#marginsMode { border: 1px solid @border; background: white; color: @muted;
  font-size: 10px; font-weight: bold; padding: 0 10px; border-radius: 0; }
QToolButton#rolesMode { border-top-left-radius: 3px; border-bottom-left-radius: 3px; }
QToolButton#marginsMode { border-top-right-radius: 3px; border-bottom-right-radius: 3px; border-left: 0; }
QToolButton#rolesMode:checked, QToolButton#marginsMode:checked { background: @accent; color: white;
  border-color: @accent; }
QWidget#navigatorPanel { background: @surface; border-right: 1px solid @border; }
QWidget#navigatorHeader { background: @headerFace; border-bottom: 1px solid @borderLight; }
QTreeView#navigatorTree { background: @surface; border: 0; }
QLabel#navigatorEmpty { color: @muted; font-size: 10px; font-weight: bold; }
QWidget#navigatorFooter { background: @surfaceAlt; border-top: 1px solid @borderLight; }
QLabel#navigatorScope { color: @muted; font-size: 10px; }
QLabel#navigatorScopeDot[kitTone="profit"] { background: @profit; border-radius: 3px; }
QLabel#navigatorScopeDot[kitTone="danger"] { background: @danger; border-radius: 3px; }
QTreeView#scriptNavigator { background: @surfaceAlt; border: 0; border-right: 1px solid @border; outline: 0; }
QTreeView#scriptNavigator::item { padding: 3px 2px; color: @text; }
QTreeView#scriptNavigator::item:hover { background: @hover; }
QTreeView#scriptNavigator::item:selected { background: @accentSoft; color: @accent; font-weight: bold; }
QTreeView#scriptNavigator QHeaderView::section { background: @headerFace; color: @muted; border: 0;
  border-bottom: 1px solid @borderLight; padding: 5px 8px; font-size: 10px; font-weight: bold; }
)");
    // Longer names first, so that no name is replaced inside a longer one.
    QList<std::pair<QString, QString>> vars = {{QStringLiteral("@dangerSoft"), Theme::dangerSoft().name()},
                                               {QStringLiteral("@dangerLine"), withAlpha(Theme::danger(), 90)},
                                               {QStringLiteral("@danger"), Theme::danger().name()},
                                               {QStringLiteral("@profitLine"), withAlpha(Theme::profit(), 90)},
                                               {QStringLiteral("@profitHover"), Theme::profit().darker(112).name()},
                                               {QStringLiteral("@profitDim"), withAlpha(Theme::profit(), 110)},
                                               {QStringLiteral("@profit"), Theme::profit().name()},
                                               {QStringLiteral("@lossHover"), Theme::loss().darker(112).name()},
                                               {QStringLiteral("@lossDim"), withAlpha(Theme::loss(), 110)},
                                               {QStringLiteral("@loss"), Theme::loss().name()},
                                               {QStringLiteral("@infoSoft"), Theme::infoSoft().name()},
                                               {QStringLiteral("@warningSoft"), Theme::warningSoft().name()},
                                               {QStringLiteral("@warningLine"), Theme::warning().lighter(160).name()},
                                               {QStringLiteral("@warning"), Theme::warning().name()},
                                               {QStringLiteral("@accentSoft"), Theme::accentSoft().name()},
                                               {QStringLiteral("@accent"), Theme::accent().name()},
                                               {QStringLiteral("@borderLight"), Theme::borderLight().name()},
                                               {QStringLiteral("@border"), Theme::border().name()},
                                               {QStringLiteral("@surfaceAlt"), Theme::surfaceAlt().name()},
                                               {QStringLiteral("@surface"), Theme::surface().name()},
                                               {QStringLiteral("@headerFace"), Theme::headerFace().name()},
                                               {QStringLiteral("@hover"), Theme::hover().name()},
                                               {QStringLiteral("@muted"), Theme::textMuted().name()},
                                               {QStringLiteral("@text"), Theme::text().name()}};
    // Plain text replacement, run in list order. If @danger went first, @dangerSoft would turn
    // into a hex value followed by the letters Soft. A new name therefore goes above any shorter
    // name it begins with. Of the derived colours, darker(112) divides the brightness by 1.12, so
    // 224 becomes 200, and lighter(160) multiplies it by 1.6.
    for (const auto &[name, color] : vars)
        css.replace(name, color);
    return css;
}

} // namespace

// Joins the sections in cascade order: of two rules with equal weight the later one wins, so the
// general control rules come first. fillColours() runs over these rules and the login and start
// screen sections; the other three sections arrive with their colours already written in.
// chromeSheet() has to resolve its names itself because it gives some of them other values: @text
// is Chrome::barText() there and text() here. A name added to one table is not known to the
// others.
QString Theme::styleSheet()
{
    // One sheet for the whole program, in sections. Rules that stand for what used to be a widget's own sheet are
    // qualified (object name, kit property) so that they outrank the general rules above them.
    QString css = QStringLiteral(R"(
QToolTip { background: @tooltip; color: white; border: 0; padding: 3px 6px; font-size: 10px; }
QLabel[kitRole="muted"] { color: @muted; }
QLabel[kitRole="fieldLabel"] { color: @muted; font-size: 10px; font-weight: bold; }
QLabel[kitRole="hint"] { color: @muted; font-size: 10px; }
QLineEdit, QAbstractSpinBox, QComboBox, QDateEdit, QPlainTextEdit, QTextEdit {
  background: white; color: @text; border: 1px solid @border; border-radius: 3px;
  padding: 1px 6px; min-height: 20px; selection-background-color: @accent; font-size: 11px; }
QPlainTextEdit, QTextEdit { padding: 3px 4px; }
QLineEdit:hover, QAbstractSpinBox:hover, QComboBox:hover, QPlainTextEdit:hover, QTextEdit:hover { border-color: @borderHover; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: @accent; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { background: @face; color: @disabled; }
QLineEdit[readOnly="true"] { background: @alt; }
QComboBox { padding-right: 18px; }
QComboBox QAbstractItemView { border: 1px solid @border; background: white; selection-background-color: @hover;
  selection-color: @text; outline: 0; }
QPushButton { background: white; color: @text; border: 1px solid @border; border-radius: 3px;
  padding: 0px 12px; min-height: 22px; font-size: 11px; }
QPushButton:hover { background: @buttonHover; border-color: @borderHover; }
QPushButton:pressed { background: @pressed; }
QPushButton:focus { border-color: @accent; }
QPushButton:disabled { color: @disabled; background: @disabledFace; border-color: @disabledBorder; }
QPushButton[kitVariant="primary"] { background: @accent; color: white; border-color: @accent; font-weight: bold; }
QPushButton[kitVariant="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[kitVariant="primary"]:focus { border-color: @accentFocus; }
QPushButton[kitVariant="primary"]:disabled { background: @accentDisabled; border-color: @accentDisabled; color: @accentDisabledText; }
QPushButton[kitVariant="danger"] { background: @danger; color: white; border-color: @danger; font-weight: bold; }
QPushButton[kitVariant="danger"]:hover { background: @dangerHover; border-color: @dangerHover; }
QPushButton[kitVariant="danger"]:focus { border-color: @dangerFocus; }
QPushButton[kitVariant="danger"]:disabled { background: @dangerDisabled; border-color: @dangerDisabled; color: @dangerDisabledText; }
QPushButton[kitVariant="flat"] { background: transparent; border-color: transparent; color: @muted; padding: 0px 6px; }
QPushButton[kitVariant="flat"]:hover { background: @pressed; color: @text; }
QPushButton[kitVariant="flat"]:disabled { background: transparent; color: @disabled; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; color: @muted; }
QToolButton:hover { background: @pressed; border-color: @toolHoverBorder; }
QToolButton:pressed { background: @toolPressed; }
QToolButton:checked { background: @accentSoft; border-color: @toolCheckedBorder; }
QCheckBox, QRadioButton { spacing: 6px; color: @text; font-size: 11px; }
QScrollArea { background: transparent; border: 0; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px; min-height: 24px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 3px; min-width: 24px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:hover { background: @scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolButton[kitTab="true"] { border: 0; border-bottom: 2px solid transparent; border-radius: 0; padding: 3px 9px 2px 9px;
  color: @muted; font-size: 11px; font-weight: bold; background: transparent; }
QToolButton[kitTab="true"]:hover { color: @text; background: transparent; }
QToolButton[kitTab="true"][active="true"] { color: @accent; border-bottom: 2px solid @accent; }
QToolButton[kitTab="true"]:focus { background: @hover; }
QToolButton:focus { border-color: @accent; }
QCheckBox:focus, QRadioButton:focus { color: @accent; }
QLineEdit[kitSearch="true"] { padding-left: 2px; min-height: 18px; font-size: 10px; }
QTabBar::tab { background: transparent; border: 0; padding: 4px 10px; color: @muted; font-size: 10px; font-weight: bold; }
QTabBar::tab:selected { color: @accent; border-bottom: 2px solid @accent; }
)") + QStringLiteral(R"(
DialogTitleBar QLabel { color: @text; }
DialogTitleBar[kitLook="filled"] QLabel { color: white; background: transparent; }
DialogTitleBar[kitLook="filled"] QLabel[kitTitlePart="subtitle"] { color: rgba(255,255,255,0.82); }
DialogTitleBar[kitLook="filled"] QToolButton { border: 0; background: transparent; }
DialogTitleBar[kitLook="filled"] QToolButton:hover { background: rgba(255,255,255,0.22); }
QLabel#dialogSubtitle { background: @alt; color: @muted; font-size: 10px; font-weight: bold;
  border-bottom: 1px solid @borderLight; }
QWidget#dialogTabRow { background: @surface; border-bottom: 1px solid @borderLight; }
QWidget#dialogFooter { background: @alt; border-top: 1px solid @borderLight; }
QLabel#confirmMessage { color: @text; font-size: 11px; }
QWidget#panelBody { background: @surface; border: 1px solid @border; }
QWidget#panelTitleRow { background: @surface; border-bottom: 1px solid @borderLight; }
QWidget#panelSecondRow { background: @alt; border-bottom: 1px solid @borderLight; }
QWidget#panelFooter { background: @alt; border-top: 1px solid @borderLight; }
QWidget#panelFooter QLabel { color: @muted; font-size: 10px; }
QPushButton[kitAccent="true"], QPushButton[kitAccent="true"]:hover, QPushButton[kitAccent="true"]:pressed,
QPushButton[kitAccent="true"]:focus, QPushButton[kitAccent="true"]:disabled { color: @accent; font-weight: bold; }
QLabel[kitRole="errorLine"] { color: @danger; background: @dangerSoft; border: 1px solid @dangerBorder;
  border-radius: 3px; padding: 4px 6px; font-size: 11px; }
QLabel[kitRole="banner"] { border-radius: 3px; padding: 4px 6px; font-size: 11px; font-weight: bold; }
QLabel[kitRole="banner"][kitTone="loss"] { color: @danger; background: @dangerSoft; }
QLabel[kitRole="banner"][kitTone="profit"] { color: @profit; background: @profitSoft; }
QLabel[kitRole="banner"][kitTone="warning"] { color: @warning; background: @warningSoft; }
QLabel[kitRole="banner"][kitTone="muted"] { color: @muted; background: @alt; font-weight: normal; }
QLabel[kitRole="message"] { background: transparent; }
QLabel[kitRole="message"][kitTone="loss"] { color: @danger; }
QLabel[kitRole="message"][kitTone="profit"] { color: @profit; }
QListWidget#groupList, QListWidget#sectionList { border: 1px solid @border; border-radius: 3px; background: @alt; outline: 0; font-size: 11px; }
QListWidget#groupList::item, QListWidget#sectionList::item { padding: 4px 8px; border: 0; background: transparent;
  color: @text; }
QListWidget#groupList::item:selected, QListWidget#sectionList::item:selected { background: @accentSoft; color: @accent; font-weight: bold; }
QListWidget#groupList::item:hover:!selected, QListWidget#sectionList::item:hover:!selected { background: @hover; }
QPushButton[kitRole="preset"] { min-height: 20px; padding: 0 8px; font-size: 10px; font-weight: bold; color: @muted; }
QPushButton[kitRole="preset"]:checked { background: @accentSoft; border-color: @accent; color: @accent; }
QLabel[kitRole="tag"] { background: @accentSoft; color: @accent; border-radius: 3px; padding: 1px 6px; font-size: 10px;
  font-weight: bold; }
QLabel[kitRole="tag"][kitTone="muted"] { background: @face; color: @muted; }
QLabel[kitRole="sectionTitle"] { font-size: 11px; font-weight: bold; color: @text; }
QLabel[kitRole="note"] { color: @muted; font-size: 10px; background: @alt; border: 1px solid @borderLight;
  border-radius: 3px; padding: 5px 7px; }
QFrame[kitRole="card"] { background: @surface; border: 1px solid @borderLight; border-radius: 4px; }
QFrame[kitRole="card"][kitTone="accent"] { border-color: @toolCheckedBorder; }
QPushButton[mwExchange="true"] { border: 1px solid @border; border-radius: 3px; padding: 0 7px;
  min-height: 20px; max-height: 20px; font-size: 10px; font-weight: 600; color: @muted; background: @surface; }
QPushButton[mwExchange="true"]:hover { background: @hover; }
QPushButton[mwExchange="true"]:checked { background: @accent; border-color: @accent; color: white; }
QToolButton#alertCardClose { border: 0; border-radius: 9px; background: transparent; }
QToolButton#alertCardClose:hover { background: rgba(0, 0, 0, 20); }
)") + loginSheet() +
        screenSheet();
    // The form rows and the windows' own parts come last, so that they win over equal general rules.
    return fillColours(css) + choiceSwitchSheet() + chromeSheet() + formAndWindowRules();
}

// Returns the login rules with their @names still in place; styleSheet() passes them through
// fillColours(). The names begin with c because that table is shared with the kit: @cText is
// Chrome::text(), while @text is text(). The #loginScreen id in each selector outweighs the type
// and state selectors of the general rules, so a focused field here stays without a border
// although QLineEdit:focus sets a border colour there. The notice property recolours the error
// label and needs a new polish when it changes.
QString Theme::loginSheet()
{
    // The login screen: dark fields without frames, its own scroll bars and tooltips.
    return QStringLiteral(R"(
#loginScreen QLineEdit, #loginScreen QLineEdit:hover, #loginScreen QLineEdit:focus, #loginScreen QLineEdit:disabled {
    background: transparent; border: none; border-radius: 0px; padding: 0px; min-height: 0px; color: @cText;
    selection-background-color: @cAccentDeep; selection-color: white; font-size: 14px;
}
#loginScreen QLineEdit#brokerSearch { font-size: 13px; }
#loginScreen QLabel#loginLabel { color: @cTextSoft; background: transparent; }
#loginScreen QLabel#loginErrorText { color: @cRedText; background: transparent; }
#loginScreen QLabel#loginErrorText[notice="true"] { color: @cNotice; }
#loginScreen QScrollArea#loginScroll, #loginScreen QWidget#loginScrollBody { background: transparent; border: none; }
#loginScreen QListWidget { background: transparent; border: none; outline: none; }
#loginScreen QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }
#loginScreen QScrollBar::handle:vertical { background: @cScroll; border-radius: 3px; min-height: 24px; }
#loginScreen QScrollBar::handle:vertical:hover { background: @cScrollHover; }
#loginScreen QScrollBar::add-line:vertical, #loginScreen QScrollBar::sub-line:vertical { height: 0px; }
#loginScreen QScrollBar::add-page:vertical, #loginScreen QScrollBar::sub-page:vertical { background: transparent; }
#loginScreen QToolTip { background: @cTooltip; color: @cBarText; border: 1px solid @cTooltipBorder; padding: 4px 6px; }
)");
}

// Returns the workspace rules with their colours already filled in. The chrome property picks the
// kind of button, tone a variant and highlighted the chosen one. Rule order matters within a kind:
// [chrome="item"]:hover and [chrome="item"][highlighted="true"] have equal weight, as a state
// counts like a property, so the later one wins. With highlighted last, a chosen item keeps its
// white text under the pointer.
QString Theme::chromeSheet()
{
    // The dark chrome of the signed-in screen (header, tab strip, group and item buttons, the active-client badge),
    // scoped to the workspace so that the views inside keep the kit's look.
    QString css = QStringLiteral(R"(
#workspace QWidget#workspaceHeader { background: @header; border-bottom: 1px solid @rule; }
#workspace QWidget#workspaceTabStrip { background: @strip; border-bottom: 1px solid @rule; }
#workspace QWidget#workspaceMiddle, #workspace QWidget#bottomPanel { background: @gutter; }
#workspace QPushButton[chrome="group"] { background: transparent; color: @soft; border: 1px solid transparent; border-radius: 3px;
  padding: 0px 11px; min-height: 24px; font-size: 12px; font-weight: 600; }
#workspace QPushButton[chrome="group"]:hover { background: @raised; color: @text; }
#workspace QPushButton[chrome="group"]:focus { border-color: @accentText; }
#workspace QPushButton[chrome="group"][highlighted="true"] { background: @accent; color: white; }
#workspace QPushButton[chrome="item"] { background: transparent; color: @itemText; border: 0; border-bottom: 2px solid transparent;
  border-radius: 0; padding: 0px 10px; min-height: 31px; font-size: 11px; font-weight: 600; }
#workspace QPushButton[chrome="item"]:hover { color: @text; background: @raised; }
#workspace QPushButton[chrome="item"]:focus { color: @text; background: @raised; }
#workspace QPushButton[chrome="item"][highlighted="true"] { color: white; border-bottom: 2px solid @accent; background: @raised; }
#workspace QPushButton[chrome="action"] { background: transparent; color: @text; border: 1px solid @rule; border-radius: 3px;
  padding: 0px 10px; min-height: 22px; font-size: 10px; font-weight: bold; }
#workspace QPushButton[chrome="action"]:hover { background: @raised; border-color: @actionHoverBorder; }
#workspace QPushButton[chrome="action"]:focus { border-color: @accentText; }
#workspace QPushButton[chrome="action"][tone="primary"] { background: @accent; border-color: @accent; color: white; }
#workspace QPushButton[chrome="action"][tone="primary"]:hover { background: @accentHover; border-color: @accentHover; }
#workspace QPushButton[chrome="action"][tone="primary"]:focus { border-color: @accentText; }
#workspace QPushButton[chrome="action"][tone="deposit"] { color: @green; border-color: @depositBorder; }
#workspace QPushButton[chrome="action"][tone="deposit"]:hover { background: @depositHover; border-color: @green; }
#workspace QPushButton[chrome="action"][tone="withdraw"] { color: @amber; border-color: @withdrawBorder; }
#workspace QPushButton[chrome="action"][tone="withdraw"]:hover { background: @withdrawHover; border-color: @amber; }
#workspace QPushButton[chrome="window"] { background: transparent; color: @soft; border: 1px solid transparent; border-radius: 3px;
  padding: 0px 9px; min-height: 24px; font-size: 10px; font-weight: bold; }
#workspace QPushButton[chrome="window"]:hover { background: @raised; color: @text; }
#workspace QPushButton[chrome="window"]:focus { border-color: @accentText; }
#workspace QPushButton#logoutButton:hover { color: @amber; }
#workspace QPushButton#exitButton:hover { background: @exitHover; color: @redText; }
#workspace QLabel#userLine { color: @soft; font-size: 11px; }
#workspace QLabel#activeClientLabel { color: @muted; font-size: 10px; font-weight: bold; }
#workspace QLabel#activeClientName { color: white; font-size: 11px; font-weight: bold; }
#workspace QWidget#activeClientBadge { background: @badgeFace; border: 1px solid @badgeBorder; border-radius: 11px; }
#workspace QLabel#activeClientDot { background: @green; border-radius: 3px; }
#workspace QWidget[chrome="separator"] { background: @rule; }
#workspace QToolButton[chrome="scroll"] { background: @strip; border: 0; border-radius: 0; }
#workspace QToolButton[chrome="scroll"]:hover { background: @raised; }
)");
    // Names in this list are local to the chrome: @muted is Chrome::barMuted(), not textMuted() as
    // in fillColours(). Order matters because the loop replaces plain text: @accentText and
    // @accentHover stand before @accent, which is the beginning of both. @badgeFace and
    // @badgeBorder can stand in either order, as neither starts with the other.
    const QList<std::pair<const char *, QColor>> vars = {
        {"@header", Chrome::deep()},
        {"@strip", Chrome::strip()},
        {"@gutter", Chrome::gutter()},
        {"@raised", Chrome::raised()},
        {"@rule", Chrome::line()},
        {"@text", Chrome::barText()},
        {"@soft", Chrome::barTextSoft()},
        {"@muted", Chrome::barMuted()},
        {"@accentText", Chrome::accentText()},
        {"@accentHover", accentHover()},
        {"@accent", accent()},
        {"@green", Chrome::green()},
        {"@itemText", Chrome::slate()},
        {"@actionHoverBorder", Chrome::actionHoverBorder()},
        {"@depositBorder", Chrome::depositBorder()},
        {"@depositHover", Chrome::depositHover()},
        {"@withdrawBorder", Chrome::withdrawBorder()},
        {"@withdrawHover", Chrome::withdrawHover()},
        {"@exitHover", Chrome::exitHover()},
        {"@redText", Chrome::redText()},
        {"@badgeFace", Chrome::badge()},
        {"@badgeBorder", Chrome::badgeBorder()},
        {"@amber", Chrome::amber()},
    };
    // name() writes #rrggbb and drops alpha, so a translucent colour would come out opaque here;
    // fillColours() has a branch for such colours.
    for (const auto &[name, color] : vars)
        css.replace(QLatin1String(name), color.name());
    return css;
}

// Returns the start screen rules, with names beginning with s for fillColours() to replace:
// @sMuted is Screen::muted(), not the kit's textMuted(). For #installUpdateButton the pressed rule
// stands after the hover rule. A button held down by the mouse is also hovered, both rules weigh
// the same, and the later one decides; swapped, the pressed colour would not show.
QString Theme::screenSheet()
{
    // The start screens: the forced-update screen and the update card.
    return QStringLiteral(R"(
#forcedUpdateCard { background: @sCard; border: 1px solid @sBorder; border-radius: 14px; }
#forcedUpdateTitle { color: @sInk; font-size: 20px; font-weight: 700; }
#forcedUpdateSubtitle { color: @sMuted; font-size: 11px; letter-spacing: 2px; }
#versionBox { background: @sWell; border: 1px solid @sBorder; border-radius: 10px; }
.versionCaption { color: @sMuted; font-size: 10px; letter-spacing: 1px; }
#installedVersion { color: @sInkSoft; font-size: 17px; font-weight: 700; }
#latestVersion { color: @sBlue; font-size: 17px; font-weight: 700; }
#whatsNewHeading { color: @sInk; font-size: 12px; font-weight: 700; }
#releaseNotes { color: @sBody; font-size: 12px; font-style: italic; }
#installUpdateButton { background: @sBlue; color: white; border: none; border-radius: 8px; font-size: 13px;
                       font-weight: 600; padding: 10px 18px; }
#installUpdateButton:hover { background: @sBlueHover; }
#installUpdateButton:pressed { background: @sBluePressed; }
#forcedUpdateNote { color: @sMuted; font-size: 11px; }
#forcedUpdateFooter { color: @sFaint; font-size: 10px; letter-spacing: 2px; }
#updateCard { background: @sCard; border: 1px solid @sBorder; border-radius: 12px; }
#updateCardTitle { color: @sInk; font-size: 13px; font-weight: 700; }
#updateCardVersions { color: @sBody; font-size: 12px; }
#updateCardIcon { background: @sBlueSoft; border-radius: 8px; }
#updateButton { background: @sBlue; color: white; border: none; border-radius: 6px; padding: 6px 14px;
                font-size: 12px; font-weight: 600; }
#updateButton:hover { background: @sBlueHover; }
#laterButton { background: @sCard; color: @sInkSoft; border: 1px solid @sBorderStrong; border-radius: 6px;
               padding: 6px 14px; font-size: 12px; }
#laterButton:hover { background: @sFace; }
#updateCardClose { border: none; background: transparent; }
#updateCardClose:hover { background: @sFace; border-radius: 4px; }
)");
}

// Replaces the @names found in its table with their colours and returns the new text. It goes
// through the sheet once and looks up each name as a whole, so @accentSoft cannot be mistaken for
// @accent followed by Soft, and the table needs no order. Inserted values are not searched again,
// because matching runs on css while the result grows in out.
QString Theme::fillColours(QString css)
{
    // Keys have no @, as the lookup uses the first capture group. The table is filled anew on each
    // call. The c names come from Chrome and the s names from Screen, beside the kit's own.
    const QHash<QString, QColor> colours = {
        {QStringLiteral("tooltip"), tooltip()},
        {QStringLiteral("accentHover"), accentHover()},
        {QStringLiteral("accentSoft"), accentSoft()},
        {QStringLiteral("accentFocus"), accentFocus()},
        {QStringLiteral("accentDisabled"), accentDisabled()},
        {QStringLiteral("accentDisabledText"), accentDisabledText()},
        {QStringLiteral("accent"), accent()},
        {QStringLiteral("dangerHover"), dangerHover()},
        {QStringLiteral("dangerFocus"), dangerFocus()},
        {QStringLiteral("dangerDisabled"), dangerDisabled()},
        {QStringLiteral("dangerDisabledText"), dangerDisabledText()},
        {QStringLiteral("dangerSoft"), dangerSoft()},
        {QStringLiteral("dangerBorder"), dangerBorder()},
        {QStringLiteral("danger"), danger()},
        {QStringLiteral("profit"), profit()},
        {QStringLiteral("profitSoft"), profitSoft()},
        {QStringLiteral("muted"), textMuted()},
        {QStringLiteral("disabled"), textDisabled()},
        {QStringLiteral("text"), text()},
        {QStringLiteral("border"), border()},
        {QStringLiteral("borderLight"), borderLight()},
        {QStringLiteral("borderHover"), borderHover()},
        {QStringLiteral("face"), face()},
        {QStringLiteral("surface"), surface()},
        {QStringLiteral("alt"), surfaceAlt()},
        {QStringLiteral("hover"), hover()},
        {QStringLiteral("buttonHover"), buttonHover()},
        {QStringLiteral("pressed"), pressed()},
        {QStringLiteral("disabledFace"), disabledFace()},
        {QStringLiteral("disabledBorder"), disabledBorder()},
        {QStringLiteral("toolHoverBorder"), toolHoverBorder()},
        {QStringLiteral("toolPressed"), toolPressed()},
        {QStringLiteral("toolCheckedBorder"), toolCheckedBorder()},
        {QStringLiteral("scrollHandle"), scrollHandle()},
        {QStringLiteral("scrollHandleHover"), scrollHandleHover()},
        {QStringLiteral("cText"), Chrome::text()},
        {QStringLiteral("cTextSoft"), Chrome::textSoft()},
        {QStringLiteral("cAccentDeep"), Chrome::accentDeep()},
        {QStringLiteral("cRedText"), Chrome::redText()},
        {QStringLiteral("cNotice"), Chrome::noticeText()},
        {QStringLiteral("cScroll"), alpha(Chrome::slate(), 90)},
        {QStringLiteral("cScrollHover"), alpha(Chrome::slate(), 140)},
        {QStringLiteral("cTooltip"), Chrome::tooltip()},
        {QStringLiteral("cTooltipBorder"), Chrome::tooltipBorder()},
        {QStringLiteral("cBarText"), Chrome::barText()},
        {QStringLiteral("sCard"), Screen::card()},
        {QStringLiteral("sFace"), Screen::face()},
        {QStringLiteral("sWell"), Screen::well()},
        {QStringLiteral("sBorder"), Screen::border()},
        {QStringLiteral("sBorderStrong"), Screen::borderStrong()},
        {QStringLiteral("sInk"), Screen::ink()},
        {QStringLiteral("sInkSoft"), Screen::inkSoft()},
        {QStringLiteral("sBody"), Screen::body()},
        {QStringLiteral("sMuted"), Screen::muted()},
        {QStringLiteral("sFaint"), Screen::faint()},
        {QStringLiteral("sBlue"), Screen::blue()},
        {QStringLiteral("sBlueHover"), Screen::blueHover()},
        {QStringLiteral("sBluePressed"), Screen::bluePressed()},
        {QStringLiteral("sBlueSoft"), Screen::blueSoft()},
    };
    // Takes the longest run of letters after the @, so a name ends at a semicolon, a space or a
    // digit and can hold letters only. Static, so the pattern is compiled once.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    out.reserve(css.size());
    // End of the last match, and so the start of the text not yet copied.
    qsizetype last = 0;
    for (auto it = token.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto found = colours.constFind(m.captured(1));
        // A name missing from the table stops a debug build and is printed as the message. In
        // release builds the check is compiled out and the first branch below copies the token as
        // written.
        Q_ASSERT_X(found != colours.constEnd(), "Theme::fillColours", qPrintable(m.captured(1)));
        // For "color: @text;" the match starts at 7 and ends at 12: this copies "color: ", the
        // value follows, and the ";" is left for the next turn or the tail.
        out += QStringView(css).mid(last, m.capturedStart() - last);
        if (found == colours.constEnd()) {
            out += m.captured(0);
        } else if (found->alpha() == 255) {
            // name() has no alpha part, hence the test for full opacity.
            out += found->name();
        } else {
            // Alpha is written as a number up to 255: a colour of 10, 20, 30 with alpha 90 gives
            // rgba(10, 20, 30, 90).
            out += QStringLiteral("rgba(%1, %2, %3, %4)")
                       .arg(found->red())
                       .arg(found->green())
                       .arg(found->blue())
                       .arg(found->alpha());
        }
        last = m.capturedEnd();
    }
    // Copies what follows the last name; a sheet without names is copied whole here, as last is
    // still 0.
    out += QStringView(css).mid(last);
    return out;
}

// Returns the rules for a row of buttons that look like one control. kitJoin squares the corners
// where buttons touch, and the margin of -1 px lets neighbouring 1 px borders overlap, so a joint
// is 1 px wide rather than 2. Colours are written in directly, without @names, so the text does
// not need fillColours().
QString Theme::choiceSwitchSheet()
{
    // Joined buttons of a choice switch: the chosen one filled with its tone's colour.
    QString css = QStringLiteral(R"(
QPushButton[kitJoin="first"] { border-top-right-radius: 0px; border-bottom-right-radius: 0px; }
QPushButton[kitJoin="middle"] { border-radius: 0px; margin-left: -1px; }
QPushButton[kitJoin="last"] { border-top-left-radius: 0px; border-bottom-left-radius: 0px; margin-left: -1px; }
)");
    // One block of rules per tone listed; a tone left out would get no checked fill from here. The
    // words buy and sell, styled in formAndWindowRules(), are not tone names, so the two sets of
    // rules do not meet.
    for (KitTone tone : {KitTone::Default, KitTone::Muted, KitTone::Profit, KitTone::Loss, KitTone::Accent,
                         KitTone::Warning, KitTone::Info}) {
        // For KitTone::Profit this is QPushButton[kitChoice="profit"]; the button's property has
        // to hold exactly the word from toneName().
        const QString sel = QStringLiteral("QPushButton[kitChoice=\"%1\"]").arg(toneName(tone));
        const QColor fill = toneColor(tone);
        // %1 to %4 are the selector, the muted text colour, the fill and the fill at about 89 % of
        // its brightness. The single arg() call replaces them together, repeated places included.
        // Unchecked buttons look the same whatever their tone; it shows only once they are
        // checked.
        css += QStringLiteral("%1 { font-weight: bold; font-size: 10px; color: %2; }\n"
                              "%1:checked { background: %3; border-color: %3; color: white; }\n"
                              "%1:checked:hover { background: %4; border-color: %4; }\n")
                   .arg(sel, textMuted().name(), fill.name(), fill.darker(112).name());
    }
    return css;
}

// Maps a tone to its palette colour. Default leaves the switch and takes the text colour, as would
// a value outside the enum, so each path has a result. The switch has no default label, which lets
// a compiler warn when an enumerator is not handled.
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

// Picks one of eleven fixed colours by position. Values out of range are clamped rather than
// wrapped: -3 gives the first, blue, while 11 and 40 both give entry 10, light slate.
QColor Theme::swatch(int index)
{
    // Built once, on the first call. Inserting or moving an entry changes which colour the indexes
    // after it stand for.
    static const QList<QColor> swatches = {
        QColor(0x25, 0x63, 0xeb), // blue
        QColor(0x7c, 0x3a, 0xed), // purple
        QColor(0x0d, 0x94, 0x88), // teal
        QColor(0x05, 0x96, 0x69), // emerald
        QColor(0xd9, 0x77, 0x06), // amber
        QColor(0xea, 0x58, 0x0c), // orange
        QColor(0x4f, 0x46, 0xe5), // indigo
        QColor(0x08, 0x91, 0xb2), // cyan
        QColor(0x65, 0xa3, 0x0d), // lime
        QColor(0x47, 0x55, 0x69), // slate
        QColor(0x64, 0x74, 0x8b), // light slate
    };
    // size() is not an int in each Qt version; the cast gives qBound() three ints. The list has
    // entries, so the upper bound is valid.
    return swatches[qBound(0, index, int(swatches.size()) - 1)];
}

// Gives the word for a tone as it appears in selectors. choiceSwitchSheet() builds its rules from
// these words, and other sections spell some of them out, as in kitTone="loss", so a word changed
// here has to change there too. Default and values outside the enum give "default".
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

// Paints a check box in the middle of rect. The box is 13 px wide whatever the size of rect, so it
// can reach beyond a smaller one. Frame and fill are drawn in each state; a mark is added only
// when enabled, a tick for checked and a dash for partly checked.
void Theme::paintTickBox(QPainter &p, const QRect &rect, Qt::CheckState state, bool enabled)
{
    const int s = 13;
    // The outline is 12 px wide and the 1 px pen adds half a pixel on each side, which makes 13.
    // For a rect of 21×21 at the origin the centre is 10, so the box starts at 10 - 6.5 + 0.5 = 4
    // and ends at 16.
    const QRectF r(rect.center().x() - s / 2.0 + 0.5, rect.center().y() - s / 2.0 + 0.5, s - 1, s - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Partly checked boxes are filled as well; the mark tells them from checked ones.
    const bool filled = state != Qt::Unchecked;
    const QColor on = Theme::profit();
    // Disabled is tested first and wins over the check state, here and for the brush.
    p.setPen(QPen(!enabled ? Theme::borderLight() : filled ? on : Theme::border(), 1));
    p.setBrush(!enabled ? Theme::surfaceAlt() : filled ? on : Theme::surface());
    p.drawRoundedRect(r, 2, 2);
    if (enabled && state == Qt::Checked) {
        QPainterPath tick;
        // With the box from 4 to 16 the tick runs from (7, 10.2) down to (9.3, 12.8) and up to
        // (13.2, 7.2).
        tick.moveTo(r.left() + 3, r.center().y() + 0.2);
        tick.lineTo(r.left() + 5.3, r.bottom() - 3.2);
        tick.lineTo(r.right() - 2.8, r.top() + 3.2);
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath() would otherwise also fill the open tick with the brush of the box.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (enabled && state == Qt::PartiallyChecked) {
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
        // With the same box, a line from (7, 10) to (13, 10).
        p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
    }
    p.restore();
}

// Paints one frame of a turning spinner: a faint full ring with a strong arc on it. angle is in
// degrees and grows clockwise; nothing is kept between calls, so the caller advances it and
// repaints. rect need not be square, as the ring takes the shorter side and is centred.
void Theme::paintSpinner(QPainter &p, const QRectF &rect, int angle, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    // A seventh of the side, but at least 1.5: a side of 14 gives 2, and a side of 7 would give 1
    // and is raised to 1.5.
    const qreal pen = qMax<qreal>(1.5, side / 7.0);
    // The stroke lies half outside its path, so the ring is made smaller by one pen width. Side 14
    // with pen 2 gives a path of 12 and an outer edge of 14.
    QRectF r(0, 0, side - pen, side - pen);
    r.moveCenter(rect.center());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = color;
    // Replaces the colour's own alpha; the arc below keeps it.
    track.setAlphaF(0.22);
    p.setPen(QPen(track, pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, from three o'clock and anticlockwise, hence the
    // minus sign and the factor. An angle of 90 starts the arc at -1440, which is six o'clock, and
    // the 100 degrees extend back from there. The start is thus the leading end and the rest
    // trails behind it as the angle grows.
    p.drawArc(r, -angle * 16, 100 * 16);
    p.restore();
}

// Sets a dynamic property that the sheet selects on and makes the matching rules apply at once. A
// plain setProperty() would store the value but leave the old look, since property selectors are
// matched when a widget is polished. widget must not be null.
void Theme::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // Spares the polish and repaint when the value stays the same.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Unpolish drops the styling worked out for the old value and polish matches the rules again,
    // so both have to follow setProperty().
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
