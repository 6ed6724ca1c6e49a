/*
 * Runs a blocking job on the calling thread while a second thread wakes at intervals and redraws
 * once the progress has moved far enough. Run resets the shared values, starts ThreadLoop, calls
 * the job, then raises the finished flag and joins. If the thread does not start, the job still
 * runs, just without redraws.
 */
#include "ui/ProgressJob.h"
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/UserInterface.h"

CProgressJob::CProgressJob(CUserInterface* owner, int period, float least, std::function<void(float)> redraw)
    : ui(owner), periodMs(period), step(least), draw(std::move(redraw)) {}

CProgressJob::~CProgressJob() = default;

std::function<int()>& CProgressJob::StartHook() {
    static std::function<int()> hook;
    return hook;
}

int CProgressJob::Run(const std::function<int()>& job) {
    ui->GetProgress()->store(0.0f);
    ui->GetProgressDrawn()->store(-1.0f);   // the thread's first check redraws at once
    ui->SetJobFinished(0);
    ui->SetJobRunning(1);
    std::thread thread;
    started = 0;
    if (!StartHook() || StartHook()()) {
        // The thread draws the page while the job runs here: the engine shares its drawing.
        if (g_pRender) g_pRender->ShareDrawing(1);
        try {
            thread = std::thread([this] { ThreadLoop(); });
            started = 1;
        } catch (const std::system_error& e) {
            started = 0;
            if (g_pRender) g_pRender->ShareDrawing(0);
            if (g_pLog) g_pLog->Warning("The progress bar thread could not start (%s): loading without it.", e.what());
        }
    } else if (g_pLog) {
        g_pLog->Warning("The progress bar thread could not start: loading without it.");
    }
    const int result = job ? job() : 0;
    {
        // The flag changes under the mutex because ThreadLoop holds it from testing its condition
        // until it sleeps. Otherwise the notify could fall into that gap and the join would wait
        // out another period.
        std::lock_guard<std::mutex> lock(mutex);
        ui->SetJobFinished(1);
    }
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
        if (g_pRender) g_pRender->ShareDrawing(0);
    }
    ui->SetJobRunning(0);
    return result;
}

int CProgressJob::DrawIfMoved() {
    const float value = ui->GetProgress()->load();
    const float drawn = ui->GetProgressDrawn()->load();
    // With a step of 0.01 and 0.50 drawn, 0.505 is skipped and 0.52 redraws. The negated form also
    // skips a value that is not a number.
    if (!(std::fabs(value - drawn) >= step)) return 0;
    ui->GetProgressDrawn()->store(value);
    if (draw) draw(value);
    redraws.fetch_add(1);
    return 1;
}

void CProgressJob::ThreadLoop() {
    while (!ui->IsProgressStopped()) {
        DrawIfMoved();
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before sleeping, so a stop raised during the redraw ends the
        // loop without waiting.
        wake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return ui->IsProgressStopped() != 0; });
    }
}

void CProgressJob::DrawPage(CControlManager* page) {
    if (!page || !g_pRender) return;
    if (!g_pRender->BeginScene(1)) return;
    page->DrawProgressFrame();
    g_pRender->EndScene();
    g_pRender->PresentFrame();
}
