// The module whose resources the tests read: the built program, loaded as data.
#pragma once

#include <windows.h>

#include <string>

HMODULE programModule();
std::wstring programPath();

// The raw bytes of one resource in any language; empty when it is missing.
std::string resourceBytes(LPCSTR type, WORD id);

// Every language in which the module holds the resource.
std::wstring resourceLanguages(LPCSTR type, WORD id);
