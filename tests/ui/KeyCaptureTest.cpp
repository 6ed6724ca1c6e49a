/*
 * Tests the key fields of the settings page: starting a capture, refusing or binding a key,
 * clearing a field, and giving the keyboard back afterwards. The fixture puts two fields on a
 * page, bound to W and A, in front of a game whose database has a current player, since binding a
 * key also edits that player's controls. Keys are fed through the headless input, and results are
 * read from the field, the profile, the recorded texts and the played sounds. Each frame begins an
 * input update first, because a capture lives only as long as it is polled.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/Button.h"
#include "ui/KeyCapture.h"

namespace {
constexpr int KEY_W = 0x11, KEY_K = 0x25, KEY_F5 = 0x3F, KEY_P = 0x19, KEY_GRAVE = 0x29, KEY_ENTER = 0x1C;
constexpr int KEY_ESCAPE = 0x01, KEY_DELETE = 0xD3, KEY_A = 0x1E;
}  // namespace

// Key fields on a page of the headless engine, with a game object whose database holds one
// current player, as the settings screen has them.
class KeyCaptureTest : public UiPageTest {
protected:
    void SetUp() override {
        UiPageTest::SetUp();
        // Without a page nothing further is made, so game stays null; TearDown tests for that
        // before it touches the database.
        if (!page) return;
        game = std::make_unique<CGame>();
        g_pGame = game.get();
        game->database = new CDatabase;
        game->database->SelectPlayer(game->database->AddPlayer("Tester"));
        profile = game->database->GetPlayerProfile();
        ASSERT_NE(nullptr, profile);
        field = AddField("K_FORWARD", 100, KEY_W);
        other = AddField("K_BACK", 300, KEY_A);
        Frame();
    }
    void TearDown() override {
        // The page goes first, while the profile its fields work on still exists.
        page.reset();
        if (game) {
            delete game->database;
            // Nulled after the delete so that the game object, destroyed a few lines further down,
            // does not hold a dangling pointer.
            game->database = nullptr;
        }
        g_pGame = nullptr;
        game.reset();
        UiPageTest::TearDown();
    }
    CKeyCapture* AddField(const char* name, int y, int key) {
        auto* f = new CKeyCapture(page.get());
        const tagUIColor* c = UIColorTable;
        EXPECT_EQ(1, f->Create(name, X(100), Y(y), X(250), Y(y + 20), "Data\\Art2D\\Interface\\TextBox.tga",
                               c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 1,
                               255, key));
        EXPECT_EQ(1, page->AddControl(f));
        f->SetEnabled(1);
        return f;
    }
    // One input update per frame, as a frame of the game starts with one: the engine ends a
    // capture that was not polled in the last update.
    void Frame() {
        Input()->BeginUpdate();
        UiPageTest::Frame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Press(int code) {
        Key(code, 1);
        Frame();
        Key(code, 0);
        Frame();
    }
    void Click(int x, int y) {
        MouseAt(x, y);
        // 0xF0 is the left mouse button, which shares the key code space with the keyboard. Press
        // holds it for one frame and releases it for another.
        Press(0xF0);
    }
    // Focus with one click, start the capture with a second.
    void StartCapture(CKeyCapture* f, int y) {
        Click(175, y + 10);
        ASSERT_TRUE(f->IsFocused());
        ASSERT_FALSE(f->IsCapturing()) << "the focusing click only focuses";
        Click(175, y + 10);
        ASSERT_TRUE(f->IsCapturing());
    }
    // The text of the first field in its own colour (the last call over its box).
    std::string Shown() const {
        std::string shown;
        // The first field lies at y 100 to 120 and the second at 300, so y < 200 picks the first.
        // Calls drawn in black are skipped, and the last remaining one wins.
        for (const tagGrfxCall& c : Texts())
            if (c.y < 200 && c.r + c.g + c.b > 0) shown = c.text;
        return shown;
    }

    std::unique_ptr<CGame> game;
    CPlayerProfile* profile = nullptr;
    CKeyCapture* field = nullptr;
    CKeyCapture* other = nullptr;
};

TEST_F(KeyCaptureTest, RefusedKeysEscapeAndAnAllowedKey) {
    UI_REQUIRE_PAGE();
    MouseAt(175, 110);
    Frame();
    EXPECT_EQ("W", Shown());
    struct Case { const char* what; int key, capturing, bound; };
    const Case cases[] = {
        {"F5", KEY_F5, 1, KEY_W},
        {"P", KEY_P, 1, KEY_W},
        {"grave accent", KEY_GRAVE, 1, KEY_W},
        {"Escape", KEY_ESCAPE, 0, KEY_W},
    };
    for (const Case& c : cases) {
        // The three refused keys leave the capture running, so it is started once for them and
        // goes on into the Escape case.
        if (!field->IsCapturing()) StartCapture(field, 100);
        // Cleared after StartCapture, whose own clicks would otherwise be counted.
        ClearSounds();
        Press(c.key);
        EXPECT_EQ(c.capturing, field->IsCapturing()) << c.what;
        EXPECT_EQ(c.bound, field->GetValue()) << c.what;
        EXPECT_EQ(c.capturing ? "Press key" : "W", Shown()) << c.what;
        EXPECT_EQ(c.capturing ? 0 : 1, Played(UISOUND_BUTTON_CLICK)) << c.what;
    }
    // Enter on the focused field starts a capture too; the next allowed key is bound.
    Press(KEY_ENTER);
    ASSERT_TRUE(field->IsCapturing());
    Press(KEY_K);
    EXPECT_FALSE(field->IsCapturing());
    EXPECT_EQ(KEY_K, field->GetValue());
    Frame();
    EXPECT_EQ("K", Shown());
    // The refused codes include both ends of two ranges, 0x3B to 0x44 and 0x57 to 0x58; the next
    // line tries the neighbours 0x3A, 0x45, 0x56 and 0x59, which must pass. Escape passes here too
    // although it binds nothing during a capture, so cancelling is decided apart from this check.
    for (int code : {-1, 0x3B, 0x44, 0x57, 0x58, KEY_P, KEY_GRAVE}) EXPECT_EQ(0, CKeyCapture::IsAllowedKey(code)) << code;
    for (int code : {0x01, 0x3A, 0x45, 0x56, 0x59, KEY_K, 0xD3, 0xF0, 0xF1}) EXPECT_EQ(1, CKeyCapture::IsAllowedKey(code)) << code;
}

TEST_F(KeyCaptureTest, BindingAKeyTakesItFromEveryOtherAction) {
    UI_REQUIRE_PAGE();
    // K sits in two actions and in both columns, so the clearing has to search the whole table and
    // not stop at the first match.
    profile->controls[0][0] = KEY_W;
    profile->controls[3][1] = KEY_K;
    profile->controls[5][0] = KEY_K;
    int refreshed = 0;
    // The callback plays the part of the settings panel: it runs once, after the profile has been
    // changed, and refreshes the other field.
    field->SetUnbindCallback([&](CKeyCapture* from) {
        ++refreshed;
        EXPECT_EQ(field, from);
        EXPECT_EQ(-1, profile->controls[3][1]) << "the other actions are cleared before the panel refreshes";
        other->SetValue(-1);
    });
    StartCapture(field, 100);
    Press(KEY_K);
    EXPECT_EQ(KEY_K, field->GetValue());
    EXPECT_EQ(1, refreshed);
    EXPECT_EQ(-1, profile->controls[3][1]);
    EXPECT_EQ(-1, profile->controls[5][0]);
    EXPECT_EQ(KEY_W, profile->controls[0][0]) << "other keys stay";
    Frame();
    bool otherShowsNone = false;
    // Texts below y 290 belong to the second field, which starts at 300.
    for (const tagGrfxCall& c : Texts())
        if (c.y > 290 && c.text == "?") otherShowsNone = true;
    EXPECT_TRUE(otherShowsNone) << "the refreshed field shows no key";
}

TEST_F(KeyCaptureTest, DeleteClearsAnIdleFieldAndUnnamedKeysShowUnknown) {
    UI_REQUIRE_PAGE();
    // Focus is set directly because clicks could start a capture, and Delete clears a field that
    // is not waiting for a key.
    page->SetFocus(field);
    Press(KEY_DELETE);
    EXPECT_EQ(-1, field->GetValue());
    Frame();
    EXPECT_EQ("?", Shown());
    field->SetValue(0x84);   // no key has that code
    Frame();
    EXPECT_EQ("Unknown", Shown());
}

TEST_F(KeyCaptureTest, TheMousePressThatStartsACaptureIsNotBound) {
    UI_REQUIRE_PAGE();
    StartCapture(field, 100);
    // Three idle frames in which the activating click could still be taken for an answer.
    Frames(3);
    EXPECT_TRUE(field->IsCapturing()) << "the activating click must not bind the left button";
    EXPECT_EQ(KEY_W, field->GetValue());
    Press(0xF1);   // a later press of a mouse button over the field binds it
    EXPECT_FALSE(field->IsCapturing());
    EXPECT_EQ(0xF1, field->GetValue());
}

TEST_F(KeyCaptureTest, TheKeyboardIsSilentDuringACaptureAndWorksAfterItHoweverItEnds) {
    UI_REQUIRE_PAGE();
    struct Case { const char* what; int how; };
    const Case cases[] = {{"another control clicked", 0}, {"hidden", 1}, {"released", 2}, {"removed", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends by removing the field, so it is built again here with W bound.
        if (!page->FindControl("K_FORWARD")) field = AddField("K_FORWARD", 100, KEY_W);
        field->SetVisible(1);
        StartCapture(field, 100);
        // A refused key keeps the capture going; between its frames the keyboard reads nothing.
        Key(KEY_F5, 1);
        Frame();
        EXPECT_TRUE(field->IsCapturing());
        EXPECT_EQ(0, Input()->KeyRead(KEY_F5)) << "keyboard reading is off while the field waits";
        Key(KEY_F5, 0);
        Frame();
        switch (c.how) {
        // y 310 is inside the second field, so this click takes the focus away.
        case 0: Click(175, 310); break;
        case 1: field->SetVisible(0); break;
        case 2: field->ReleaseResources(); break;
        // The field is gone after the removal, so the pointer is nulled and the checks below are
        // skipped for this case.
        default: page->RemoveControl("K_FORWARD"); field = nullptr; break;
        }
        // This frame starts an input update without a poll from the field, which is what lets the
        // engine end a capture the field did not end itself.
        Frame();
        if (field) {
            EXPECT_FALSE(field->IsCapturing());
        }
        // Read straight from the input without a frame in between, so the answer is about the
        // keyboard and not about a control.
        Key(KEY_A, 1);
        EXPECT_NE(0, Input()->KeyRead(KEY_A)) << "the keyboard works again";
        Key(KEY_A, 0);
        Frame();
        if (field) {
            EXPECT_EQ(KEY_W, field->GetValue()) << "nothing was bound";
            page->RemoveControl("K_FORWARD");
            field = nullptr;
        }
    }
}
