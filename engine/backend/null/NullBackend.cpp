#include "engine/backend/null/NullBackend.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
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

int ReadRefusedModes(const char* text, unsigned* groups) {
    *groups = 0;
    if (!text) return 1;
    static const char* const NAMES[] = {"sound", "textures", "video", "shadows"};
    std::string words(text);
    for (char& c : words)
        if (c == ',') c = ' ';
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        int found = -1;
        for (int g = 0; g < 4; ++g)
            if (word == NAMES[g]) found = g;
        if (found < 0) return 0;
        *groups |= 1u << found;
    }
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
    if (!ReadRefusedModes(std::getenv("KESTRELMARK_REFUSE_MODES"), &refusedModes)) {
        initProblem = "KESTRELMARK_REFUSE_MODES may name only sound, textures, video and shadows";
        return 0;
    }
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

namespace {
// A black grey-scale baseline JPEG of w x h. Every 8x8 block of black has only its DC
// coefficient, the same in each, so two one-code tables do: the first block's DC, then for
// each block "no change" and "end of block".
bool WriteBlackJpeg(const char* path, int w, int h) {
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    std::vector<unsigned char> out = {0xFF, 0xD8,
                                      0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    out.push_back(16);               // DC step: black's -1024 is -64
    out.insert(out.end(), 63, 1);
    out.insert(out.end(), {0xFF, 0xC0, 0x00, 0x0B, 8, static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h),
                           static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w), 1, 1, 0x11, 0});
    // DC: category 0 is "0", category 7 is "10". AC: end of block is "0".
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x15, 0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x07});
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0});
    const size_t blocks = static_cast<size_t>((w + 7) / 8) * ((h + 7) / 8);
    // First block: "10", -64 as its 7 bits (0111111), "0"; then "00" a block. No byte of it
    // is 0xFF, so nothing needs stuffing.
    const size_t bits = 10 + (blocks - 1) * 2;
    std::vector<unsigned char> scan((bits + 7) / 8, 0);
    scan[0] = 0x9F;
    scan[1] = 0x80;
    if (bits % 8) scan.back() |= static_cast<unsigned char>(0xFF >> (bits % 8));   // pad with ones
    out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int CNullBackend::SaveScreenshot(const char* hostPath) {
    // No pixels headless: a black picture of the video size keeps the road the same.
    int w = 0, h = 0;
    grfx.GetVideoMode(&w, &h, nullptr);
    return WriteBlackJpeg(hostPath, w, h) ? 1 : 0;
}

int CNullBackend::ApplyMode(int group, const tagOrvelSettings& next, float* progress) {
    // A refused group answers as a device that cannot take the mode: nothing changes.
    if (group >= 0 && group < 4 && (refusedModes >> group & 1u)) return 0;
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
