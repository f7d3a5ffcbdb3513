// The FTP client's listing scan over any listing a server may send. What it
// finds must not depend on how the bytes are cut into reads, and a size is
// reported only for a line that ends in the exact name asked for, whole (not
// cut at the line limit), and that reads as a plain file of that size. Built
// natively: the scan needs no Windows header.
//
// Input: one byte that chooses the name (even: the package, odd: the image),
// two that choose how the bytes are cut, then the listing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/link/FtpListing.h"
#include "cmake/SystemFacts.h"

namespace {

struct Finding {
    int entries;
    bool found;
    unsigned long long size;
    bool operator!=(const Finding& o) const { return entries != o.entries || found != o.found || size != o.size; }
};

// The scan fed in pieces whose sizes come from seed (0: one piece; 1: a byte
// at a time; else pieces of 1 to 64 bytes).
Finding scanInPieces(const std::string& name, const std::string& listing, unsigned seed) {
    CListingScan scan(name, facts::remoteFolder);
    unsigned state = seed;
    for (size_t at = 0; at < listing.size();) {
        size_t piece = listing.size() - at;
        if (seed == 1) {
            piece = 1;
        } else if (seed > 1) {
            state = state * 1103515245u + 12345u;
            piece = std::min<size_t>(piece, 1 + (state >> 16) % 64);
        }
        scan.Add(listing.data() + at, piece);
        at += piece;
    }
    scan.End();
    return {scan.Entries(), scan.Found(), scan.Found() ? scan.Size() : 0};
}

// Some line of the listing, whole and within the limit, ends in a space or a
// tab and then name, and reads as a plain file of that name and size.
bool aLineNames(const std::string& listing, const std::string& name, unsigned long long size) {
    size_t start = 0;
    for (;;) {
        const size_t end = listing.find('\n', start);
        std::string line = listing.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() <= CFtpLineBuffer::longestLine) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ListedEntry entry;
            const bool endsInName = line.size() > name.size() &&
                                    line.compare(line.size() - name.size(), name.size(), name) == 0 &&
                                    (line[line.size() - name.size() - 1] == ' ' ||
                                     line[line.size() - name.size() - 1] == '\t');
            if (endsInName && readListingLine(line, entry) && entry.plainFile && entry.name == name &&
                entry.size == size)
                return true;
        }
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::string name = data[0] % 2 ? facts::imageFileName : facts::packageFileName;
    const unsigned seed = data[1] | data[2] << 8;
    const std::string listing(reinterpret_cast<const char*>(data) + 3, size - 3);
    const Finding whole = scanInPieces(name, listing, 0);
    if (scanInPieces(name, listing, 1) != whole || scanInPieces(name, listing, seed | 2) != whole)
        std::abort();
    if (whole.found && (whole.entries != 1 || !aLineNames(listing, name, whole.size)))
        std::abort();
    return 0;
}
