/*
 * Tells time in seconds since static initialisation and sleeps, both replaceable by installed
 * functions. GetRealTimeDouble ignores the replacement source, for waits that must follow the real
 * clock.
 */
#include "engine/Time.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {
const auto processStart = std::chrono::steady_clock::now();
std::atomic<double (*)()> timeSource{nullptr};
std::atomic<void (*)(int)> sleepHook{nullptr};
}

double GetRealTimeDouble() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

double GetTimeDouble() {
    // Loaded once, so the pointer tested is the one called even if another thread swaps it
    // meanwhile.
    if (auto source = timeSource.load()) return source();
    return GetRealTimeDouble();
}

float GetTime() { return static_cast<float>(GetTimeDouble()); }

void SetTimeSource(double (*source)()) { timeSource = source; }

void SetSleepHook(void (*hook)(int)) { sleepHook = hook; }

void SleepMs(int milliseconds) {
    if (auto hook = sleepHook.load()) { hook(milliseconds); return; }
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
