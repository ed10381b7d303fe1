/*
 * Builds a dialog with a single Close button around a scrolling two-column list generated from the
 * key map. The list is filled once in the constructor, so an open window does not follow later
 * changes to the map.
 */
#include "workspace/keyboardshortcutswindow.h"

#include "app/workspace/keymap.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kListHeight = 440;
} // namespace

KeyboardShortcutsWindow::KeyboardShortcutsWindow(QWidget *host, int animationMs)
    : DialogWindow(host, animationMs)
{
    setObjectName(QStringLiteral("keyboardShortcutsWindow"));
    setTitle(QStringLiteral("Keyboard Shortcuts"));
    setSubtitle(QStringLiteral("Every key of the terminal"));
    setDialogWidth(460);
    setOkLabel(QStringLiteral("Close"));
    setShowCancel(false);
    setShowHelp(false);
    setContent(buildList());
    connect(this, &DialogWindow::submitted, this, [this] { setOpen(false); });
    // The window must be created with new, since it deletes itself. deleteLater() waits for the
    // event loop, so the code that emits closed can still finish.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

QWidget *KeyboardShortcutsWindow::buildList()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("keyboardShortcutsList"));
    auto *grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 8, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    QString section;
    int row = 0;
    for (const KeyMapRow &line : KeyMap::rows()) {
        // A heading is added whenever the title differs from the previous row's, so rows of one
        // section must be adjacent or their heading appears twice. A section with two keys takes
        // grid rows 0 to 2, and the next heading lands on row 3 with 8 pixels above it.
        if (line.contextTitle != section) {
            section = line.contextTitle;
            auto *title = new QLabel(section, list);
            title->setProperty("kitRole", QStringLiteral("sectionTitle"));
            title->setContentsMargins(0, row > 0 ? 8 : 0, 0, 2);
            grid->addWidget(title, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
        }
        auto *keys = new QLabel(line.keys, list);
        keys->setProperty("kitRole", QStringLiteral("tag"));
        keys->setProperty("kitTone", QStringLiteral("muted"));
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        auto *what = new QLabel(line.description, list);
        what->setObjectName(QStringLiteral("shortcutDescription"));
        what->setWordWrap(true);
        grid->addWidget(keys, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(what, row++, 1);
    }
    // The empty last row takes up spare height, so a short list stays packed at the top.
    grid->setRowStretch(row, 1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("keyboardShortcutsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(kListHeight);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the list here.
    scroll->setWidget(list);
    return scroll;
}
