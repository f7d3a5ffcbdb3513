// The forms and the screen transitions, offscreen.
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/support/device/MessageBoxCatcher.h"
#include "device/qpe/QPEApplication.h"
#include "device/app/Romwright.h"
#include "device/app/RomwrightConfirm.h"
#include "device/app/RomwrightExec.h"

namespace {

// The widgets Tab reaches from a widget, in order, until it comes back.
QList<QWidget*> tabCycle(QWidget* start) {
    // The start widget goes in unchecked. The focus chain is a ring, so the walk ends when it
    // comes back to start; widgets whose policy lacks Tab focus, such as labels, are stepped over.
    // Visibility is not looked at, so this works on forms that were never shown.
    QList<QWidget*> cycle{start};
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            cycle.append(w);
    return cycle;
}

// Remembers whether the main screen was still visible when a screen first showed.
class ShowWatcher : public QObject {
public:
    // Both widgets must outlive the first show; QObject drops the filter by itself when the
    // watcher is destroyed.
    ShowWatcher(QWidget* watched, QWidget* other) : other(other) { watched->installEventFilter(this); }
    int shows = 0;
    bool otherVisibleAtShow = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type test comes first, so only Show events raise the count, and the old count of 0
        // lets just the first one take the sample. A filter runs before the widget handles the
        // event.
        if (event->type() == QEvent::Show && shows++ == 0)
            otherVisibleAtShow = other->isVisible();
        // False lets the event go on to the widget, so watching changes nothing in what is tested.
        return false;
    }

private:
    QWidget* other;
};

// The cast holds only because main() below builds a QPEApplication; under QTEST_MAIN it would be
// invalid.
QPEApplication* qpeApp() { return static_cast<QPEApplication*>(qApp); }

} // namespace

// Each test gets its own set of screens from init() and loses it in cleanup(), while the
// application object is shared by all of them. Tests that need the event loop to end go through
// runLoop(); the others stay outside exec() and wait with QTest's own helpers.
class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // No device root: an update that starts finds no firmware and fails at once.
        qunsetenv("ROMWRIGHT_DEVICE_ROOT");
    }

    void init() { screens = new Romwright(nullptr, nullptr, Qt::WindowFlags()); }

    // Runs after a failed test too. The other two screens are reached through the main one, so
    // they must be deleted before it.
    void cleanup() {
        delete screens->confirmScreen;
        delete screens->execScreen;
        delete screens;
    }

    void formsAreBuiltAsDrawn() {
        Romwright& w = *screens;
        RomwrightConfirm& c = *w.confirmScreen;
        RomwrightExec& e = *w.execScreen;
        QCOMPARE(w.objectName(), QString("RomwrightBase"));
        QCOMPARE(c.objectName(), QString("RomwrightConfirmBase"));
        QCOMPARE(e.objectName(), QString("RomwrightExecBase"));
        QCOMPARE(w.size(), QSize(220, 290));
        QCOMPARE(c.size(), QSize(216, 290));
        QCOMPARE(e.size(), QSize(212, 290));
        for (QWidget* form : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&c), static_cast<QWidget*>(&e)}) {
            QCOMPARE(form->windowTitle(), QString("Flash ROM Update Program"));
            QVERIFY(form->isWindow());
            // Without a layout nothing moves the children when the form grows, which
            // maximizedScreensKeepTheirChildrenInPlace() relies on.
            QVERIFY(!form->layout());
        }

        struct Expected {
            QPushButton* button;
            const char* name;
            QRect geometry;
            const char* text;
            bool isDefault;
        };
        // Geometries are x, y, width and height within the form: pbNo ends at 150 + 60 = 210
        // across and 250 + 30 = 280 down, inside the 220 by 290 main form. In both forms the
        // default button is the one that backs out.
        const Expected buttons[] = {
            {w.pbYes, "pbYes", {20, 250, 60, 30}, "Yes", false},
            {w.pbNo, "pbNo", {150, 250, 60, 30}, "No", true},
            {c.pbCancel, "pbCancel", {140, 250, 60, 30}, "Cancel", true},
            {c.pbUpdate, "pbUpdate", {20, 250, 60, 30}, "Update", false},
        };
        // A failing QCOMPARE returns from the test function, so the rows after the first mismatch
        // are not checked.
        for (const Expected& b : buttons) {
            QCOMPARE(b.button->objectName(), QString(b.name));
            QCOMPARE(b.button->geometry(), b.geometry);
            QCOMPARE(b.button->text(), QString(b.text));
            QCOMPARE(b.button->isDefault(), b.isDefault);
        }
        // In full, line breaks and double spaces included.
        struct Label {
            QLabel* label;
            QRect geometry;
            const char* text;
        };
        const Label labels[] = {
            {w.TextLabel1,
             {10, 10, 210, 230},
             "\"This application updates the internal Flash\n"
             " ROM\"\n"
             "\n"
             "Warning!\n"
             "* Before the ROM update, you must first\n"
             "  backup any data that you want to keep\n"
             "* Remove any CF or SD cards prior to\n"
             "  the ROM update\n"
             "* You must perform a Full-Reset after the\n"
             "  update is complete\n"
             "* You must be connected to external AC\n"
             "  Power during the ROM update\n"
             "* Do not perform any other operations\n"
             "  during the ROM update\n"
             "* This application is for the QV-7300 only"},
            {c.TextLabel1,
             {10, 10, 200, 220},
             "After pressing the Update button, please\n"
             "wait for several seconds.  The Email and\n"
             "Battery charge LEDs will be lit with Green\n"
             "and Orange respectively.\n"
             "\n"
             "Please do not perform any operations on\n"
             "the QV-7300 while the LEDs are on.\n"
             "After several minutes, both LEDs will turn\n"
             "off.  Perform a Full-Reset after the LEDs\n"
             "turn off."},
            {e.TextLabel1,
             {10, 10, 200, 220},
             "Update in progress\n"
             "\n"
             "\n"
             "During the update the Email and Battery\n"
             "charge LEDs will be lit with Green and\n"
             "Orange respectively.  Please do not\n"
             "perform any operations on the QV-7300\n"
             "while the LEDs are on.  After several\n"
             "minutes, both LEDs will turn off. \n"
             "Perform a Full-Reset after the LEDs\n"
             "turn off."},
        };
        for (const Label& l : labels) {
            QCOMPARE(l.label->geometry(), l.geometry);
            QCOMPARE(l.label->text(), QString(l.text));
        }
        // The search is recursive, so no button may sit anywhere in the progress screen: once the
        // update is under way there is none to press.
        QCOMPARE(e.findChildren<QPushButton*>().size(), 0);
    }

    void metaObjectsComeFromTheDeclarations() {
        struct Row {
            const QMetaObject* meta;
            const char* name;
            const char* base;
            QStringList slotList;
        };
        // The slots are listed in the order in which their class declares them, and the lists are
        // compared in order, so reordering the declarations fails the test as well.
        const Row rows[] = {
            {&RomwrightBase::staticMetaObject, "RomwrightBase", "QWidget", {}},
            {&RomwrightConfirmBase::staticMetaObject, "RomwrightConfirmBase", "QWidget", {}},
            {&RomwrightExecBase::staticMetaObject, "RomwrightExecBase", "QWidget", {}},
            {&Romwright::staticMetaObject, "Romwright", "RomwrightBase", {"cancel()", "confirm()", "execupdate()"}},
            {&RomwrightConfirm::staticMetaObject, "RomwrightConfirm", "RomwrightConfirmBase", {"cancel()", "update()"}},
            {&RomwrightExec::staticMetaObject, "RomwrightExec", "RomwrightExecBase", {}},
        };
        for (const Row& row : rows) {
            // QCOMPARE compares C strings by their text, not by their addresses.
            QCOMPARE(row.meta->className(), row.name);
            QCOMPARE(row.meta->superClass()->className(), row.base);
            QStringList own;
            // Starting at methodOffset() leaves out inherited methods. A class that declares none
            // of its own skips the loop and yields the empty list its row expects.
            for (int i = row.meta->methodOffset(); i < row.meta->methodCount(); ++i) {
                QMetaMethod m = row.meta->method(i);
                // A signal or an invokable method added to one of these classes fails here, even
                // before the list is compared.
                QCOMPARE(m.methodType(), QMetaMethod::Slot);
                QCOMPARE(m.access(), QMetaMethod::Private);
                own << QString::fromLatin1(m.methodSignature());
            }
            QCOMPARE(own, row.slotList);
        }
    }

    void tabOrders() {
        // With two buttons the ring reads the same whichever way it runs, so what this proves is
        // that both take Tab and nothing else in the form does.
        QCOMPARE(tabCycle(screens->pbNo), (QList<QWidget*>{screens->pbNo, screens->pbYes}));
        RomwrightConfirm* c = screens->confirmScreen;
        QCOMPARE(tabCycle(c->pbCancel), (QList<QWidget*>{c->pbCancel, c->pbUpdate}));
        QCOMPARE(screens->TextLabel1->focusPolicy(), Qt::NoFocus);
    }

    void maximizedScreensKeepTheirChildrenInPlace() {
        qpeApp()->showMainWidget(screens, false);
        QVERIFY(QTest::qWaitForWindowExposed(screens));
        QVERIFY(screens->isMaximized());
        // The form must really have outgrown its drawn 220 by 290, or the unchanged positions
        // below would prove nothing.
        QVERIFY(screens->width() > 220 || screens->height() > 290);
        QCOMPARE(screens->pbYes->geometry(), QRect(20, 250, 60, 30));
        QCOMPARE(screens->pbNo->geometry(), QRect(150, 250, 60, 30));
        QCOMPARE(screens->TextLabel1->geometry(), QRect(10, 10, 210, 230));
    }

    void noEndsTheProgram() {
        qpeApp()->showMainWidget(screens, false);
        // The click waits for the loop to start, because a quit() made before exec() has no effect
        // and the loop would then run until the guard stops it.
        QTimer::singleShot(0, screens->pbNo, [this] { QTest::mouseClick(screens->pbNo, Qt::LeftButton); });
        QCOMPARE(runLoop(), 0);
        QVERIFY(!screens->isVisible());
        QVERIFY(!screens->confirmScreen->isVisible());
        QVERIFY(!screens->execScreen->isVisible());
    }

    void yesShowsTheConfirmationBeforeHidingTheMainScreen() {
        qpeApp()->showMainWidget(screens, false);
        QVERIFY(QTest::qWaitForWindowExposed(screens));
        // Installed only after the main screen is up and before the click, so the first Show it
        // sees is the one the click causes.
        ShowWatcher watcher(screens->confirmScreen, screens);
        QTest::mouseClick(screens->pbYes, Qt::LeftButton);
        // The click is delivered synchronously, so the confirmation has already been shown here
        // without a turn of the event loop.
        QCOMPARE(watcher.shows, 1);
        QVERIFY(watcher.otherVisibleAtShow);
        QVERIFY(screens->confirmScreen->isVisible());
        QVERIFY(screens->confirmScreen->isMaximized());
        QVERIFY(!screens->isVisible());
    }

    void cancelLeavesNoWindowVisible() {
        qpeApp()->showMainWidget(screens, false);
        // Both clicks happen in one turn of the loop, so the second depends on the first having
        // brought up the confirmation before it returned.
        QTimer::singleShot(0, screens, [this] {
            QTest::mouseClick(screens->pbYes, Qt::LeftButton);
            QTest::mouseClick(screens->confirmScreen->pbCancel, Qt::LeftButton);
        });
        // With its last window gone the program ends too.
        QCOMPARE(runLoop(), 0);
        QVERIFY(!screens->isVisible());
        QVERIFY(!screens->confirmScreen->isVisible());
        QVERIFY(!screens->execScreen->isVisible());
    }

    void updateShowsProgressAtOnceAndRunsTheUpdateFromTheLoop() {
        qpeApp()->showMainWidget(screens, false);
        QVERIFY(QTest::qWaitForWindowExposed(screens));
        QTest::mouseClick(screens->pbYes, Qt::LeftButton);
        // In place before the click that starts the update, so that the message box of the failure
        // is caught whenever it comes.
        MessageBoxCatcher catcher;
        QTest::mouseClick(screens->confirmScreen->pbUpdate, Qt::LeftButton);
        // Still inside nothing but the click: the update has not run yet.
        QVERIFY(screens->execScreen->isVisible());
        QVERIFY(screens->execScreen->isMaximized());
        // The confirmation stays up behind the progress screen for now; it goes only when the
        // update has failed, as checked at the end.
        QVERIFY(screens->confirmScreen->isVisible());
        QVERIFY(!screens->isVisible());
        QCOMPARE(catcher.caught.size(), 0);
        // Without firmware to look at it fails its first check and takes every screen down.
        QTRY_COMPARE(catcher.caught.size(), 1);
        // Waited for separately, since the box may be caught before the screens are taken down.
        QTRY_VERIFY(!screens->execScreen->isVisible());
        QVERIFY(!screens->confirmScreen->isVisible());
        QVERIFY(!screens->isVisible());
    }

    void aFailedUpdateEndsTheProgram() {
        qpeApp()->showMainWidget(screens, false);
        MessageBoxCatcher catcher;
        QTimer::singleShot(0, screens, [this] {
            QTest::mouseClick(screens->pbYes, Qt::LeftButton);
            QTest::mouseClick(screens->confirmScreen->pbUpdate, Qt::LeftButton);
        });
        // 0 means that the program ended by itself; had the failure left the loop running, the
        // guard would give 99.
        QCOMPARE(runLoop(), 0);
        QCOMPARE(catcher.caught.size(), 1);
        // Indexing is safe because the size check above returns from the test on any count but
        // one.
        QCOMPARE(catcher.caught[0].text, QString("This Application is only for QV-7300."));
    }

private:
    // Runs the application's loop as main() does; a stuck loop ends the test
    // with an exit code no screen gives.
    static int runLoop() {
        // Local, so it dies with the call and cannot fire into the loop of a later test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(99); });
        // Ten seconds, counted from just before the loop starts.
        guard.start(10000);
        return qApp->exec();
    }

    // Owned by the test between init() and cleanup().
    Romwright* screens = nullptr;
};

int main(int argc, char** argv) {
    // Built before the test object and destroyed after it, as widgets need a living application.
    // It also takes Qt's own options out of argc and argv, so that qExec() sees only what is left.
    QPEApplication app(argc, argv, QPEApplication::GuiClient);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreensTest.moc"
