/*
 * Runs the event loop around the main screen, which is destroyed before the application object,
 * and returns the loop's exit code.
 */
#include "device/qpe/QPEApplication.h"
#include "device/app/Romwright.h"

int main(int argc, char** argv) {
    QPEApplication a(argc, argv, QPEApplication::GuiClient);
    int result;
    {
        Romwright w(nullptr, nullptr, Qt::WindowFlags());
        a.showMainWidget(&w, false);
        result = a.exec();
    }
    return result;
}
