/*
 * Hooks the engine's time source and sleep to static functions, which reach the one live clock
 * through a file-level pointer.
 */
#include "tests/support/SteppedClock.h"
#include "engine/Time.h"

namespace {
CSteppedClock* current = nullptr;
}

CSteppedClock::CSteppedClock(double start) : now(start) {
    current = this;
    SetTimeSource(&CSteppedClock::Read);
    SetSleepHook(&CSteppedClock::Sleep);
}

CSteppedClock::~CSteppedClock() {
    SetTimeSource(nullptr);
    SetSleepHook(nullptr);
    current = nullptr;
}

void CSteppedClock::Advance(double seconds) { now += seconds; }

double CSteppedClock::Now() const { return now; }

double CSteppedClock::Read() { return current ? current->now.load() : 0.0; }

void CSteppedClock::Sleep(int milliseconds) {
    if (!current) return;
    current->sleeps.push_back(milliseconds);
    // Sleep(250) adds 0.25 seconds, and does so before onSleep, whose callback therefore sees the
    // later time.
    current->now += milliseconds / 1000.0;
    if (current->onSleep) current->onSleep(milliseconds);
}
