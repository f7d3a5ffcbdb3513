/*
 * Checks how CNamedMutex takes, fails to take and gives back a named mutex; in its results 1 is
 * success and 0 failure. Windows lets the owning thread take a mutex again, so the tests judge it
 * from other threads: OtherOwner holds or abandons one, and freeForOthers tries it from a
 * short-lived thread.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pc/app/NamedMutex.h"

namespace {

// A name no other test or program uses.
std::string uniqueName(const char* what) {
    // The process id keeps two runs at the same time apart, and what keeps the tests of one run
    // apart.
    return std::string("romwright test ") + what + " " + std::to_string(::GetCurrentProcessId());
}

// Holds a named mutex on its own thread until released; optionally ends
// without releasing, which leaves the mutex abandoned.
class OtherOwner {
public:
    OtherOwner(const std::string& name, bool abandon)
        : m_name(name), m_abandon(abandon), m_taken(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          m_release(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        // The thread works on this object, so it is started only when the members are set. The
        // wait that follows lets it take the mutex before the constructor returns.
        m_thread = ::CreateThread(nullptr, 0, run, this, 0, nullptr);
        ::WaitForSingleObject(m_taken, 5000);
        // The mutex is abandoned only when its owning thread has ended, so that end is awaited.
        if (m_abandon)
            ::WaitForSingleObject(m_thread, 5000);
    }
    // The thread is told to finish and waited for before the handles it uses are closed.
    ~OtherOwner() {
        ::SetEvent(m_release);
        ::WaitForSingleObject(m_thread, 5000);
        ::CloseHandle(m_thread);
        ::CloseHandle(m_taken);
        ::CloseHandle(m_release);
        if (m_keep)
            ::CloseHandle(m_keep);
    }

private:
    static DWORD WINAPI run(LPVOID param) {
        OtherOwner* self = static_cast<OtherOwner*>(param);
        HANDLE mutex = ::CreateMutexA(nullptr, TRUE, self->m_name.c_str());
        // A second handle keeps an abandoned mutex in existence.
        ::DuplicateHandle(::GetCurrentProcess(), mutex, ::GetCurrentProcess(), &self->m_keep, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        ::SetEvent(self->m_taken);
        // Ending without ReleaseMutex is what leaves the mutex abandoned; closing a handle does
        // not release it.
        if (!self->m_abandon) {
            ::WaitForSingleObject(self->m_release, 10000);
            ::ReleaseMutex(mutex);
        }
        ::CloseHandle(mutex);
        return 0;
    }

    std::string m_name;
    bool m_abandon;
    HANDLE m_taken;
    HANDLE m_release;
    HANDLE m_thread = nullptr;
    HANDLE m_keep = nullptr;
};

struct Probe {
    std::string name;
    bool free;
};

DWORD WINAPI probeMutex(LPVOID param) {
    Probe* probe = static_cast<Probe*>(param);
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, probe->name.c_str());
    // A timeout of 0 asks without waiting: a mutex held elsewhere gives WAIT_TIMEOUT at once.
    DWORD result = ::WaitForSingleObject(mutex, 0);
    // WAIT_ABANDONED also hands over ownership, so it counts as free, and the probe has to release
    // it again.
    probe->free = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    if (probe->free)
        ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return 0;
}

// Whether a thread other than the caller can take the mutex right now.
bool freeForOthers(const std::string& name) {
    // Starts as false, so a probe that never ran reads as not free.
    Probe probe{name, false};
    HANDLE thread = ::CreateThread(nullptr, 0, probeMutex, &probe, 0, nullptr);
    ::WaitForSingleObject(thread, 5000);
    ::CloseHandle(thread);
    return probe.free;
}

} // namespace

TEST(NamedMutex, CreateTakesAFreeMutexAndUnlockReleasesIt) {
    std::string name = uniqueName("free");
    CNamedMutex guard;
    ASSERT_EQ(guard.Create(name.c_str(), 1, 0), 1);
    EXPECT_NE(guard.m_hMutex, nullptr);
    EXPECT_FALSE(freeForOthers(name));
    EXPECT_EQ(guard.Unlock(), 1);
    EXPECT_EQ(guard.m_hMutex, nullptr);
    EXPECT_TRUE(freeForOthers(name));
}

TEST(NamedMutex, CreateWithoutLockOnlyOpens) {
    std::string name = uniqueName("open only");
    CNamedMutex guard;
    // Only 1 asks for the lock: 2 is not zero, yet it must act as 0 does.
    for (int bLock : {0, 2}) {
        ASSERT_EQ(guard.Create(name.c_str(), bLock, 0), 1) << bLock;
        EXPECT_TRUE(freeForOthers(name)) << bLock;
        // Clears the handle; with one still held, the next round's Create would fail.
        guard.Unlock();
    }
}

TEST(NamedMutex, SecondCreateFailsAndKeepsTheFirstHandle) {
    CNamedMutex guard;
    ASSERT_EQ(guard.Create(uniqueName("first").c_str(), 1, 0), 1);
    HANDLE first = guard.m_hMutex;
    // Another name, so the refusal comes from the handle already held and not from the mutex.
    EXPECT_EQ(guard.Create(uniqueName("second").c_str(), 1, 0), 0);
    EXPECT_EQ(guard.m_hMutex, first);
}

TEST(NamedMutex, WithoutHandleLockAndUnlockFail) {
    CNamedMutex guard;
    EXPECT_EQ(guard.Lock(0), 0);
    EXPECT_EQ(guard.Unlock(), 0);
    EXPECT_EQ(guard.m_hMutex, nullptr);
}

TEST(NamedMutex, HeldElsewhereIsNotTakenAndUnlockLeavesTheOwnerAlone) {
    std::string name = uniqueName("held");
    OtherOwner owner(name, false);
    CNamedMutex guard;
    EXPECT_EQ(guard.Create(name.c_str(), 1, 0), 0);
    // The lock failed but the mutex was opened, so Unlock has a handle to clear and returns 1.
    EXPECT_NE(guard.m_hMutex, nullptr);
    EXPECT_EQ(guard.Unlock(), 1);
    EXPECT_EQ(guard.m_hMutex, nullptr);
    EXPECT_FALSE(freeForOthers(name));
}

TEST(NamedMutex, AbandonedCountsAsTaken) {
    std::string name = uniqueName("abandoned");
    OtherOwner owner(name, true);
    CNamedMutex guard;
    EXPECT_EQ(guard.Create(name.c_str(), 1, 0), 1);
    EXPECT_FALSE(freeForOthers(name));
}

TEST(NamedMutex, FailedWaitIsNotTaken) {
    CNamedMutex guard;
    // Not a handle at all: the wait fails (WAIT_FAILED) rather than times out.
    guard.m_hMutex = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x7FFFFFF0));
    EXPECT_EQ(::WaitForSingleObject(guard.m_hMutex, 0), WAIT_FAILED);
    EXPECT_EQ(guard.Lock(0), 0);
    // Cleared before guard goes out of scope, since the value is no handle to be closed.
    guard.m_hMutex = nullptr;
}
