/*
 * Decodes the bytes of a dialog resource into a DialogTemplate. A cursor walks the bytes once from
 * front to back, so the reads must follow the stored order exactly: the header, the optional font,
 * then the controls. Running out of bytes does not stop the walk; it sets a flag that stays set,
 * later reads of words give zero, and parseDialogTemplate returns the flag at the end.
 */
#include "pc/tests/resources/DialogTemplate.h"

#include <cwctype>

namespace {

// Keeps a reference to the bytes, not a copy, so the string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }

    WORD word() {
        if (m_pos + 2 > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        // Little-endian: the bytes 34 12 give 0x1234. The casts to unsigned char stop bytes from
        // 0x80 up from being sign-extended into the high half.
        WORD w = static_cast<unsigned char>(m_bytes[m_pos]) | static_cast<unsigned char>(m_bytes[m_pos + 1]) << 8;
        m_pos += 2;
        return w;
    }

    DWORD dword() {
        // The low half is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        DWORD low = word();
        return low | static_cast<DWORD>(word()) << 16;
    }

    BYTE byte() {
        if (m_pos + 1 > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<BYTE>(m_bytes[m_pos++]);
    }

    std::wstring string() {
        std::wstring s;
        // A failed read returns 0 and clears m_ok, so a string without its terminator still ends
        // the loop.
        for (WORD c = word(); m_ok && c != 0; c = word())
            s.push_back(static_cast<wchar_t>(c));
        return s;
    }

    // A string, a resource number (0xFFFF, number) or nothing (0).
    std::wstring stringOrOrdinal(WORD& ordinal) {
        ordinal = 0;
        WORD first = word();
        if (first == 0xFFFF) {
            ordinal = word();
            return {};
        }
        std::wstring s;
        for (WORD c = first; m_ok && c != 0; c = word())
            s.push_back(static_cast<wchar_t>(c));
        return s;
    }

    // Rounds the position up to a multiple of 4, counted from the start of the bytes: 26 becomes
    // 28, and 28 stays.
    void alignDword() { m_pos = (m_pos + 3) & ~size_t(3); }
    void skip(size_t n) { m_pos += n; }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Numbers outside the six known ones become text such as #134, so that a comparison in a test
// still shows what was stored.
std::wstring predefinedClass(WORD ordinal) {
    switch (ordinal) {
    case 0x80:
        return L"BUTTON";
    case 0x81:
        return L"EDIT";
    case 0x82:
        return L"STATIC";
    case 0x83:
        return L"LISTBOX";
    case 0x84:
        return L"SCROLLBAR";
    case 0x85:
        return L"COMBOBOX";
    default:
        return L"#" + std::to_wstring(ordinal);
    }
}

std::wstring upper(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// Each control starts on a 4-byte boundary, which is why the alignment comes first. The two forms
// store the style pair in opposite order, and the extended one has a 32-bit identifier where the
// plain one has 16 bits.
void readControl(Reader& in, bool extended, DialogControl& c) {
    in.alignDword();
    if (extended) {
        in.dword(); // help id
        c.exStyle = in.dword();
        c.style = in.dword();
    } else {
        c.style = in.dword();
        c.exStyle = in.dword();
    }
    // Coordinates are signed: the word 0xFFF8 is -8.
    c.x = static_cast<short>(in.word());
    c.y = static_cast<short>(in.word());
    c.cx = static_cast<short>(in.word());
    c.cy = static_cast<short>(in.word());
    c.id = extended ? in.dword() : in.word();
    WORD classOrdinal = 0;
    // Window class names ignore case, so they are brought to upper case for plain comparison;
    // msctls_progress32 becomes MSCTLS_PROGRESS32.
    c.className = upper(in.stringOrOrdinal(classOrdinal));
    if (classOrdinal)
        c.className = predefinedClass(classOrdinal);
    c.text = in.stringOrOrdinal(c.textOrdinal);
    in.skip(in.word()); // creation data
}

} // namespace

bool parseDialogTemplate(const std::string& bytes, DialogTemplate& out) {
    Reader in(bytes);
    out = DialogTemplate();
    WORD ordinal = 0;
    WORD first = in.word();
    WORD second = in.word();
    // The extended form begins with the words 1 and 0xFFFF. In the plain form the same four bytes
    // are the style, low word first, so both words are read before the form is known.
    out.extended = first == 1 && second == 0xFFFF;
    if (out.extended) {
        in.dword(); // help id
        out.exStyle = in.dword();
        out.style = in.dword();
    } else {
        out.style = first | static_cast<DWORD>(second) << 16;
        out.exStyle = in.dword();
    }
    WORD count = in.word();
    out.x = static_cast<short>(in.word());
    out.y = static_cast<short>(in.word());
    out.cx = static_cast<short>(in.word());
    out.cy = static_cast<short>(in.word());
    out.menu = in.stringOrOrdinal(ordinal);
    out.windowClass = in.stringOrOrdinal(ordinal);
    out.caption = in.string();
    // The font fields are stored only when the style asks for a font. Reading them without that
    // bit would consume the start of the first control.
    if (out.style & (DS_SETFONT | DS_SHELLFONT)) {
        out.pointSize = in.word();
        if (out.extended) {
            out.weight = in.word();
            out.italic = in.byte();
            out.charset = in.byte();
        }
        out.face = in.string();
    }
    // The count is a 16-bit field and is 0 if its own read failed, which bounds the allocation.
    out.controls.resize(count);
    for (auto& c : out.controls)
        readControl(in, out.extended, c);
    return in.ok();
}
