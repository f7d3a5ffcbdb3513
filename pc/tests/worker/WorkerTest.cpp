// The update worker itself against the simulated handheld: the events it sends
// and posts, in the order it makes them, with their values.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "pc/link/windows/DeviceLink.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"
#include "pc/app/UpdateEvent.h"
#include "pc/app/UpdateWorker.h"

namespace {

const char* const kPackageName = facts::packageFileName;
const char* const kImageName = facts::imageFileName;

std::string eventName(WPARAM code) {
    switch (code) {
    case UEV_PROBE_DONE:
        return "probe";
    case UEV_TRANSFER_DONE:
        return "transfer";
    case UEV_INSTALL_DONE:
        return "install";
    case UEV_PROGRESS:
        return "progress";
    default:
        return "code " + std::to_string(code);
    }
}

// A message-only window of the test thread that writes down every event as
// "(name value)". The worker runs on the same thread, so its sent events reach
// the window at once while posted ones wait in the queue: those are taken
// first, which keeps the order in which the worker made them.
class EventRecorder {
public:
    EventRecorder() {
        static const char* const className = "RomwrightWorkerTestEvents";
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = className;
            registered = RegisterClassA(&wc) != 0;
        }
        m_hWnd = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~EventRecorder() { DestroyWindow(m_hWnd); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    HWND Handle() const { return m_hWnd; }

    // Everything recorded, posted events still queued included.
    const std::string& Events() {
        TakeQueued();
        return m_events;
    }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        EventRecorder* self = reinterpret_cast<EventRecorder*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (message != WM_UPDATE_EVENT || !self)
            return DefWindowProcA(hWnd, message, wParam, lParam);
        self->TakeQueued();
        self->Note(wParam, lParam);
        return 0;
    }

    void TakeQueued() {
        MSG msg;
        while (PeekMessageA(&msg, m_hWnd, WM_UPDATE_EVENT, WM_UPDATE_EVENT, PM_REMOVE))
            Note(msg.wParam, msg.lParam);
    }

    void Note(WPARAM code, LPARAM value) {
        m_events += "(" + eventName(code) + " " + std::to_string(static_cast<long>(value)) + ")";
    }

    HWND m_hWnd;
    std::string m_events;
};

struct WorkerCase {
    const char* name;
    const char* switchKey; // nullptr: the simulator as it starts
    const char* switchValue;
    bool reachable; // false: the link points where nothing listens
    const char* events;
    int bridgeCalls; // CALL lines the bridge got; -1: not this case's concern
};

void PrintTo(const WorkerCase& c, std::ostream* os) { *os << c.name; }

class WorkerOrder : public ::testing::TestWithParam<WorkerCase> {
protected:
    void SetUp() override {
        m_sim.Reset();
        // The worker finds the files in its program's folder, this test's own.
        m_programDir = utf8(m_link.m_path.GetProgramDir());
        // 1,000 and 3,000 bytes: one chunk each, so the progress is 25 then 100.
        writeWholeFile(Local(kPackageName), std::string(1000, 'p'));
        writeWholeFile(Local(kImageName), std::string(3000, 'i'));
    }
    void TearDown() override {
        DeleteFileA(Local(kPackageName).c_str());
        DeleteFileA(Local(kImageName).c_str());
    }
    std::string Local(const char* name) const { return m_programDir + "\\" + name; }

    SimControl m_sim;
    CDeviceLink m_link;
    std::string m_programDir;
};

TEST_P(WorkerOrder, EventsInTheOrderTheWorkerMakesThem) {
    const WorkerCase& c = GetParam();
    if (c.switchKey)
        m_sim.Set(c.switchKey, c.switchValue);
    m_sim.Address(m_link.m_nAddr1, m_link.m_nAddr2, m_link.m_nAddr3, m_link.m_nAddr4);
    if (!c.reachable) {
        // Below the range where simulators take free addresses: nothing listens here.
        m_link.m_nAddr2 = 1;
        m_link.m_nAddr3 = 7;
        m_link.m_nAddr4 = 2;
    }

    EventRecorder recorder;
    runUpdateSteps(m_link, recorder.Handle());

    EXPECT_EQ(recorder.Events(), c.events);
    if (c.bridgeCalls >= 0) {
        const std::string calls = m_sim.Get("bridge.calls");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), c.bridgeCalls) << calls;
    }
    if (c.bridgeCalls == 0) {
        EXPECT_EQ(m_sim.Get("bridge.received"), "") << "no byte may reach the bridge";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes,
    WorkerOrder,
    ::testing::Values(WorkerCase{"Success", "bridge.answer", "200 Command okay", true,
                                 "(probe 0)(progress 25)(progress 100)(transfer 0)(install 0)", 2},
                      WorkerCase{"RefusedInstall", "bridge.answer", "500 Command failed", true,
                                 "(probe 0)(progress 25)(progress 100)(transfer 0)(install 1)", -1},
                      // Nothing listens at the address after the simulator's.
                      WorkerCase{"NothingListening", nullptr, nullptr, false, "(probe 1)", 0},
                      // The store is refused: no bridge command follows.
                      WorkerCase{"DiskFull", "ftp.disk_full", "1", true, "(probe 0)(transfer 1)", 0}),
    [](const ::testing::TestParamInfo<WorkerCase>& info) { return std::string(info.param.name); });

} // namespace
