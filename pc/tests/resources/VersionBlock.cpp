/*
 * Walks the nested, length-prefixed nodes of a version resource and collects its string tables
 * into maps. readVersionStrings reads the root at offset 0, then nested eachChild calls go down
 * from StringFileInfo to its tables and their values, while readNode checks each node against the
 * end of what contains it. A false at any level stops the whole walk, and out then keeps what was
 * gathered before it.
 */
#include "pc/tests/resources/VersionBlock.h"

#include <cstdint>
#include <cstring>

namespace {

// One node: WORD length, WORD value length, WORD type (1 text), key, value, children.
struct Node {
    size_t begin = 0, end = 0;
    std::wstring key;
    size_t valueBegin = 0, valueBytes = 0;
    size_t childrenBegin = 0;
};

uint16_t wordAt(const std::string& b, size_t pos) {
    return static_cast<unsigned char>(b[pos]) | static_cast<unsigned char>(b[pos + 1]) << 8;
}

size_t align4(size_t pos) { return (pos + 3) & ~size_t(3); }

bool readNode(const std::string& b, size_t pos, size_t limit, Node& n) {
    if (pos + 6 > limit)
        return false;
    uint16_t length = wordAt(b, pos);
    uint16_t valueLength = wordAt(b, pos + 2);
    uint16_t type = wordAt(b, pos + 4);
    // The header alone takes 6 bytes. Refusing less also keeps eachChild moving, as a length of 0
    // would leave it at the same position.
    if (length < 6 || pos + length > limit)
        return false;
    n.begin = pos;
    n.end = pos + length;
    n.key.clear();
    size_t p = pos + 6;
    for (; p + 2 <= n.end && wordAt(b, p) != 0; p += 2)
        n.key.push_back(static_cast<wchar_t>(wordAt(b, p)));
    if (p + 2 > n.end)
        return false;
    // Padding counts from the start of b. For VS_VERSION_INFO at 0 the key fills bytes 6 to 35 and
    // its NUL 36 and 37, so the value begins at 40; with 52 bytes of value the children begin at
    // 92.
    n.valueBegin = align4(p + 2);
    n.valueBytes = type == 1 ? valueLength * 2u : valueLength;
    // Without a value the aligned start may lie past the node's end, which is no error.
    if (n.valueBegin + n.valueBytes > n.end && n.valueBytes != 0)
        return false;
    n.childrenBegin = align4(n.valueBegin + n.valueBytes);
    return true;
}

std::wstring textValue(const std::string& b, const Node& n) {
    std::wstring s;
    for (size_t p = n.valueBegin; p + 2 <= n.valueBegin + n.valueBytes; p += 2)
        s.push_back(static_cast<wchar_t>(wordAt(b, p)));
    while (!s.empty() && s.back() == L'\0')
        s.pop_back();
    return s;
}

// Calls visit for each child of parent; false when a child is malformed.
template <typename Visit> bool eachChild(const std::string& b, const Node& parent, Visit visit) {
    for (size_t pos = parent.childrenBegin; pos < parent.end;) {
        Node child;
        if (!readNode(b, pos, parent.end, child) || !visit(child))
            return false;
        pos = align4(child.end);
    }
    return true;
}

} // namespace

bool readVersionStrings(const std::string& b, VersionStrings& out) {
    out.clear();
    Node root;
    if (!readNode(b, 0, b.size(), root) || root.key != L"VS_VERSION_INFO")
        return false;
    return eachChild(b, root, [&](const Node& info) {
        if (info.key != L"StringFileInfo")
            return true;
        return eachChild(b, info, [&](const Node& table) {
            auto& values = out[table.key];
            return eachChild(b, table, [&](const Node& value) {
                values[value.key] = textValue(b, value);
                return true;
            });
        });
    });
}
