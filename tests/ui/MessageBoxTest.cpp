/*
 * Opens real screens through the interface fixture and checks how message boxes are built, refused
 * and dismissed. A box is a set of controls whose names start with a given prefix; the tests find
 * them by name and read the page's active control group to see whether the page, group 0, or a box
 * has the input. Award notices must be set before the campaign screen opens, because opening it
 * turns them into boxes. Keys act on whichever group is active at that moment.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/ui/InterfaceFixture.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Image.h"
#include "ui/StaticText.h"

namespace {
constexpr int KEY_ESC = 1, KEY_ENTER = 0x1C;

// GetRect gives fractions of the screen, so the top is scaled by 768 to compare it with pixel
// positions of the layout.
float Top(CControl* control) {
    float l = 0, t = 0, r = 0, b = 0;
    control->GetRect(&l, &t, &r, &b);
    return t * 768.0f;
}
}  // namespace

// The large picture is used from 111 characters on, and just for boxes with buttons; the box
// without buttons keeps its one picture at either length. On the large picture the buttons move
// down from 427 to 468.
TEST_F(InterfaceTest, TheBoxLayoutFollowsItsButtonsAndTheLengthOfItsText) {
    struct {
        int length, buttons;
        const char* picture;
        int buttonTop;
    } cases[] = {
        {110, 0, "MessageBox0.tga", 0},   {111, 0, "MessageBox0.tga", 0},
        {110, 1, "MessageBox1.tga", 427}, {111, 1, "MessageBox1Big.tga", 468},
        {110, 2, "MessageBox2.tga", 427}, {111, 2, "MessageBox2Big.tga", 468},
    };
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_MAIN_MENU), 1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters, " << c.buttons << " buttons");
        // The boxes pile up on one page and control names must be unique there, so each case needs
        // its own prefix.
        const std::string prefix = "BOX" + std::to_string(n++);
        const std::string text(static_cast<size_t>(c.length), 'x');
        ASSERT_EQ(ui->CreateMessageBox(Page(), prefix.c_str(), 5, 0, 1, "CAPTION", text.c_str(), 0,
                                       c.buttons > 0 ? "OK" : nullptr, c.buttons > 1 ? "CANCEL" : nullptr),
                  1);
        auto* picture = dynamic_cast<CImage*>(Find((prefix + "_MSGBOX_BG").c_str()));
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->GetFileName().find(c.picture), std::string::npos) << picture->GetFileName();
        CControl* first = Find((prefix + "_MSGBOX_B1").c_str());
        EXPECT_EQ(first != nullptr, c.buttons >= 1);
        EXPECT_EQ(Find((prefix + "_MSGBOX_B2").c_str()) != nullptr, c.buttons == 2);
        if (first) {
            EXPECT_NEAR(Top(first), c.buttonTop, 0.01);
        }
        EXPECT_EQ(ActiveGroup(), 0);   // the page's own group again
    }
}

// Text takes precedence: when both a text and an input length are given, the input field is left
// out. Caption, text and input are all optional, and a box with none of them is still built.
TEST_F(InterfaceTest, ABoxShowsItsTextOrElseItsInputField) {
    struct {
        const char* name;
        const char* caption;
        const char* text;
        int inputLength;
        int hasCaption, hasText, hasInput;
    } cases[] = {
        {"text and input length", "C", "Some text", 30, 1, 1, 0},
        {"input only", "ENTER THE PASSWORD", nullptr, 10, 1, 0, 1},
        {"no caption", nullptr, "Loading trophy models, please wait...", 0, 0, 1, 0},
        {"nothing", nullptr, nullptr, 0, 0, 0, 0},
    };
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_MAIN_MENU), 1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "P" + std::to_string(n++);
        ASSERT_EQ(ui->CreateMessageBox(Page(), prefix.c_str(), 6, 0, 0, c.caption, c.text, c.inputLength, "OK", nullptr), 1);
        EXPECT_EQ(Find((prefix + "_MSGBOX_CAPTION").c_str()) != nullptr, c.hasCaption == 1);
        EXPECT_EQ(Find((prefix + "_MSGBOX_TEXT").c_str()) != nullptr, c.hasText == 1);
        EXPECT_EQ(Find((prefix + "_MSGBOX_TEXT_INPUT").c_str()) != nullptr, c.hasInput == 1);
    }
}

// A refused box must take back the controls it had already added and restore the page's group. The
// control count shows the first, the active group the second.
TEST_F(InterfaceTest, ABoxThatCannotBeBuiltLeavesNothingBehindAndThePageUsable) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_MAIN_MENU), 1);
    const int controls = Page()->GetControlCount();
    // The quit box is on the page already: a second one is refused.
    EXPECT_EQ(ui->CreateMessageBox(Page(), "QUIT", 7, 0, 1, "X", "Y", 0, "OK", nullptr), 0);
    EXPECT_EQ(Page()->GetControlCount(), controls);
    EXPECT_EQ(ActiveGroup(), 0);
    // A box whose picture is fine but whose button name is taken: the same.
    ASSERT_EQ(ui->CreateMessageBox(Page(), "ONE", 7, 0, 1, "X", "Y", 0, "OK", nullptr), 1);
    const int withOne = Page()->GetControlCount();
    EXPECT_EQ(ui->CreateMessageBox(Page(), "ONE", 8, 0, 1, "X", "Y", 0, "OK", nullptr), 0);
    EXPECT_EQ(Page()->GetControlCount(), withOne);
    Frames(2);
    // Esc has to bring up the original quit box, group 1, which shows that the page still handles
    // its keys.
    Press(KEY_ESC);
    EXPECT_EQ(ActiveGroup(), 1);
}

// With both notices waiting, the boxes appear one after the other: group 4 for the grand slam,
// then group 2 for the rank, then the page again. A notice is used up when its box opens, not when
// it is dismissed.
TEST_F(InterfaceTest, TheGrandSlamComesFirstAndItsOkOpensTheRankBox) {
    MakeInterface();
    ui->SetGrandSlamNotice();
    ui->SetNewRankNotice(4);
    ASSERT_EQ(ui->OpenScreen(SCREEN_CAMPAIGN), 1);
    EXPECT_EQ(ActiveGroup(), 4);
    EXPECT_EQ(ui->IsAwardBoxShowing(), 1);
    EXPECT_EQ(ui->HasGrandSlamNotice(), 0);
    EXPECT_EQ(game->musicRequest, 2);   // the award tune
    ASSERT_NE(Find("GRAND_SLAM_MSGBOX_B1"), nullptr);
    // The second box must not exist yet; it is built when the first one is confirmed.
    EXPECT_EQ(Find("NEW_RANK_MSGBOX_B1"), nullptr);
    Frames(2);
    Press(KEY_ENTER);   // OK has the focus
    Frame();
    EXPECT_EQ(ActiveGroup(), 2);
    auto* text = dynamic_cast<CStaticText*>(Find("NEW_RANK_MSGBOX_TEXT"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "You have reached the rank of OUTDOORSMAN!");
    EXPECT_EQ(ui->GetNewRankNotice(), -1);
    Frame();
    Press(KEY_ENTER);
    Frame();
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(ui->IsAwardBoxShowing(), 0);
}

// Rank 9 opens group 3 under another prefix in place of the ordinary rank box, but uses up the
// same notice.
TEST_F(InterfaceTest, RankNineHasItsOwnBox) {
    MakeInterface();
    ui->SetNewRankNotice(9);
    ASSERT_EQ(ui->OpenScreen(SCREEN_CAMPAIGN), 1);
    EXPECT_EQ(ActiveGroup(), 3);
    EXPECT_NE(Find("MASTER_HUNTER_MSGBOX_B1"), nullptr);
    EXPECT_EQ(ui->GetNewRankNotice(), -1);
    EXPECT_EQ(CUserInterface::RankText(0), "You have reached the rank of TENDERFOOT!");
}

namespace {
// The bundled data without the grand slam picture.
class MissingAwardPictureTest : public InterfaceTest {
protected:
    // The folder is prepared in the constructor so that it exists before MakeInterface runs in the
    // test body. mkdtemp replaces the X's in place, which is why the pattern is a writable array
    // and not a literal.
    MissingAwardPictureTest() {
        char pattern[] = "/tmp/km-award-XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "";
        MirrorGameDataWithout(folder + "/Game", {"Data/Art2D/Interface/TrophyBear.tga"});
    }
    ~MissingAwardPictureTest() override {
        // The overload with an error code does not throw on a failed removal, which matters
        // because an exception leaving a destructor ends the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string GameFolder() const override { return folder + "/Game"; }
    std::string folder;
};
}  // namespace

// The notice is used up even though its box failed, and the failure goes to the log. No control of
// the box, such as its fade, may stay behind, and Esc must still work.
TEST_F(MissingAwardPictureTest, AnAwardBoxThatCannotBeBuiltLeavesTheMenusUsable) {
    MakeInterface();
    ui->SetGrandSlamNotice();
    ASSERT_EQ(ui->OpenScreen(SCREEN_CAMPAIGN), 1);
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(ui->IsAwardBoxShowing(), 0);
    EXPECT_EQ(ui->HasGrandSlamNotice(), 0);
    EXPECT_EQ(Find("GRAND_SLAM_MSGBOX_FADE"), nullptr);
    EXPECT_NE(engine->Log().find("GRAND SLAM award box could not be built"), std::string::npos);
    Frames(2);
    Press(KEY_ESC);
    EXPECT_EQ(ActiveGroup(), 1);
}
