// The device link's clock: milliseconds that only ever go forward, for waits.
// The one deadline type of every wait on the handheld sits on it.
#pragma once

#include <cstdint>

// A monotonic count of milliseconds. It wraps (after about 49 days); only
// differences of two readings mean anything.
std::uint32_t linkClockMs();

// Time left until a limit, counted from a start that progress moves on. The
// arithmetic is modulo 2^32, so a count that wraps in between costs nothing.
class CDeadline {
public:
    explicit CDeadline(std::uint32_t limitMs) : m_start(linkClockMs()), m_limitMs(limitMs) {}
    void Restart() { m_start = linkClockMs(); }
    std::uint32_t Left() const {
        const std::uint32_t spent = linkClockMs() - m_start;
        return spent < m_limitMs ? m_limitMs - spent : 0;
    }
    bool Passed() const { return Left() == 0; }
    std::uint32_t LimitMs() const { return m_limitMs; }
    // The smaller of what is left and limitMs: a step's own limit within the whole.
    std::uint32_t LeftAtMost(std::uint32_t limitMs) const {
        const std::uint32_t left = Left();
        return left < limitMs ? left : limitMs;
    }
    // Whichever of the two runs out first.
    static const CDeadline& Sooner(const CDeadline& a, const CDeadline& b) { return a.Left() <= b.Left() ? a : b; }

private:
    std::uint32_t m_start;
    std::uint32_t m_limitMs;
};
