/*
 * Gives the resource tests one module to read from, chosen at build time: with ROMWRIGHT_EXE
 * defined, that program file loaded as data, otherwise the running test program itself. The
 * lookups all go through programModule, so the tests see the same module.
 */
#include "pc/tests/resources/ProgramModule.h"

#include "tests/support/pc/TestEnvironment.h"

#include <cstdlib>
#include <cstdio>

namespace {

#ifdef ROMWRIGHT_EXE
std::wstring widen(const std::string& s) {
    // The length -1 makes the count include the terminating zero, so "abc" gives 4 and the last
    // character is dropped afterwards.
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    w.resize(n - 1);
    return w;
}
#endif

BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR out) {
    reinterpret_cast<std::wstring*>(out)->push_back(static_cast<wchar_t>(lang));
    return TRUE;
}

} // namespace

std::wstring programPath() {
#ifdef ROMWRIGHT_EXE
    return widen(windowsPathOf(ROMWRIGHT_EXE));
#else
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
#endif
}

HMODULE programModule() {
#ifdef ROMWRIGHT_EXE
    // Loaded once, on the first call. As a data file the program's code is not run and its imports
    // are not resolved.
    static HMODULE module = LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "cannot load %s as data (error %lu)\n", ROMWRIGHT_EXE, GetLastError());
        std::abort();
    }
    return module;
#else
    return GetModuleHandleW(nullptr);
#endif
}

std::string resourceBytes(LPCSTR type, WORD id) {
    HRSRC found = FindResourceA(programModule(), MAKEINTRESOURCEA(id), type);
    if (!found)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(programModule(), found)));
    // The explicit size keeps zero bytes inside the resource.
    return std::string(data, SizeofResource(programModule(), found));
}

std::wstring resourceLanguages(LPCSTR type, WORD id) {
    std::wstring languages;
    EnumResourceLanguagesA(programModule(), type, MAKEINTRESOURCEA(id), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}
