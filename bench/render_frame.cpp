// Frames per second of the sdl backend's drawing next to the same work headless, and next to
// an empty frame (clear and swap only), the most the display can give.
// The sdl cases need a display (run under xvfb-run on a machine without one):
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_render_frame
// The bundled level comes from the Game folder beside the program (the content target), or
// from KM_BENCH_GAME.
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <GL/gl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/SceneSystem.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/Disk.h"

namespace {
// A made-up hunting ground: rolling terrain with two layers, a lake, 400 trees and
// 12 animals of a few parts on bones whose heads turn every frame.
const char* LEVEL =
    "LEVEL 1\ndescription \"Bench\"\nterrain cells 128 128 size 40\n"
    "height noise seed 7 base 0 amplitude 120 scale 900 octaves 4\n"
    "layer Grass colour 60 140 50\nlayer Rock slope 20 90 colour 120 110 100\n"
    "water Lake circle 600 600 300 surface 10\n"
    "scatter Tree.j3d count 400 seed 3 maxslope 30\n"
    "light Sun dir 0.4 -1 0.3 colour 255 240 220\nfog 2000 4500\n";
const char* TREE =
    "J3D 1\npart Trunk cylinder from 0 0 0 to 0 40 0 radius 3 colour 90 60 30\n"
    "part Crown sphere centre 0 65 0 radius 25 colour 40 100 40\n";
const char* ANIMAL =
    "J3D 1\nbone Body - 0 14 0\nbone Head Body 0 20 14\n"
    "part Torso box min -5 10 -12 max 5 20 12 bone Body colour 120 80 40\n"
    "part Neck box min -2 16 10 max 2 24 16 bone Head colour 110 75 40\n"
    "part Face box min -3 22 14 max 3 28 22 bone Head colour 100 70 35\n"
    "part LegFL box min 3 0 8 max 5 10 10 bone Body colour 90 60 30\n"
    "part LegFR box min -5 0 8 max -3 10 10 bone Body colour 90 60 30\n"
    "part LegBL box min 3 0 -10 max 5 10 -8 bone Body colour 90 60 30\n"
    "part LegBR box min -5 0 -10 max -3 10 -8 bone Body colour 90 60 30\n";

struct CBenchGame {
    std::string folder;
    CBenchGame() {
        char pattern[] = "/tmp/kmbench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        folder = made ? made : "/tmp/kmbench";
        CArtWriter::WriteText(folder + "/Data/Levels/Bench/level.ter", LEVEL);
        CArtWriter::WriteText(folder + "/Data/Levels/Bench/Tree.j3d", TREE);
        CArtWriter::WriteText(folder + "/Data/Animals/Bench/Animal.j3d", ANIMAL);
        std::filesystem::create_directories(folder + "/home");
        CDisk::SetRoots(folder, folder + "/home");
    }
    ~CBenchGame() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The level with its animals placed in a world, the camera looking over it.
struct CBenchScene {
    std::vector<int> animals;
    explicit CBenchScene(COrvelWorld& world) {
        tagModelDesc level;
        level.file = "Data\\Levels\\Bench\\level.ter";
        COrvelModelInstance* ground = world.GetModelInstance(world.LoadModel(&level));
        COrvelTerrain* terrain = ground ? ground->GetTerrain() : nullptr;
        for (int i = 0; i < 12; ++i) {
            tagModelDesc d;
            d.file = "Data\\Animals\\Bench\\Animal.j3d";
            d.pos[0] = -300.0f + (i % 4) * 200.0f;
            d.pos[2] = -600.0f + (i / 4) * 250.0f;
            d.pos[1] = terrain ? terrain->GetHeight(d.pos[0], d.pos[2]) : 0.0f;
            animals.push_back(world.LoadModel(&d));
        }
        const float pos[3] = {0, 180, -1400};
        const float orient[9] = {1, 0, 0, 0, 0.98f, 0.199f, 0, -0.199f, 0.98f};
        world.SetCameraPosition(pos);
        world.SetCameraOrientation(orient);
        world.SetCameraFov(60.0f);
        world.SetClipPlanes(1.0f, 4500.0f);
    }
    void Step(COrvelWorld& world, int frame) {
        world.UpdateScene(-1);
        const float a = std::sin(frame * 0.1f) * 0.5f;
        const float turn[9] = {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)};
        for (int h : animals) {
            COrvelModelInstance* inst = world.GetModelInstance(h);
            COrvelSkeleton* s = inst ? inst->GetSkeleton() : nullptr;
            if (s) s->SetBoneRotation(s->FindBone("Head"), turn);
        }
    }
};

std::unique_ptr<CSdlBackend> OpenWindow(benchmark::State& state) {
    // A display server under heavy load now and then turns a connection away: a few tries.
    std::string why = "no display (run under xvfb-run)";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) SDL_Delay(200);
        if (!CSdlBackend::IsDisplayAvailable()) continue;
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        auto backend = std::make_unique<CSdlBackend>();
        tagOrvelSettings settings;
        settings.width = 800;
        settings.height = 600;
        if (!backend->Init(settings, 0)) {
            // The backend's own reason: SDL's last error may be older than the failure.
            why = backend->GetInitProblem().empty() ? std::string("the window cannot be opened: ") + SDL_GetError()
                                                    : backend->GetInitProblem();
            continue;
        }
        SDL_GL_SetSwapInterval(0);   // measure drawing, not the display's refresh
        return backend;
    }
    state.SkipWithError(why.c_str());
    return nullptr;
}

// The frame drawn so far: a .ppm name keeps every pixel exactly, anything else is a JPEG.
void SaveShot(CSdlBackend& backend, const std::string& path) {
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ppm") != 0) {
        backend.SaveScreenshot(path.c_str());
        return;
    }
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    if (!backend.ReadFrame(rgb, &w, &h)) return;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
    }
}

// CPU time of the whole process (the program's thread and the GL driver's), milliseconds.
double ProcessCpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// fps, and the process's CPU time per frame from a reading taken before the loop: on a
// loaded machine it moves less than the wall clock.
void ReportFrames(benchmark::State& state, double cpuBefore) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.iterations() > 0) state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}
}

// Clear and swap only: the limit the other frames are measured against.
static void BM_SdlEmptyFrame(benchmark::State& state) {
    auto backend = OpenWindow(state);
    if (!backend) return;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        backend->BeginScene();
        {
            CSdlBackend::CDrawLock lock(*backend);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        backend->EndScene();
        backend->Present();
    }
    ReportFrames(state, cpuBefore);
}
BENCHMARK(BM_SdlEmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One frame of the level: scene update, 3-D view, present.
[[gnu::noinline]] static void DrawLevelFrame(COrvelWorld& world, CSdlBackend& backend, int& shot) {
    world.UpdateScene(-1);
    backend.BeginScene();
    world.RenderScene(0);
    backend.EndScene();
    if (shot > 0 && --shot == 0) SaveShot(backend, std::getenv("KM_BENCH_LEVEL_SHOT"));
    backend.Present();
}

[[gnu::noinline]] static void ProfiledLevelFrame(COrvelWorld& world, CSdlBackend& backend) {
    int none = 0;
    DrawLevelFrame(world, backend, none);
}

// The largest bundled level with its scenery and a dozen animals, from a hunter's eye on the
// dry ground nearest the middle of the map at noon, looking north. KM_BENCH_LEVEL_SHOT names a file for its third
// frame (.ppm exact, else JPEG; the first frames may still be settling what they keep), to compare
// the picture of two builds.
static void BM_SdlBundledLevel(benchmark::State& state) {
    std::string game = std::getenv("KM_BENCH_GAME") ? std::getenv("KM_BENCH_GAME") : "";
    if (game.empty()) {
        std::error_code ec;
        game = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "Game").string();
    }
    std::string largest;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(game + "/Data/Levels", ec)) {
        const std::uintmax_t n = std::filesystem::file_size(e.path() / "level.ter", ec);
        if (!ec && n > size) { size = n; largest = e.path().filename().string(); }
    }
    if (largest.empty()) {
        state.SkipWithError(("no bundled level under " + game + " (build the content target)").c_str());
        return;
    }
    CLog log;
    log.SetOutputMode(0);
    CSceneSystem::SetLog(&log);
    CDisk::SetRoots(game, game + "/..");
    auto backend = OpenWindow(state);
    if (!backend) { CSceneSystem::SetLog(nullptr); return; }
    {
        COrvelWorld world(backend.get(), nullptr);
        const std::string file = "Data\\Levels\\" + largest + "\\level.ter";
        tagModelDesc level;
        level.file = file.c_str();
        COrvelModelInstance* ground = world.GetModelInstance(world.LoadModel(&level));
        COrvelTerrain* terrain = ground ? ground->GetTerrain() : nullptr;
        if (!terrain) {
            state.SkipWithError(("the level does not load: " + file).c_str());
            CSceneSystem::SetLog(nullptr);
            return;
        }
        terrain->UpdateDayTransition(0.5f, 1.0f, 0, 0, 0, 0);
        const char* kinds[] = {"Moose", "Caribou", "BlackBear", "Bighorn"};
        for (int i = 0; i < 12; ++i) {
            const std::string animal = std::string("Data\\Animals\\") + kinds[i % 4] + "\\Male.j3d";
            tagModelDesc d;
            d.file = animal.c_str();
            d.pos[0] = -400.0f + (i % 4) * 250.0f;
            d.pos[2] = 300.0f + (i / 4) * 300.0f;
            d.pos[1] = terrain->GetHeight(d.pos[0], d.pos[2]);
            world.LoadModel(&d);
        }
        // The middle of a map may lie under a lake; a hunter spawned there stands on the
        // nearest dry ground, so the eye does too (rings 10 units apart, first dry point).
        float eyeX = 0, eyeZ = 0;
        auto dry = [terrain](float x, float z) {
            const float p[3] = {x, terrain->GetHeight(x, z), z};
            return terrain->FindWaterArea(p, 0.0f) < 0;
        };
        for (int r = 1; r <= 300 && !dry(eyeX, eyeZ); ++r)
            for (int k = 0; k < 8 * r; ++k) {
                const float a = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(8 * r);
                const float x = 10.0f * static_cast<float>(r) * std::sin(a), z = 10.0f * static_cast<float>(r) * std::cos(a);
                if (dry(x, z)) {
                    eyeX = x;
                    eyeZ = z;
                    break;
                }
            }
        if (!dry(eyeX, eyeZ)) {
            state.SkipWithError("no dry ground within 3000 units of the middle of the level");
            CSceneSystem::SetLog(nullptr);
            return;
        }
        state.SetLabel("eye at (" + std::to_string(static_cast<int>(eyeX)) + ", " + std::to_string(static_cast<int>(eyeZ)) + ")");
        const float pos[3] = {eyeX, terrain->GetHeight(eyeX, eyeZ) + 17.0f, eyeZ};
        const float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        world.SetCameraPosition(pos);
        world.SetCameraOrientation(orient);
        world.SetCameraFov(60.0f);
        world.SetClipPlanes(1.0f, 11000.0f);
        int shot = std::getenv("KM_BENCH_LEVEL_SHOT") != nullptr ? 3 : 0;
        // For a profile: KM_BENCH_WARM_FRAMES frames drawn first (the driver compiles its
        // shaders in the first ones), then KM_BENCH_PROFILE_FRAMES through ProfiledLevelFrame,
        // the one place a profiler collecting per frame needs to look; then the timed frames.
        // Only in the first run of the case: the library runs it again until it has timed
        // enough, and a profile divided by the frames asked for must hold that many.
        static bool profiled = false;
        int none = 0;
        for (int i = std::getenv("KM_BENCH_WARM_FRAMES") && !profiled ? std::atoi(std::getenv("KM_BENCH_WARM_FRAMES")) : 0; i > 0; --i)
            DrawLevelFrame(world, *backend, none);
        for (int i = std::getenv("KM_BENCH_PROFILE_FRAMES") && !profiled ? std::atoi(std::getenv("KM_BENCH_PROFILE_FRAMES")) : 0; i > 0; --i)
            ProfiledLevelFrame(world, *backend);
        profiled = true;
        const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) DrawLevelFrame(world, *backend, shot);
        ReportFrames(state, cpuBefore);
        state.counters["models"] = backend->GetRenderer().GetDrawnInstances();
        state.counters["triangles"] = backend->GetRenderer().GetDrawnTriangles();
    }
    CSceneSystem::SetLog(nullptr);
}
BENCHMARK(BM_SdlBundledLevel)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The level with animals, drawn at 800 x 600: scene update, 3-D view, present.
static void BM_SdlLevelWithAnimals(benchmark::State& state) {
    CBenchGame game;
    CLog log;
    log.SetOutputMode(0);
    CSceneSystem::SetLog(&log);
    auto backend = OpenWindow(state);
    if (!backend) { CSceneSystem::SetLog(nullptr); return; }
    {
        COrvelWorld world(backend.get(), nullptr);
        CBenchScene scene(world);
        int frame = 0;
        const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
            scene.Step(world, frame++);
            backend->BeginScene();
            world.RenderScene(0);
            backend->EndScene();
            if (frame == 1 && std::getenv("KM_BENCH_SHOT")) backend->SaveScreenshot(std::getenv("KM_BENCH_SHOT"));
            backend->Present();
        }
        ReportFrames(state, cpuBefore);
        state.counters["models"] = backend->GetRenderer().GetDrawnInstances();
        state.counters["triangles"] = backend->GetRenderer().GetDrawnTriangles();
    }
    CSceneSystem::SetLog(nullptr);
}
BENCHMARK(BM_SdlLevelWithAnimals)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The same scene stepped headless: what the frame costs without drawing.
static void BM_NullLevelWithAnimals(benchmark::State& state) {
    CBenchGame game;
    CLog log;
    log.SetOutputMode(0);
    CSceneSystem::SetLog(&log);
    {
        CNullBackend backend;
        tagOrvelSettings settings;
        backend.Init(settings, 0);
        COrvelWorld world(&backend, nullptr);
        CBenchScene scene(world);
        int frame = 0;
        const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
            scene.Step(world, frame++);
            backend.BeginScene();
            world.RenderScene(0);
            backend.EndScene();
            backend.Present();
            benchmark::DoNotOptimize(world.GetModelInstance(scene.animals[0]));
        }
        ReportFrames(state, cpuBefore);
    }
    CSceneSystem::SetLog(nullptr);
}
BENCHMARK(BM_NullLevelWithAnimals)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// A menu page's 2-D work at 800 x 600: a full-screen picture, 40 blits and 40 texts.
static void BM_SdlMenuFrame(benchmark::State& state) {
    auto backend = OpenWindow(state);
    if (!backend) return;
    std::vector<unsigned char> picture(256 * 256 * 4), font(256 * 256 * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 13);
    for (size_t i = 0; i < font.size(); ++i) font[i] = (i / 4) % 3 ? 255 : 0;
    const int pic = CTextureTable::Get().Add("Bench\\Picture.tga", 256, 256, picture);
    const int fnt = CTextureTable::Get().Add("Bench\\Font.pcx", 256, 256, font);
    CGrfx* g = backend->GetGrfx();
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        backend->BeginScene();
        g->Blit2D(pic, 0, 0, 800, 600, 255, 1, 255, 255, 255);
        for (int i = 0; i < 40; ++i) g->Blit2D(pic, (i % 8) * 100.0f, (i / 8) * 100.0f, 90, 30, 200, 1, 255, 200, 150);
        for (int i = 0; i < 40; ++i) g->DrawTextA(fnt, 20.0f + (i % 2) * 400, 15.0f * i, 255, 255, 255, 255, "Kestrelmark menu text line");
        backend->EndScene();
        backend->Present();
    }
    ReportFrames(state, cpuBefore);
    CTextureTable::Get().Remove(pic);
    CTextureTable::Get().Remove(fnt);
}
BENCHMARK(BM_SdlMenuFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
