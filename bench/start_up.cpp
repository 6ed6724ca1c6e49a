// A headless start to the login page (engine start, fonts, the interface, the splash
// screen's data load, the login page) against reading the same files the start opens, whole,
// with plain system calls. start_ratio (median start / median read) is the figure.
// The files are found once, by watching the game folder (inotify) during a first start.
//   ./bench_start_up
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/StartSettings.h"
#include "ui/UserInterface.h"

namespace {
namespace fs = std::filesystem;

fs::path GameFolder() {
    if (const char* game = std::getenv("KESTRELMARK_GAME")) return game;
    char self[4096] = {0};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / "Game" : "Game";
}

// One user folder for the whole run, removed at exit.
const std::string& Home() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kmbench-start-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        static std::string removed = made ? made : "/tmp/kmbench-start";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removed, ec);
        });
        return removed;
    }();
    return folder;
}

// One start to the login page and its end; false when a step fails.
bool StartToLogin() {
    ::setenv("KESTRELMARK_HOME", Home().c_str(), 1);
    ::setenv("KESTRELMARK_VIDEO", "null", 1);
    ::unsetenv("KESTRELMARK_SCRIPT");
    g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    if (!g_pOrvel) return false;
    InstallEngineSystems(g_pOrvel);
    g_pLog->SetOutputMode(0);
    bool ok = false;
    {
        auto* game = new CGame;
        g_pGame = game;
        CStartSettings settings;
        std::memset(&settings, 0, sizeof(settings));
        settings.startMode = START_MENUS;
        if (game->Init(settings)) {
            std::atomic<float> progress{0.0f};
            ok = game->LoadGeneralFiles(&progress) && game->GetInterface() &&
                 game->GetInterface()->OpenScreen(SCREEN_LOGIN);
        }
        game->Shutdown();
        delete game;
        g_pGame = nullptr;
    }
    COrvel* orvel = g_pOrvel;
    ClearEngineSystems();
    DestroyOrvel(orvel);
    g_pOrvel = nullptr;
    return ok;
}

// The game folder's files that one start opens, found by watching every folder of it.
std::vector<std::string> FilesTheStartOpens() {
    const int fd = ::inotify_init1(IN_NONBLOCK);
    if (fd < 0) return {};
    std::map<int, std::string> folders;
    const fs::path root = GameFolder();
    std::error_code ec;
    auto watch = [&](const fs::path& p) {
        const int wd = ::inotify_add_watch(fd, p.c_str(), IN_OPEN);
        if (wd >= 0) folders[wd] = p.string();
    };
    watch(root);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) watch(it->path());
    StartToLogin();
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && !(event->mask & IN_ISDIR) && folders.count(event->wd))
                opened.insert(folders[event->wd] + "/" + event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return {opened.begin(), opened.end()};
}

const std::vector<std::string>& OpenedFiles() {
    static const std::vector<std::string> files = FilesTheStartOpens();
    return files;
}

// Every file read whole, as a program that knows its files would.
size_t ReadAll(const std::vector<std::string>& files) {
    static std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            total += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    return total;
}

// CPU seconds this process has spent so far, in user code and in the system.
void CpuTimes(double* user, double* system) {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    *user = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
    *system = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartUp(benchmark::State& state) {
    const auto& files = OpenedFiles();
    if (files.empty()) {
        state.SkipWithError("no file of the game folder was seen opened (no start, or no inotify)");
        return;
    }
    ReadAll(files);   // warm cache for both
    // Each iteration is a start and a plain read of its files, so both meet the same load of
    // the machine; the ratio is that of the medians.
    std::vector<double> starts, reads, users, systems;
    for (auto _ : state) {
        double user0 = 0.0, system0 = 0.0, user1 = 0.0, system1 = 0.0;
        CpuTimes(&user0, &system0);
        auto start = std::chrono::steady_clock::now();
        if (!StartToLogin()) {
            state.SkipWithError("the start did not reach the login page");
            return;
        }
        auto end = std::chrono::steady_clock::now();
        CpuTimes(&user1, &system1);
        starts.push_back(std::chrono::duration<double>(end - start).count());
        users.push_back(user1 - user0);
        systems.push_back(system1 - system0);
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAll(files));
        end = std::chrono::steady_clock::now();
        reads.push_back(std::chrono::duration<double>(end - start).count());
        state.ResumeTiming();
    }
    const double start = Median(starts), read = Median(reads);
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["start_ms"] = start * 1e3;
    state.counters["read_ms"] = read * 1e3;
    // Where a start's time goes: CPU time in its own code and in the system (the clock's
    // grain is coarse, so these are means).
    auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    state.counters["start_user_ms"] = mean(users) * 1e3;
    state.counters["start_sys_ms"] = mean(systems) * 1e3;
    state.counters["start_ratio"] = read > 0.0 ? start / read : 0.0;
}
}  // namespace

BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
