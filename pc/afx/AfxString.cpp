#include "AfxString.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "WinApp.h"

BOOL CString::LoadString(UINT id)
{
    // LoadStringA gives no length up front; grow until the text fits.
    std::vector<char> buffer(256);
    for (;;) {
        int length = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(),
                                   static_cast<int>(buffer.size()));
        if (length <= 0) {
            m_text.clear();
            return FALSE;
        }
        if (length < static_cast<int>(buffer.size()) - 1) {
            m_text.assign(buffer.data(), length);
            return TRUE;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        m_text.clear();
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    va_end(again);
    m_text.assign(buffer.data(), length);
}

CString AfxLoadString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
