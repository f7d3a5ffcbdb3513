#include "WizardDriver.h"

#include "TestEnvironment.h"

std::string programPath() { return windowsPathOf(ROMWRIGHT_PROGRAM); }

std::string programString(UINT id) {
    static HMODULE program = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[4096] = "";
    int length = program ? LoadStringA(program, id, text, sizeof text) : 0;
    return std::string(text, length > 0 ? length : 0);
}
