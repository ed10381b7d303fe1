/*
 * Checks DialogWindow and ConfirmDialog over a window that holds a button and a text field. Most
 * tests create a dialog without animation, so opening and closing can be compared on the very next
 * line; one uses a short fade and waits for its signals. A test opens the dialog, sends keys or
 * clicks to children found by object name, and compares signals, focus, geometry and open state.
 * The widgets behind the dialog show whether input is held back while it is open and let through
 * afterwards. Each test starts with a new window, and the dialog is deleted by the test or goes
 * with its host.
 */
#include "ui/kit/confirmdialog.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

class TstKitDialogWindow : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    // Host of the dialogs from makeDialog(), and the button whose click count shows whether the
    // window behind is blocked.
    QPushButton *m_behind = nullptr;
    QLineEdit *m_behindField = nullptr;

    // Returns a closed dialog with one text field as its content. The test deletes it; when a
    // failed check returns early, it goes with its host m_behind in cleanup(). With 0 ms there is
    // no fade to wait for.
    DialogWindow *makeDialog(int animationMs = 0)
    {
        auto *d = new DialogWindow(m_behind, animationMs);
        d->setTitle(QStringLiteral("New Position"));
        auto *content = new QWidget;
        auto *lay = new QVBoxLayout(content);
        auto *field = new QLineEdit(content);
        // The tests look the field up by this name, also through their data columns, so it must
        // match "qtyField" there.
        field->setObjectName(QStringLiteral("qtyField"));
        lay->addWidget(field);
        d->setContent(content);
        return d;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_window = new QWidget;
        m_window->resize(1000, 700);
        auto *lay = new QVBoxLayout(m_window);
        m_behind = new QPushButton(QStringLiteral("Behind"), m_window);
        m_behindField = new QLineEdit(m_window);
        lay->addWidget(m_behind);
        lay->addWidget(m_behindField);
        lay->addStretch(1);
        m_window->show();
        m_window->activateWindow();
        // Active, not just exposed: the tests compare the focus widget, and focus is given only in
        // an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void submitOnlyWhenOkEnabled_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("submits");
        // Two submits, because the test tries both ways: Return in the field and a click on OK.
        QTest::newRow("enabled") << false << false << 2;
        QTest::newRow("disabled") << true << false << 0;
        QTest::newRow("busy") << false << true << 0;
        QTest::newRow("disabled and busy") << true << true << 0;
    }
    void submitOnlyWhenOkEnabled()
    {
        QFETCH(bool, disabled);
        QFETCH(bool, busy);
        QFETCH(int, submits);
        DialogWindow *d = makeDialog();
        QSignalSpy submitted(d, &DialogWindow::submitted);
        d->setOpen(true);
        // Set after opening, so the change has to reach a dialog that is already shown.
        d->setOkDisabled(disabled);
        d->setOkBusy(busy);
        // Either state disables the button, while isBusy() on the next line reports only the busy
        // one.
        QCOMPARE(d->okButton()->isEnabled(), !disabled && !busy);
        QCOMPARE(d->okButton()->isBusy(), busy);

        auto *field = d->findChild<QLineEdit *>(QStringLiteral("qtyField"));
        QTRY_COMPARE(QApplication::focusWidget(), field); // the first field has the focus
        // Return in the field must obey the same lock as the button: disabled or busy, neither
        // this nor the click below may submit.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::mouseClick(d->findChild<KitButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(submitted.count(), submits);
        QVERIFY(d->isOpen()); // the view closes it
        delete d;
    }

    void keysOfTheFooter_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("submits");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("Enter in a field submits") << "qtyField" << int(Qt::Key_Return) << 1 << 0 << true;
        QTest::newRow("keypad Enter in a field") << "qtyField" << int(Qt::Key_Enter) << 1 << 0 << true;
        QTest::newRow("Enter on OK submits") << "okButton" << int(Qt::Key_Return) << 1 << 0 << true;
        // Enter acts on the focused button here and does not submit the form: no submit, one
        // cancelClicked, dialog closed.
        QTest::newRow("Enter on Cancel presses it") << "cancelButton" << int(Qt::Key_Return) << 0 << 1 << false;
        // Escape closes the dialog without cancelClicked, so code connected to Cancel does not run
        // for it.
        QTest::newRow("Escape in a field cancels") << "qtyField" << int(Qt::Key_Escape) << 0 << 0 << false;
        QTest::newRow("Escape on OK cancels") << "okButton" << int(Qt::Key_Escape) << 0 << 0 << false;
    }
    void keysOfTheFooter()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, submits);
        QFETCH(int, cancels);
        QFETCH(bool, openAfter);
        DialogWindow *d = makeDialog();
        QSignalSpy submitted(d, &DialogWindow::submitted);
        QSignalSpy cancelled(d, &DialogWindow::cancelClicked);
        d->setOpen(true);
        // The focus column holds an object name, so fields and buttons are found alike through
        // QWidget.
        auto *target = d->findChild<QWidget *>(focus);
        target->setFocus(Qt::TabFocusReason);
        // The keypad's Enter is a key of its own and arrives with the keypad modifier; both keys
        // must submit.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(submitted.count(), submits);
        QCOMPARE(cancelled.count(), cancels);
        QCOMPARE(d->isOpen(), openAfter);
        delete d;
    }

    // Walks through the guard on typed input: untouched, Escape closes; after typing, Escape opens
    // a question; Escape there returns to the form; confirming closes it.
    void escapeAsksBeforeDroppingChangedEntries()
    {
        DialogWindow *d = makeDialog();
        DialogEdits &edits = DialogEdits::of(*d);
        // Watching starts before the dialog opens and goes on when it is closed and opened again,
        // as the second half relies on.
        edits.watch();
        d->setOpen(true);
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("qtyField"));
        // Unchanged: Escape closes at once. A field filled by the form itself changes nothing either.
        field->setText(QStringLiteral("75"));
        QVERIFY(!edits.isDirty());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!d->isOpen());

        d->setOpen(true);
        // A field the form adds later counts too.
        auto *late = new QLineEdit(d->content());
        late->setObjectName(QStringLiteral("lateField"));
        d->content()->layout()->addWidget(late);
        // A layout shows a widget added to a visible parent only on a later pass of the event
        // loop, so typing waits for that.
        QTRY_VERIFY(late->isVisible());
        QTest::keyClicks(late, QStringLiteral("5"));
        QVERIFY(edits.isDirty());
        QTest::keyClick(late, Qt::Key_Escape);
        // With typed input the same key leaves the dialog open and puts a question over it.
        QVERIFY(d->isOpen());
        ConfirmDialog *ask = edits.question();
        QVERIFY(ask && ask->isOpen());
        QCOMPARE(ask->severity(), ConfirmDialog::Severity::Warning);
        // Escape again only answers the question: the form stays, with what was typed.
        QTRY_VERIFY(ask->isSettled());
        // Sent to whatever has the focus. The question must have taken it, or this Escape would
        // land in the form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(d->isOpen());
        // The answered question goes away a little later; question() then returns null.
        QTRY_VERIFY(!edits.question());
        QCOMPARE(late->text(), QStringLiteral("5"));
        // Asked again and confirmed with Enter on its button: the form goes.
        late->setFocus();
        QTest::keyClick(late, Qt::Key_Escape);
        // Fetched anew, since the pointer from the first round belongs to a question that is gone.
        ask = edits.question();
        QVERIFY(ask);
        QTRY_VERIFY(ask->isSettled());
        // Enter presses the focused button, so the focus is put on the confirming one first.
        ask->confirmButton()->setFocus();
        QTest::keyClick(ask->confirmButton(), Qt::Key_Return);
        QVERIFY(!d->isOpen());
        delete d;
    }

    void coversWindowCentredAndModal()
    {
        DialogWindow *d = makeDialog();
        d->setDialogWidth(580);
        QSignalSpy behindClicked(m_behind, &QPushButton::clicked);
        QShortcut shortcut(QKeySequence(Qt::Key_F2), m_window);
        QSignalSpy shortcutSpy(&shortcut, &QShortcut::activated);
        d->setOpen(true);

        OverlayLayer *layer = d->layer();
        QVERIFY(layer->isVisible());
        // The layer is a child of the window, so covering it means the window's own rectangle,
        // starting at 0, 0.
        QCOMPARE(layer->geometry(), m_window->rect());
        QCOMPARE(d->width(), 580);
        // With a width of 580 in a window of 1000 the left edge is at 210, and both centres come
        // to 499.
        QCOMPARE(d->geometry().center().x(), m_window->rect().center().x());
        // One pixel of play for rounding: a dialog 301 high can start at 199 or 200 in a window
        // 700 high, with its centre at 349 or 350.
        QVERIFY(qAbs(d->geometry().center().y() - m_window->rect().center().y()) <= 1);

        // QTest hands the event straight to the button, so lying under the layer would not by
        // itself stop the click.
        QTest::mouseClick(m_behind, Qt::LeftButton);
        QCOMPARE(behindClicked.count(), 0);
        m_behindField->setFocus();
        QTest::keyClicks(m_behindField, QStringLiteral("abc"));
        QCOMPARE(m_behindField->text(), QString());
        // A shortcut of the window must be silent too, not only the widgets under the layer.
        QTest::keyClick(m_window, Qt::Key_F2);
        QCOMPARE(shortcutSpy.count(), 0);

        d->setOpen(false);
        QVERIFY(!layer->isVisible());
        // The same click and key again with the dialog closed: they count now, so the zeros above
        // came from the open dialog.
        QTest::mouseClick(m_behind, Qt::LeftButton);
        QCOMPARE(behindClicked.count(), 1);
        QTest::keyClick(m_window, Qt::Key_F2);
        QCOMPARE(shortcutSpy.count(), 1);
        delete d;
    }

    void closeMarkCancelAndHelp_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("cancelHandler");
        QTest::addColumn<bool>("closeOnRequest");
        QTest::addColumn<int>("closeRequests");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("close mark") << "dialogClose" << false << true << 1 << 0 << false;
        // The close mark only asks: closeRequested is sent either way, and without
        // close-on-request the dialog stays open.
        QTest::newRow("close mark, view keeps it") << "dialogClose" << false << false << 1 << 0 << true;
        // By default Cancel sends cancelClicked and then counts as a close request as well, hence
        // one of each.
        QTest::newRow("cancel as close") << "cancelButton" << false << true << 1 << 1 << false;
        // With setCancelClosesDialog(false) only cancelClicked is sent, and the dialog stays open
        // although it would close on request.
        QTest::newRow("cancel with handler") << "cancelButton" << true << true << 0 << 1 << true;
        QTest::newRow("help without handler") << "helpButton" << false << true << 0 << 0 << true;
    }
    void closeMarkCancelAndHelp()
    {
        QFETCH(QString, button);
        QFETCH(bool, cancelHandler);
        QFETCH(bool, closeOnRequest);
        QFETCH(int, closeRequests);
        QFETCH(int, cancels);
        QFETCH(bool, openAfter);
        DialogWindow *d = makeDialog();
        d->setCloseOnRequest(closeOnRequest);
        QSignalSpy closeSpy(d, &DialogWindow::closeRequested);
        QSignalSpy cancelSpy(d, &DialogWindow::cancelClicked);
        if (cancelHandler)
            d->setCancelClosesDialog(false);
        d->setOpen(true);
        // Looked up by the common base class, so one test body serves every button named in the
        // data.
        auto *b = d->findChild<QAbstractButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(closeSpy.count(), closeRequests);
        QCOMPARE(cancelSpy.count(), cancels);
        QCOMPARE(d->isOpen(), openAfter);
        delete d;
    }

    void footerOrderAndCustomFooter()
    {
        DialogWindow *d = makeDialog();
        d->setOkLabel(QStringLiteral("Place Order"));
        d->setOpen(true);
        auto *ok = d->okButton();
        auto *cancel = d->cancelButton();
        auto *help = d->helpButton();
        QCOMPARE(ok->text(), QStringLiteral("Place Order"));
        QCOMPARE(help->text(), QStringLiteral("Help"));
        QVERIFY(!help->icon().isNull());
        QVERIFY(ok->x() < cancel->x());
        // Measured from the right edge of Cancel to the left edge of Help.
        QVERIFY(help->x() - (cancel->x() + cancel->width()) > 40); // a gap before Help

        d->setShowHelp(false);
        QVERIFY(!help->isVisible());
        auto *own = new QLabel(QStringLiteral("own footer"));
        // The own footer takes the place of the standard buttons at once, even in an open dialog.
        // They are hidden but still exist, so the pointers can be read below.
        d->setFooter(own);
        QVERIFY(own->isVisible());
        QVERIFY(!ok->isVisible() && !cancel->isVisible());
        delete d;
    }

    void subtitleAndTabs()
    {
        DialogWindow *d = makeDialog();
        d->setSubtitle(QStringLiteral("Market order"));
        // Each tab is an id followed by its label; the id is what activeTab() and tabChanged
        // carry.
        d->setTabs({{QStringLiteral("m"), QStringLiteral("Market")}, {QStringLiteral("l"), QStringLiteral("Limit")}});
        d->setActiveTab(QStringLiteral("m"));
        // Created after the first tab is set, so the spy counts only the click.
        QSignalSpy tabs(d, &DialogWindow::tabChanged);
        d->setOpen(true);
        // Set in mixed case and shown in capitals.
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->text(), QStringLiteral("MARKET ORDER"));
        // A tab's button is named "tab_" plus its id.
        QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("tab_l")), Qt::LeftButton);
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.first().at(0).toString(), QStringLiteral("l"));
        QCOMPARE(d->activeTab(), QStringLiteral("l"));
        delete d;
    }

    void movedByTitleBarOnly()
    {
        DialogWindow *d = makeDialog();
        d->setOpen(true);
        const QPoint start = d->pos();
        // Gives a late layout pass the chance to shift the dialog, which would spoil the positions
        // compared below.
        QTest::qWait(20);
        QCOMPARE(d->pos(), start); // settled at once
        auto *content = d->findChild<QWidget *>(QStringLiteral("dialogContent"));
        // A full drag by 100, 60 inside the content, which must leave the dialog where it is.
        QTest::mousePress(content, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(content, QPoint(105, 65));
        QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(105, 65));
        QCOMPARE(d->pos(), start);

        auto *bar = d->findChild<QWidget *>(QStringLiteral("dialogTitleBar"));
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mouseMove(bar, QPoint(140, 60));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(140, 60));
        // From 40, 10 to 140, 60 on the bar is a move by 100, 50, and the dialog follows exactly.
        QCOMPARE(d->pos(), start + QPoint(100, 50));
        // stops where released
        QTest::mouseMove(bar, QPoint(200, 100));
        QCOMPARE(d->pos(), start + QPoint(100, 50));

        // the position lasts until the dialog closes
        d->setOpen(false);
        d->setOpen(true);
        QCOMPARE(d->pos(), start);
        delete d;
    }

    void growsDownwardWhileOpen()
    {
        // A line that appears in an open dialog moves its bottom edge only: the title bar stays under the pointer.
        DialogWindow *d = makeDialog();
        d->setOpen(true);
        // The measurements below need the final size, so the first layout has to be finished.
        QTRY_VERIFY(d->isSettled());
        const QRect before = d->geometry();
        QCOMPARE(before.center().x(), m_window->rect().center().x());
        auto *line = new QLabel(QStringLiteral("Something went wrong"));
        // A fixed height makes the growth exact: the line plus one layout spacing, so a spacing of
        // 6 would add 46.
        line->setFixedHeight(40);
        d->content()->layout()->addWidget(line);
        QTRY_COMPARE(d->height(), before.height() + 40 + d->content()->layout()->spacing());
        QCOMPARE(d->geometry().top(), before.top());
        QCOMPARE(d->geometry().left(), before.left());

        // Taller than the room below: it moves up only as far as it must.
        line->setFixedHeight(m_window->height() - before.top());
        QTRY_VERIFY(d->height() > before.height() + 100);
        QVERIFY(d->geometry().bottom() < m_window->height());
        QVERIFY(d->geometry().top() < before.top());
        QVERIFY(d->geometry().top() >= 0);

        // Opened again, it is centred for its new height.
        line->setFixedHeight(40);
        // Closing drops the position reached while growing; the next opening computes it afresh.
        d->setOpen(false);
        d->setOpen(true);
        QVERIFY(qAbs(d->geometry().center().y() - m_window->rect().center().y()) <= 1);
        delete d;
    }

    void fadesInAndOut()
    {
        DialogWindow *d = makeDialog(40);
        QSignalSpy opened(d, &DialogWindow::opened);
        QSignalSpy closed(d, &DialogWindow::closed);
        d->setOpen(true);
        // isOpen() changes at once with setOpen(), while the layer is still fading in.
        QVERIFY(d->isOpen());
        QVERIFY(d->layer()->isVisible());
        // 2000 ms is only the limit; the wait ends as soon as the signal arrives.
        QVERIFY(opened.wait(2000));
        QVERIFY(d->isVisible());
        QCOMPARE(d->layer()->progress(), 1.0);
        d->setOpen(false);
        // Closed for the program already, but the layer may be hidden only by the time closed is
        // sent.
        QVERIFY(!d->isOpen());
        QVERIFY(closed.wait(2000));
        QVERIFY(!d->layer()->isVisible());
        delete d;
    }

    void deletingTheDialogRemovesItsLayer()
    {
        DialogWindow *d = makeDialog();
        d->setOpen(true);
        // A QPointer turns null when its object is destroyed, so it can still be asked after the
        // delete.
        QPointer<OverlayLayer> layer = d->layer();
        delete d;
        QVERIFY(layer.isNull());
        QSignalSpy behindClicked(m_behind, &QPushButton::clicked);
        QTest::mouseClick(m_behind, Qt::LeftButton);
        QCOMPARE(behindClicked.count(), 1);
    }

    void diesWithItsHost_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("open");
        QTest::newRow("dialog, open") << false << true;
        // The layer exists before the first opening, so a dialog that was never shown must clean
        // up as well.
        QTest::newRow("dialog, closed") << false << false;
        QTest::newRow("confirmation, open") << true << true;
    }

    void diesWithItsHost()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, open);
        // The host is a view inside the window, as the workspace hosts its views; the dialog covers the window.
        auto *host = new QWidget(m_window);
        m_window->layout()->addWidget(host);
        host->show();
        // Taken with the host but without the dialog. One fewer at the end means that the host
        // went and no layer stayed behind.
        const qsizetype children = m_window->children().size();
        QPointer<DialogWindow> d = confirm ? new ConfirmDialog(host, 0) : new DialogWindow(host, 0);
        QPointer<OverlayLayer> layer = d->layer();
        // The layer is a child of the window, not of the host, so deleting the host does not
        // remove it through Qt's parent ownership alone.
        QCOMPARE(layer->parentWidget(), m_window);
        d->setOpen(open);
        QCOMPARE(layer->isVisible(), open);

        delete host; // the view forgets its dialog
        QVERIFY(d.isNull());
        QVERIFY(layer.isNull());
        QCOMPARE(m_window->children().size(), children - 1);
        QSignalSpy behindClicked(m_behind, &QPushButton::clicked);
        QTest::mouseClick(m_behind, Qt::LeftButton);
        QCOMPARE(behindClicked.count(), 1);
    }

    void hiddenWhileItsHostIsHidden()
    {
        auto *host = new QWidget(m_window);
        m_window->layout()->addWidget(host);
        host->show();
        DialogWindow *d = new DialogWindow(host, 0);
        d->setOpen(true);
        QVERIFY(d->isVisible());

        host->hide();
        // Open and visible are separate here: a hidden host hides the layer, but the dialog stays
        // open.
        QVERIFY(d->isOpen());
        QVERIFY(!d->layer()->isVisible());
        QSignalSpy behindClicked(m_behind, &QPushButton::clicked);
        QTest::mouseClick(m_behind, Qt::LeftButton); // nothing modal is left over the window
        QCOMPARE(behindClicked.count(), 1);

        host->show();
        // Showing the host is enough to bring the dialog back, without another setOpen().
        QVERIFY(d->layer()->isVisible());
        QVERIFY(d->isVisible());
        QTest::mouseClick(m_behind, Qt::LeftButton);
        // Still 1: the dialog blocks the window again.
        QCOMPARE(behindClicked.count(), 1);
        delete host;
    }

    void coversTheWindowItsHostWasPlacedIn()
    {
        // A view builds its dialogs before the workspace places it.
        auto *host = new QWidget;
        // The host has no parent yet and is its own window, so the layer cannot be given its final
        // parent here.
        DialogWindow *d = new DialogWindow(host, 0);
        // Adding the host to the layout makes it a child of m_window; opening must then use that
        // window.
        m_window->layout()->addWidget(host);
        d->setOpen(true);
        QCOMPARE(d->layer()->parentWidget(), m_window);
        QCOMPARE(d->layer()->geometry(), m_window->rect());
        QVERIFY(d->isVisible());
        delete host;
        // findChildren() searches the whole tree, so a layer left at any depth would be found.
        QVERIFY(m_window->findChildren<OverlayLayer *>().isEmpty());
    }
};

QTEST_MAIN(TstKitDialogWindow)
#include "tst_kitdialogwindow.moc"
