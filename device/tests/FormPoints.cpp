// Where the device updater's screens have their buttons, for the drivers that
// click them with the pointer: one line per button, "form button x y", the
// button's centre in the form's own coordinates. The forms place their
// children at fixed points, so the offscreen forms give the points on any display.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

#include "device/app/RomwrightBase.h"
#include "device/app/RomwrightConfirmBase.h"

namespace {

void printButtons(const QWidget& form) {
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        const QRect place = button->geometry();
        std::printf("%s %s %d %d\n", qPrintable(form.objectName()), qPrintable(button->objectName()),
                    place.x() + place.width() / 2, place.y() + place.height() / 2);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    printButtons(RomwrightBase());
    printButtons(RomwrightConfirmBase());
    return 0;
}
