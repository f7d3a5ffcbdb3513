// One FTP session with the handheld, every wait bounded: the control
// connection, and the active-mode data connection of one transfer at a time.
// Progress is what the handheld does (a byte it accepts or sends, a reply it
// gives); the session owns its sockets and is the only one to close them.
// Non-blocking sockets on the link's seam (LinkSockets.h); all waiting is one
// loop (Await), which looks at its deadline, and for a stop the owner asked
// for, between any two pieces read, however fast they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "pc/link/FtpListing.h"
#include "pc/link/FtpReply.h"
#include "pc/link/LinkClock.h"
#include "pc/link/LinkSockets.h"
#include "cmake/SystemFacts.h"

struct FtpLimits {
    std::uint32_t connectMs; // a connect
    std::uint32_t stallMs;   // a login, any reply, an upload or listing that moves no byte
    std::uint32_t listingMs; // one whole listing, however it moves
    // The slowest an upload may average (bytes a second), however it moves.
    std::uint32_t slowestUploadRate = facts::ftpSlowestUploadBytesPerS;
    // Preliminary replies to one command before the session is out of step.
    int mostPreliminaryReplies = static_cast<int>(facts::ftpMostPreliminaryReplies);
};

class CFtpConnection {
public:
    // serverAddress as inet_addr gives it: the four bytes in network order
    // in the low 32 bits.
    CFtpConnection(unsigned long serverAddress, unsigned short port, const FtpLimits& limits);
    // Whatever is still open is reset, so nothing of this session reaches the
    // handheld afterwards.
    ~CFtpConnection();
    // Its sockets are its own: never two owners.
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Connect, greeting, USER and PASS.
    bool LogIn(const std::string& user, const std::string& password);
    // A command and its final reply's code; 0 when none came.
    int Command(const std::string& line);
    // The session can no longer be trusted to answer: closed, silent, or out
    // of step. Nothing more is sent on it.
    bool Broken() const;

    // An upload of size bytes: TYPE I, PORT, STOR name, up to the data connection.
    bool StartStore(const std::string& name, unsigned long long size);
    // Sends all of data while the handheld accepts it.
    bool SendData(const char* data, std::size_t size);
    // Bytes of name's upload (the current or last one) the data connection
    // took; 0 when the last upload begun was of another name.
    unsigned long long StoredBytes(const std::string& name) const { return name == m_sending ? m_nStored : 0; }
    // The data connection's orderly end and the server's final reply.
    bool FinishStore();
    // An upload cut short: the data connection is reset, so that the server
    // cannot take it for complete, and its reply is awaited.
    void AbortStore();

    // TYPE A, PORT, LIST with the name (or the folder when none), the listing
    // into scan and the final reply.
    bool List(CListingScan& scan, const std::string& name);

    // QUIT, its reply, and the connection's orderly end.
    void Quit();

private:
    enum Wait { waitRead = 1, waitWrite = 2 };
    // How a wait ended.
    enum Event { replyWaiting, socketReady, broken, timedOut };

    bool Connect();
    bool Send(const std::string& line, const CDeadline& deadline);
    // Waits until a whole reply is waiting (when replies ends it), other is
    // ready for otherWait, the session broke or was stopped, or deadline
    // passed, reading the control connection meanwhile.
    Event Await(const CDeadline& deadline, LinkSocket other, int otherWait, bool replies);
    // One piece of what the control connection holds; false once it has closed.
    bool ReadControl();
    int TakeReply();
    // The next final reply within deadline; 0 when none (the session then broken).
    int FinalReply(const CDeadline& deadline, const std::string& doing);
    bool OpenDataPort();
    bool StartTransfer(const std::string& typeCommand, const std::string& command);
    bool AcceptData(const std::string& command, const CDeadline& deadline);
    void TakeDataConnection();
    void GiveUp(const CDeadline& deadline, const std::string& doing);
    // A stop the owner asked for ends the session; true when one was taken.
    bool Stopped(const std::string& doing);
    void Fail(const char* what, int error);
    void CloseData();
    void Abandon();

    LinkAddress m_server;
    FtpLimits m_limits;
    LinkSocket m_control;
    LinkSocket m_listener;
    LinkSocket m_data;
    CFtpLineBuffer m_lines;
    CFtpReply m_reply;
    std::deque<int> m_replies; // codes of whole replies not yet taken
    int m_nPreliminary;        // preliminary replies since the last command
    int m_nTransferReply;      // an upload's reply that came before its end
    int m_nLoggedLines;        // of the reply being read
    std::string m_sending;     // the name being uploaded
    CDeadline m_storeCeiling;  // the whole upload's
    unsigned long long m_nStored;
    std::uint32_t m_lastProgressMs; // when the handheld last sent or took a byte
    bool m_bBroken;
};
