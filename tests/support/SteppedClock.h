#pragma once
#include <atomic>
#include <vector>

// A clock the test steps: GetTime reads it, and a sleep advances it by the milliseconds
// asked for (recorded) instead of waiting. One at a time; the destructor restores the
// real clock.
class CSteppedClock {
public:
    explicit CSteppedClock(double start = 100.0);
    ~CSteppedClock();
    CSteppedClock(const CSteppedClock&) = delete;
    CSteppedClock& operator=(const CSteppedClock&) = delete;

    void Advance(double seconds);
    double Now() const;
    const std::vector<int>& Sleeps() const { return sleeps; }
    void ClearSleeps() { sleeps.clear(); }
    // Called at every sleep with the milliseconds (after the clock advanced), e.g. to
    // stall the clock further.
    void (*onSleep)(int milliseconds) = nullptr;

private:
    static double Read();
    static void Sleep(int milliseconds);
    std::atomic<double> now;   // progress threads read the clock while the main thread steps it
    std::vector<int> sleeps;
};
