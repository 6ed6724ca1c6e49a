#pragma once

// Monotonic engine clock in float seconds since the process started.
// A double is kept inside so that a server running for days keeps millisecond steps;
// only the returned value is float.
float GetTime();

// Seconds as a double, for code that measures long intervals.
double GetTimeDouble();

// The real monotonic clock in seconds, whatever source is set. For time-outs that wait on
// another process: a peer runs in real time however this process steps its own clock.
double GetRealTimeDouble();

// Tests step a clock of their own: while a source is set, GetTime reads it.
// Pass null to return to the real clock.
void SetTimeSource(double (*source)());

// Sleeps the calling thread; goes through the time source's sleeper when one is set,
// so that a stepped clock advances instead of the test waiting.
void SleepMs(int milliseconds);
void SetSleepHook(void (*hook)(int milliseconds));
