/*
 * A 10 ms timer finds the active modal message box, records it and closes it; it still fires while
 * a box's own event loop blocks the test.
 */
#include "tests/support/device/MessageBoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher() {
    connect(&poll, &QTimer::timeout, this, &MessageBoxCatcher::dismissActiveBox);
    poll.start(10);
}

void MessageBoxCatcher::dismissActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Recorded before the click, since closing may destroy the box.
    caught.append({box->windowTitle(), box->text(), static_cast<int>(box->icon()), box->parentWidget(),
                   static_cast<int>(box->buttons().size())});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
