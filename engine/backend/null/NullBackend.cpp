#include "engine/backend/null/NullBackend.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/SceneView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneSystem.h"
#include "engine/Time.h"

namespace {
// The fixed clock of a scripted run: every frame lasts the same, so a script replays the
// same way on any machine. Sleeps of the thread that runs the frames move it on as well
// (waits measured by the clock end), and still sleep, so that network peers get real time.
std::atomic<double> fixedNow{0.0};
std::thread::id frameThread;

double ReadFixedClock() { return fixedNow.load(); }

void SleepOnFixedClock(int milliseconds) {
    if (std::this_thread::get_id() == frameThread && milliseconds > 0)
        fixedNow.store(fixedNow.load() + milliseconds / 1000.0);
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}  // namespace

int ReadFixedFrameTime(const char* text, double* seconds) {
    *seconds = 0.0;
    if (!text || !*text) return 1;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(value) || value <= 0.0 || value > 1.0) return 0;
    *seconds = value;
    return 1;
}

CNullBackend::~CNullBackend() {
    if (!fixedStep) return;
    SetTimeSource(nullptr);
    SetSleepHook(nullptr);
}

int CNullBackend::Init(const tagOrvelSettings& settings, int) {
    grfx.SetVideoMode(settings.width, settings.height, settings.colourBits);
    std::vector<tagScriptEvent> events;
    if (!LoadInputScriptFromEnvironment(events)) {
        initProblem = "the input script named by KESTRELMARK_SCRIPT cannot be read";
        return 0;
    }
    input.SetScript(std::move(events));
    double step = 0.0;
    if (!ReadFixedFrameTime(std::getenv("KESTRELMARK_FRAME_TIME"), &step)) {
        initProblem = "KESTRELMARK_FRAME_TIME must be a number of seconds above 0 and at most 1";
        return 0;
    }
    if (step > 0.0) {
        fixedStep = step;
        fixedNow.store(GetTimeDouble());
        frameThread = std::this_thread::get_id();
        SetTimeSource(&ReadFixedClock);
        SetSleepHook(&SleepOnFixedClock);
    }
    return 1;
}

int CNullBackend::PumpEvents(int frameNumber) {
    // The frame that meets the script's close still runs to its end: the close is
    // reported from the next pump on (that frame's EndFrame), as a window message is.
    const int closedBefore = input.IsClosed();
    // A frame begins and ends with a pump: the clock moves once per frame.
    if (fixedStep > 0.0 && frameNumber != clockFrame) {
        clockFrame = frameNumber;
        fixedNow.store(fixedNow.load() + fixedStep);
    }
    // One input update a frame, as the sdl backend's: a second one at the frame's end would
    // drop the mouse movement and end a key capture before the next frame's presses arrive.
    if (frameNumber != inputFrame) {
        inputFrame = frameNumber;
        input.BeginUpdate();
    }
    input.ApplyFrame(frameNumber);
    return closedBefore ? 0 : 1;
}

int CNullBackend::SaveScreenshot(const char* hostPath) {
    // No pixels headless: a black picture of the video size keeps the road the same.
    int w = 0, h = 0;
    grfx.GetVideoMode(&w, &h, nullptr);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return 0;
    SDL_FillRect(s, nullptr, 0);
    int ok = IMG_SaveJPG(s, hostPath, 90) == 0;
    SDL_FreeSurface(s);
    return ok;
}

int CNullBackend::ApplyMode(int group, const tagOrvelSettings& next, float* progress) {
    if (group == ORVEL_MODE_VIDEO) grfx.SetVideoMode(next.width, next.height, next.colourBits);
    if (progress) *progress = 1.0f;
    return 1;
}

void CNullBackend::RenderScene(COrvelWorld* world, int sceneId) {
    if (displayClosed || !world) return;
    CSceneSystem* system = world->GetSceneSystem();
    CScene* scene = system ? system->GetScene(sceneId) : nullptr;
    if (!scene) return;
    int w = 800, h = 600, bits = 32;
    grfx.GetVideoMode(&w, &h, &bits);
    int port[4];
    if (!SceneViewport(*scene, w, h, port)) return;
    tagSceneView view;
    MakeSceneView(*scene, port[2] - port[0], port[3] - port[1], &view);
    MarkSceneVisibility(system, *scene, view);
}
