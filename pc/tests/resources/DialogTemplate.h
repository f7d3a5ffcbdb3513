// A dialog template as stored in a resource, both the plain and the extended form.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DialogControl {
    DWORD id = 0;
    std::wstring className; // predefined classes by name, upper case
    std::wstring text;
    WORD textOrdinal = 0; // a resource number in place of the text (pictures)
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring menu;
    std::wstring windowClass;
    std::wstring caption;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::wstring face;
    std::vector<DialogControl> controls;
};

// False when the bytes end before the template does.
bool parseDialogTemplate(const std::string& bytes, DialogTemplate& out);
