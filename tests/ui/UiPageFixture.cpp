/*
 * Each test gets its own headless engine, stepped clock and page, and drives the page one frame at
 * a time. Frame clears the record of drawing calls before it draws, so the query methods see the
 * last frame only. Played sounds are not cleared by Frame and add up until ClearSounds.
 */
#include "tests/ui/UiPageFixture.h"
#include <algorithm>
#include "engine/core/TextureTable.h"
#include "engine/backend/null/NullSndfx.h"
#include "engine/Systems.h"
#include "ui/UIColorTable.h"

void UiPageTest::SetUp() {
    engine = std::make_unique<CHeadlessEngine>();
    ASSERT_TRUE(engine->Ok());
    clock = std::make_unique<CSteppedClock>(100.0);
    Grfx()->SetVideoMode(1024, 768, 32);
    ResetUIColors();
    page = std::make_unique<CControlManager>();
    // A failed Init does not fail the test here. The reason is kept and the page stays null, so a
    // test must check with UI_REQUIRE_PAGE before it touches the page.
    if (!page->Init()) {
        skipReason = "the interface fonts and sounds do not load: " + engine->Log();
        page.reset();
        return;
    }
    // One frame with nothing held, as a screen has before the player acts.
    Frame();
    Grfx()->ClearCalls();
}

void UiPageTest::TearDown() {
    // The page goes first, while the engine and clock it was made under still exist.
    page.reset();
    for (int id : addedTextures) CTextureTable::Get().Remove(id);
    clock.reset();
    engine.reset();
}

std::unique_ptr<CControlManager> UiPageTest::NewPage() {
    auto made = std::make_unique<CControlManager>();
    EXPECT_EQ(1, made->Init());
    return made;
}

void UiPageTest::Frame(CControlManager* which) {
    CControlManager* p = which ? which : page.get();
    Grfx()->ClearCalls();
    p->ApplyGroup();
    p->Update();
    p->DrawOverlays();
    // Time moves after the drawing, so the next frame is the one that sees these 20 ms.
    clock->Advance(0.02);
}

std::vector<tagGrfxCall> UiPageTest::Texts() const {
    std::vector<tagGrfxCall> out;
    for (const tagGrfxCall& c : Grfx()->calls)
        if (c.kind == tagGrfxCall::TEXT) out.push_back(c);
    return out;
}

std::vector<tagGrfxCall> UiPageTest::TextsOf(const std::string& text) const {
    std::vector<tagGrfxCall> out;
    for (const tagGrfxCall& c : Texts())
        if (c.text == text) out.push_back(c);
    return out;
}

std::vector<tagGrfxCall> UiPageTest::Blits(int texture) const {
    std::vector<tagGrfxCall> out;
    for (const tagGrfxCall& c : Grfx()->calls)
        if ((c.kind == tagGrfxCall::BLIT || c.kind == tagGrfxCall::BLIT_MAPPED) && c.texture == texture) out.push_back(c);
    return out;
}

int UiPageTest::Count(tagGrfxCall::Kind kind) const {
    int n = 0;
    for (const tagGrfxCall& c : Grfx()->calls)
        if (c.kind == kind) ++n;
    return n;
}

int UiPageTest::AddTexture(const std::string& name, int width, int height) {
    const int id = CTextureTable::Get().Add(name, width, height, {});
    addedTextures.push_back(id);
    return id;
}

int UiPageTest::Played(int soundIndex) const {
    auto* sndfx = dynamic_cast<CNullSndfx*>(g_pSndfx);
    // Without the null sound backend or a page the count is 0, the same as for silence.
    if (!sndfx || !page) return 0;
    const int id = page->GetSoundId(soundIndex);
    return static_cast<int>(std::count(sndfx->playedSounds.begin(), sndfx->playedSounds.end(), id));
}

void UiPageTest::ClearSounds() {
    if (auto* sndfx = dynamic_cast<CNullSndfx*>(g_pSndfx)) sndfx->playedSounds.clear();
}
