/*
 * Runs the event loop for the main screen and returns its exit code.
 */
#include "QPEApplication.h"
#include "Romwright.h"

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
