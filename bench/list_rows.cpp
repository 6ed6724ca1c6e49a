// One frame of a menu list of 10 rows next to one of 10,000 rows (only the rows on the page
// are measured and drawn, so the two should stay within 2x), and the sort of 10,000 rows.
// Runs on the headless engine with the bundled fonts:  ./bench_list_rows
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Grfx.h"
#include "engine/backend/null/NullGrfx.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/ListBox.h"
#include "ui/UIColorTable.h"

namespace {
// The headless engine in a temporary user folder, made once for the whole program.
struct CBenchEngine {
    std::string home;
    CBenchEngine() {
        char pattern[] = "/tmp/kmbench-list-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        home = made ? made : "/tmp/kmbench-list";
        ::setenv("KESTRELMARK_HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("KESTRELMARK_VIDEO", "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (g_pOrvel) InstallEngineSystems(g_pOrvel);
        if (auto* grfx = dynamic_cast<CNullGrfx*>(g_pGrfx)) {
            grfx->SetVideoMode(1024, 768, 32);
            grfx->recording = false;
        }
    }
    ~CBenchEngine() {
        COrvel* orvel = g_pOrvel;
        ClearEngineSystems();
        if (orvel) DestroyOrvel(orvel);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

CBenchEngine& Engine() {
    static CBenchEngine engine;
    return engine;
}

// Rows like a long server list; with ties, every name is there twice.
CListBox* MakeList(CControlManager* page, int rows, int ties = 0) {
    auto* list = new CListBox(page);
    const tagUIColor* c = UIColorTable;
    // Room for ten rows, so both lists draw as many.
    int w = 0, h = 0;
    g_pGrfx->GetTextSize(page->GetFont(1), &w, &h, CListBox::ROW_HEIGHT_TEXT);
    const float bottom = 0.2f + static_cast<float>(10 * h + h / 2) / 768.0f;
    list->Create("L_SERVERS", 0.1f, 0.2f, 0.6f, bottom, c[UICOLOR_LIST_DISABLED], c[UICOLOR_LIST_NON_FOCUSED],
                 c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 1, 255);
    for (int i = 0; i < rows; ++i)
        list->AddItem(("Unnamed Hunt " + std::to_string(ties ? i / 2 * 7919 % 100003 : i * 7919 % 100003) +
                       " - Pine Lake - 4/10 players").c_str(),
                      i, i % 7 == 0 ? 1 : 0);
    page->AddControl(list);
    list->SetEnabled(1);
    page->SetFocus(list);
    return list;
}
}  // namespace

static void BM_ListFrame(benchmark::State& state) {
    Engine();
    auto page = std::make_unique<CControlManager>();
    if (!g_pOrvel || !page->Init()) {
        state.SkipWithError("the headless engine or the interface fonts do not start");
        return;
    }
    CListBox* list = MakeList(page.get(), static_cast<int>(state.range(0)));
    list->SetSelection(list->GetItemCount() / 2);
    list->ScrollToSelection();
    for (auto _ : state) {
        page->Update();
        benchmark::DoNotOptimize(list->GetRowsDrawn());
    }
    state.counters["rows drawn"] = list->GetRowsDrawn();
}
BENCHMARK(BM_ListFrame)->Arg(10)->Arg(10000);

static void BM_ListSort(benchmark::State& state) {
    Engine();
    auto page = std::make_unique<CControlManager>();
    if (!g_pOrvel || !page->Init()) {
        state.SkipWithError("the headless engine or the interface fonts do not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        page->DeleteAllControls();
        CListBox* list = MakeList(page.get(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        state.ResumeTiming();
        list->Sort();
        benchmark::DoNotOptimize(list->GetItemData(0));
    }
}
// Distinct rows take the quick road; rows that compare equal need the exchange sort itself.
BENCHMARK(BM_ListSort)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
