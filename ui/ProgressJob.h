#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class CControlManager;
class CUserInterface;

// One long job on the main thread while a second thread keeps a progress page moving; used
// by every screen that loads (splash, settings, loading screen, trophy room). The shared
// values are the interface's atomics: the main thread writes the progress (through the job)
// and the job-finished flag, the thread reads them and writes the drawn value. The thread is
// joined before Run returns, so the page is the main thread's again afterwards.
class CProgressJob {
public:
    // period: between two checks of the thread; step: the least move of the progress that
    // redraws; draw: the redraw, on the thread, with the progress value it shows.
    CProgressJob(CUserInterface* ui, int periodMs, float step, std::function<void(float)> draw);
    ~CProgressJob();
    CProgressJob(const CProgressJob&) = delete;
    CProgressJob& operator=(const CProgressJob&) = delete;

    // Runs the job and answers its result. A thread that cannot start is logged and the job
    // runs without the bar.
    int Run(const std::function<int()>& job);
    // The thread's check: redraws when the progress moved by the step since the last redraw.
    int DrawIfMoved();

    int ThreadStarted() const { return started; }
    int GetRedrawCount() const { return redraws.load(); }

    // One redraw of a whole page as the progress threads draw it: its own scene on the
    // backend (which keeps a drawing context per thread), every visible control once,
    // no input and no sound.
    static void DrawPage(CControlManager* page);
    // Tests: answering 0 makes the next thread starts fail.
    static std::function<int()>& StartHook();

private:
    void ThreadLoop();

    CUserInterface* ui;
    int periodMs;
    float step;
    std::function<void(float)> draw;
    int started = 0;
    std::atomic<int> redraws{0};
    std::mutex mutex;
    std::condition_variable wake;
};
