// The trophy room's model load with its progress thread drawing the LOAD box and the bar,
// against the same load alone. The drawing may cost at most 10% of the load. The bundled
// animals load in a few milliseconds, where the thread's start and first redraw weigh most;
// the large set adds copies of every species with trophy files of their own (in the user
// folder), a load of the size a full game's data makes.
//   ./bench_trophy_models
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "data/Database.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"

namespace {
constexpr int REDRAW_PERIOD_MS = 100;
constexpr float REDRAW_STEP = 0.05f;
constexpr int SPECIES_COPIES = 6;   // the large set: seven times the bundled species

// Every bundled animal profile again as "<Name> <k>" in folder "<Folder>_<k>" of the user
// folder, with copies of its trophy files there, so each copy loads models of its own.
int AddSpeciesCopies(CDatabase* database, int copies) {
    if (!g_pDisk) return 0;
    std::vector<std::string> profiles;
    const int count = g_pDisk->FindAllFiles("Data\\Animals", "Profile.txt");
    for (int i = 0; i < count; ++i) {
        char buffer[260];
        if (g_pDisk->GetFoundFile(i, buffer, sizeof(buffer))) profiles.emplace_back(buffer);
    }
    int added = 0;
    for (const std::string& profile : profiles) {
        const size_t slash = profile.find_last_of("\\/");
        if (slash == std::string::npos) continue;
        const std::string folder = profile.substr(0, slash);
        std::vector<unsigned char> bytes;
        if (!CDisk::ReadWholeFile(profile.c_str(), bytes)) continue;
        const std::string text(bytes.begin(), bytes.end());
        for (int k = 1; k <= copies; ++k) {
            const std::string copyFolder = folder + "_" + std::to_string(k);
            std::string out;
            size_t at = 0;
            while (at < text.size()) {
                size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(at, end - at);
                at = end + 1;
                const size_t name = line.find("Name =");
                if (name != std::string::npos && line.find(';') != std::string::npos)
                    line.insert(line.find(';'), " " + std::to_string(k));
                const size_t trophy = line.find("trophy[");
                const size_t file = line.find(folder + "\\");
                if (trophy != std::string::npos && file != std::string::npos) {
                    const size_t stop = line.find(';', file);
                    const std::string original = line.substr(file, stop == std::string::npos ? std::string::npos
                                                                                             : stop - file);
                    const std::string copy = copyFolder + original.substr(folder.size());
                    std::vector<unsigned char> model;
                    if (!CDisk::ReadWholeFile(original.c_str(), model) ||
                        !CDisk::WriteFileAtomic(copy.c_str(), model.data(), static_cast<int>(model.size())))
                        return 0;
                    line.replace(file, original.size(), copy);
                }
                out += line + "\n";
            }
            const std::string copyProfile = copyFolder + "\\Profile.txt";
            if (!CDisk::WriteFileAtomic(copyProfile.c_str(), out.data(), static_cast<int>(out.size())) ||
                database->LoadAnimalProfile(copyProfile.c_str()) < 0)
                return 0;
            ++added;
        }
    }
    return added;
}

// The headless engine on the bundled animals, and the page the trophy room shows while its
// models load.
class CTrophyBench {
public:
    CTrophyBench() {
        char pattern[] = "/tmp/kmbench-trophies-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        home = made ? made : "/tmp/kmbench-trophies";
        ::setenv("KESTRELMARK_HOME", home.c_str(), 1);
        ::setenv("KESTRELMARK_VIDEO", "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (!g_pOrvel) return;
        InstallEngineSystems(g_pOrvel);
        g_pLog->SetOutputMode(0);
        game = new CGame;
        g_pGame = game;
        game->database = new CDatabase;
        if (game->database->LoadAnimalProfiles("Data\\Animals", "Profile.txt") <= 0) return;
        bundled = std::make_unique<CDatabase>();
        if (bundled->LoadAnimalProfiles("Data\\Animals", "Profile.txt") <= 0) return;
        if (AddSpeciesCopies(game->database, SPECIES_COPIES) <= 0) return;
        LoadUIColors();
        ui = std::make_unique<CUserInterface>();
        page = std::make_unique<CControlManager>();
        if (!page->Init()) return;
        const tagUIColor* c = UIColorTable;
        if (!ui->CreateMessageBox(page.get(), "LOAD", 5, 0, 0, nullptr, "Loading trophy models, please wait...", 0,
                                  nullptr, nullptr))
            return;
        page->SetActiveGroup(5);
        auto* frame = new (std::nothrow) CProgressBar(page.get());
        if (!frame || !frame->Create("P_PROGRESS_BG", 1.0f, 288 / 1024.0f, 738 / 1024.0f, 433 / 768.0f, 6 / 1024.0f,
                                     16 / 768.0f, nullptr, nullptr, &c[UICOLOR_SPLASH_PROGRESS_BG]) ||
            !page->AddControl(frame, 1)) {
            delete frame;
            return;
        }
        bar = new (std::nothrow) CProgressBar(page.get());
        if (!bar || !bar->Create("P_PROGRESS", 0.0f, 290 / 1024.0f, 736 / 1024.0f, 433 / 768.0f, 6 / 1024.0f,
                                 12 / 768.0f, nullptr, nullptr, &c[UICOLOR_SPLASH_PROGRESS_FG]) ||
            !page->AddControl(bar, 1)) {
            delete bar;
            bar = nullptr;
            return;
        }
        page->ApplyGroup();
        ok = 1;
    }
    ~CTrophyBench() {
        if (bundled) bundled->FreeTrophyModels();
        page.reset();
        ui.reset();
        delete game;
        g_pGame = nullptr;
        if (g_pOrvel) {
            DestroyOrvel(g_pOrvel);
            g_pOrvel = nullptr;
            ClearEngineSystems();
        }
    }
    const std::string& Home() const { return home; }
    void DrawOnce() { CProgressJob::DrawPage(page.get()); }
    // One load of every trophy model of the bundled set or the large one, with or without the
    // progress thread; 1 when any loaded.
    int Load(int withThread, int large) {
        CDatabase* database = large ? game->database : bundled.get();
        // Neither set keeps the other's shared models loaded.
        game->database->FreeTrophyModels();
        bundled->FreeTrophyModels();
        std::atomic<float>* progress = ui->GetProgress();
        if (!withThread) {
            database->LoadTrophyModels(progress);
            return database->HasTrophyModels();
        }
        CControlManager* shown = page.get();
        CProgressBar* drawn = bar;
        CProgressJob job(ui.get(), REDRAW_PERIOD_MS, REDRAW_STEP, [shown, drawn](float value) {
            drawn->SetValue(value);
            CProgressJob::DrawPage(shown);
        });
        job.Run([database, progress] {
            database->LoadTrophyModels(progress);
            return 1;
        });
        return database->HasTrophyModels();
    }

    int ok = 0;

private:
    std::string home;
    CGame* game = nullptr;
    std::unique_ptr<CDatabase> bundled;   // the bundled animals alone
    std::unique_ptr<CUserInterface> ui;
    std::unique_ptr<CControlManager> page;
    CProgressBar* bar = nullptr;   // owned by the page
};

// One engine for both cases (the engine's log keeps its file for the process); its user
// folder goes when the program ends.
CTrophyBench& Bench() {
    static CTrophyBench* bench = [] {
        auto* made = new CTrophyBench;
        static std::string home = made->Home();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
        return made;
    }();
    return *bench;
}

void TrophyModelLoad(benchmark::State& state) {
    CTrophyBench& bench = Bench();
    if (!bench.ok) {
        state.SkipWithError("the bundled animals or the LOAD page could not be made");
        return;
    }
    const int withThread = static_cast<int>(state.range(0));
    const int large = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (!bench.Load(withThread, large)) {
            state.SkipWithError("no trophy model of the bundled data loaded");
            return;
        }
    }
    state.SetLabel(std::string(large ? "large set, " : "bundled set, ") +
                   (withThread ? "with the progress thread drawing" : "load alone"));
}

// One redraw of the LOAD page as the thread does it (the cost the thread adds per redraw).
void TrophyProgressRedraw(benchmark::State& state) {
    CTrophyBench& bench = Bench();
    for (auto _ : state) bench.DrawOnce();
}
}  // namespace

BENCHMARK(TrophyModelLoad)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"thread", "large"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrophyProgressRedraw)->Unit(benchmark::kMicrosecond);
