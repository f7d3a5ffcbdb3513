// A whole FTP session of the transfer through the link's own FTP client
// (CFtpConnection over the POSIX sockets of the link's seam), against a
// server on loopback that answers as the fuzzed bytes say
// (ScriptedFtpServer.h): login, CWD, for each file TYPE I, PORT, STOR with
// its data connection and the size check's LIST of the name (and of the
// folder when that holds no entry), DELE of what was sent when a step fails,
// and QUIT. Short limits stand in for the program's.
//
// Beyond not crashing, after each input:
// - every call ended within the bound its limits give it;
// - nothing the session opened is left open: the descriptors open before it
//   began are those open after its QUIT;
// - every upload the server took is our bytes in order, and one that ended in
//   order (not reset) is the whole file: a cut upload never looks complete;
// - a file judged sent is one the server acknowledged (a final 2xx reply to
//   its STOR and to the LIST that was judged, as a reading of RFC 959 written
//   apart finds the replies) in a listing with a line of our exact name and
//   size.
//
// ROMWRIGHT_FUZZ_ATTEMPT_LOG=FILE writes the client's attempt log there.
//
// Input: two bytes for the package's size (1 to 3000), two for the image's
// (1 to 6000), one for the size of each piece handed to the client (0: the
// whole file at once), then the server's script.
#include <dirent.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/link/AttemptLog.h"
#include "pc/link/FtpConnection.h"
#include "pc/link/FtpListing.h"
#include "pc/link/fuzz/ScriptedFtpServer.h"
#include "cmake/SystemFacts.h"

namespace {

// Short limits, so that an input whose server falls silent costs little.
const std::uint32_t connectMs = 1000;
const std::uint32_t stallMs = 40;
const std::uint32_t listingMs = 80;
const std::uint32_t slowestUploadRate = 1000000;
// What a call may take beyond its bound: the machine's scheduling, under the
// sanitizers.
const std::uint32_t slackMs = 500;

const char* const remoteFolder = facts::remoteFolder;

FtpLimits limits() {
    FtpLimits l = {connectMs, stallMs, listingMs};
    l.slowestUploadRate = slowestUploadRate;
    return l;
}

// Every descriptor open now but the listing's own, in ascending order.
std::vector<int> openDescriptors() {
    std::vector<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        std::abort();
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(listing))
            open.push_back(fd);
    }
    ::closedir(listing);
    std::sort(open.begin(), open.end());
    return open;
}

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "ftp session: %s\n", what.c_str());
    std::abort();
}

// call(), which its limits bound to boundMs.
template <typename Call> auto within(const char* name, std::uint64_t boundMs, Call call) {
    const auto start = std::chrono::steady_clock::now();
    auto result = call();
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (static_cast<std::uint64_t>(tookMs) > boundMs + slackMs)
        fault(std::string(name) + " took " + std::to_string(tookMs) + " ms, its bound is " + std::to_string(boundMs) +
              " ms");
    return result;
}

struct SentFile {
    std::string name;
    unsigned long long size;
    bool stored = false;    // FinishStore said the server has it
    bool confirmed = false; // and the size check found it so
    bool byFolder = false;  // the check judged the listing of the folder
};

// The transfer's size check: the listing of the name, or of the folder when
// that holds no entry of it.
bool sizeConfirmed(CFtpConnection& ftp, SentFile& file) {
    const std::uint64_t listBoundMs = 4 * stallMs + listingMs;
    CListingScan named(file.name, remoteFolder);
    const bool listed = within("List of the name", listBoundMs, [&] { return ftp.List(named, file.name); });
    if (ftp.Broken())
        return false;
    if (listed && named.Entries() > 0)
        return named.Found() && named.Size() == file.size;
    CListingScan folder(file.name, remoteFolder);
    file.byFolder = true;
    if (!within("List of the folder", listBoundMs, [&] { return ftp.List(folder, ""); }))
        return false;
    return folder.Found() && folder.Size() == file.size;
}

bool upload(CFtpConnection& ftp, SentFile& file, std::size_t piece) {
    const std::uint64_t ceilingMs = stallMs + file.size * 1000 / slowestUploadRate;
    if (!within("StartStore", 3 * stallMs, [&] { return ftp.StartStore(file.name, file.size); }))
        return false;
    std::string bytes(file.size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uploadByte(i);
    if (piece == 0)
        piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        if (!within("SendData", ceilingMs, [&] { return ftp.SendData(bytes.data() + at, n); })) {
            within("AbortStore", stallMs, [&] { return ftp.AbortStore(), 0; });
            return false;
        }
    }
    file.stored = within("FinishStore", stallMs, [&] { return ftp.FinishStore(); });
    if (file.stored && ftp.StoredBytes(file.name) != file.size)
        fault("a stored " + file.name + " counts " + std::to_string(ftp.StoredBytes(file.name)) + " bytes sent of " +
              std::to_string(file.size));
    return file.stored;
}

// The session as the transfer runs it.
void runSession(CFtpConnection& ftp, std::vector<SentFile>& files, std::size_t piece) {
    bool ok = within("LogIn", connectMs + stallMs, [&] { return ftp.LogIn("root", ""); }) &&
              ftpCompleted(within("CWD", stallMs, [&] { return ftp.Command(std::string("CWD ") + remoteFolder); }));
    std::size_t begun = 0;
    for (SentFile& file : files) {
        if (!ok)
            break;
        ++begun;
        ok = upload(ftp, file, piece) && (file.confirmed = sizeConfirmed(ftp, file));
        attemptLog("session: %s %s", file.name.c_str(), file.confirmed ? "judged sent" : "not judged sent");
    }
    for (std::size_t i = 0; !ok && i < begun && !ftp.Broken(); ++i)
        within("DELE", stallMs, [&] { return ftp.Command("DELE " + files[i].name); });
    within("Quit", stallMs, [&] { return ftp.Quit(), 0; });
}

// The first command from `from` on that is line, or -1.
long commandAt(const ServedSession& served, const std::string& line, long from) {
    for (long i = std::max(from, 0L); i < static_cast<long>(served.commands.size()); ++i)
        if (served.commands[static_cast<std::size_t>(i)].line == line)
            return i;
    return -1;
}

// The final reply to command i: the one after the greeting's and those of
// every command before it.
int finalReplyTo(const ServedSession& served, long i) {
    const std::vector<int>& finals = served.replies.Finals();
    return i >= 0 && static_cast<std::size_t>(i) + 1 < finals.size() ? finals[static_cast<std::size_t>(i) + 1] : -1;
}

// A line that ends in the name after a space or tab and has the size as one
// of its fields.
bool listsExactly(const std::string& listing, const std::string& name, unsigned long long size) {
    const std::string sizeText = std::to_string(size);
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() <= name.size() || line.compare(line.size() - name.size(), name.size(), name) != 0)
            continue;
        const char before = line[line.size() - name.size() - 1];
        if (before != ' ' && before != '\t')
            continue;
        for (std::size_t at = 0; (at = line.find(sizeText, at)) != std::string::npos; at += sizeText.size()) {
            const bool startsField = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
            const std::size_t after = at + sizeText.size();
            if (startsField && after < line.size() && (line[after] == ' ' || line[after] == '\t'))
                return true;
        }
    }
    return false;
}

void checkUploads(const ServedSession& served, const std::vector<SentFile>& files) {
    for (const ServedCommand& command : served.commands) {
        if (command.line.compare(0, 5, "STOR ") != 0)
            continue;
        const std::string name = command.line.substr(5);
        const auto file = std::find_if(files.begin(), files.end(), [&](const SentFile& f) { return f.name == name; });
        if (file == files.end())
            fault("STOR of a name never sent: " + command.line);
        for (const ServedData& data : command.data) {
            if (!data.asSent)
                fault("the upload of " + name + " brought bytes other than ours");
            if (data.received > file->size || (data.endedInOrder && data.received != file->size))
                fault("an upload of " + name + " ended " + (data.endedInOrder ? "in order" : "cut") + " after " +
                      std::to_string(data.received) + " of " + std::to_string(file->size) + " bytes");
        }
    }
}

void checkJudged(const ServedSession& served, const SentFile& file) {
    if (!file.confirmed)
        return;
    const long store = commandAt(served, "STOR " + file.name, 0);
    if (!ftpCompleted(finalReplyTo(served, store)))
        fault(file.name + " judged sent, but its STOR had no final 2xx reply");
    // The listing of the name, then of the folder, which follows it when that
    // was sent (its PORT may have been refused).
    const long named = commandAt(served, "LIST " + file.name, store);
    const long list = file.byFolder ? commandAt(served, "LIST", named >= 0 ? named : store) : named;
    if (!ftpCompleted(finalReplyTo(served, list)))
        fault(file.name + " judged sent, but the LIST judged had no final 2xx reply");
    const std::vector<ServedData>& data = served.commands[static_cast<std::size_t>(list)].data;
    if (std::none_of(data.begin(), data.end(),
                     [&](const ServedData& d) { return listsExactly(d.listing, file.name, file.size); }))
        fault(file.name + " judged sent, but no listing showed it with its size " + std::to_string(file.size));
}

CScriptedFtpServer* server;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new CScriptedFtpServer();
    // To see what the client made of an input: its attempt log, as the programs write it.
    if (const char* log = std::getenv("ROMWRIGHT_FUZZ_ATTEMPT_LOG"))
        openAttemptLog(log);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    std::vector<SentFile> files = {{facts::packageFileName, 1 + (data[0] | data[1] << 8) % 3000u},
                                   {facts::imageFileName, 1 + (data[2] | data[3] << 8) % 6000u}};
    const std::size_t piece = data[4] * 29u;

    const std::vector<int> before = openDescriptors();
    ServedSession served;
    std::thread serving([&] { served = server->Serve(data + 5, size - 5); });
    {
        CFtpConnection ftp(htonl(0x7F000001), server->Port(), limits());
        runSession(ftp, files, piece);
        serving.join();
        if (openDescriptors() != before)
            fault("the session left a descriptor open after its QUIT");
    }
    checkUploads(served, files);
    for (const SentFile& file : files)
        checkJudged(served, file);
    return 0;
}
