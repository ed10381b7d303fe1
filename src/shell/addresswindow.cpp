/*
 * Builds a small top-level window that shows a web address as read-only text, with one button to
 * copy it and one to close. The constructor creates the widgets, joins them through two nested
 * layouts, then sizes and centres the window. The line edit is where the address is kept, so the
 * copy button and address() give the same text.
 */
#include "shell/addresswindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

AddressWindow::AddressWindow(const QString &label, const QString &title, const QUrl &url, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_address(new QLineEdit(url.toString(), this))
{
    setObjectName(label);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window still ends the program while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *note = new QLabel(QStringLiteral("This page could not be opened in your web browser. "
                                           "Copy its address and open it there."),
                            this);
    note->setObjectName(QStringLiteral("addressNote"));
    note->setWordWrap(true);
    m_address->setObjectName(QStringLiteral("addressText"));
    m_address->setReadOnly(true);
    // Puts the cursor at the start, so that an address longer than the field shows its beginning
    // rather than its tail.
    m_address->setCursorPosition(0);

    auto *copy = new QPushButton(QStringLiteral("Copy address"), this);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    copy->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeAddressButton"));
    // The window is the context object, so the connection ends with it; the captured button is its
    // child and lives as long.
    connect(copy, &QPushButton::clicked, this, [this, copy] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(address());
        copy->setText(QStringLiteral("Copied"));
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(note);
    layout->addWidget(m_address);
    layout->addLayout(buttons);

    // The layout supplies the height hint, so this has to come after the widgets are added.
    resize(560, sizeHint().height());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString AddressWindow::address() const
{
    return m_address->text();
}
