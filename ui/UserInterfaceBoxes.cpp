/*
 * Lays boxes over a page by adding ordinary controls to it: a fade, a picture, texts, buttons and,
 * for awards, a pointer. CBoxBuilder remembers what it added, so a step that fails can take the
 * earlier ones off again. CreateMessageBox builds into the group it is given and then restores the
 * active one, so a box can lie ready until its group is made active. CreateAwardBoxes turns the
 * notices left by a hunt into at most one box per call and leaves that box's group active, or
 * group 0 when it shows none.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "engine/Log.h"
#include "game/Globals.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/Image.h"
#include "ui/InputBox.h"
#include "ui/MouseCursor.h"
#include "ui/StaticText.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"
#include "ui/screens/Screen.h"

// The message boxes laid over a page and the award boxes shown after a hunt.

namespace {
// Left, top, right and bottom in pixels of a 1024 by 768 layout; FX and FY turn them into
// fractions.
struct tagRect {
    int l, t, r, b;
};
// An input box takes the text rectangle too. Button rectangles stay empty in layouts with fewer
// buttons, and the button count keeps them from being used.
struct tagBoxLayout {
    const char* picture;
    tagRect box, caption, text, button1, button2;
};

// By buttons (0, 1, 2) and size (normal, big).
const tagBoxLayout BOX_LAYOUTS[3][2] = {
    {{"Data\\Art2D\\Interface\\MessageBox0.tga", {256, 256, 768, 512}, {269, 308, 755, 342}, {286, 357, 739, 438}, {}, {}},
     {"Data\\Art2D\\Interface\\MessageBox0.tga", {256, 256, 768, 512}, {269, 308, 755, 342}, {286, 357, 739, 438}, {}, {}}},
    {{"Data\\Art2D\\Interface\\MessageBox1.tga", {256, 256, 768, 512}, {269, 286, 755, 318}, {286, 334, 739, 398},
      {439, 427, 586, 450}, {}},
     {"Data\\Art2D\\Interface\\MessageBox1Big.tga", {256, 128, 768, 640}, {269, 165, 755, 198}, {291, 210, 734, 442},
      {438, 468, 586, 494}, {}}},
    {{"Data\\Art2D\\Interface\\MessageBox2.tga", {256, 256, 768, 512}, {269, 286, 755, 318}, {286, 334, 739, 398},
      {355, 427, 502, 450}, {523, 427, 670, 450}},
     {"Data\\Art2D\\Interface\\MessageBox2Big.tga", {256, 128, 768, 640}, {269, 165, 755, 198}, {291, 210, 734, 442},
      {337, 468, 487, 494}, {538, 468, 688, 494}}},
};

// Indexed by rank 0 to 8. Rank 9 has no entry because CreateAwardBoxes gives it a picture box.
const char* const RANK_NAMES[9] = {"Tenderfoot", "City Slicker", "Camp Cook",     "Weekend Hunter", "Outdoorsman",
                                   "Kestrelmark", "Tracker",     "Guide",         "Mountain Man"};
const char* const POINTER_FILE = "Data\\Art2D\\Cursors\\Pointer.tga";

// FX(256) is 0.25 and FY(384) is 0.5. The divisors differ, so a horizontal value must not go
// through FY.
float FX(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
float FY(int pixels) { return static_cast<float>(pixels) / 768.0f; }

// Adds the controls of one box and takes them all off again when one fails, so that a box
// is either whole on its page or not there at all.
class CBoxBuilder {
public:
    CBoxBuilder(CControlManager* page, int overlay) : page(page), overlay(overlay) {}
    // Takes over the control: on failure it is deleted here, so a caller must not touch its
    // pointer after a 0. A null control counts as a failure, which lets callers pass a failed
    // allocation straight in.
    int Add(CControl* control, int created, int hideWithGroup = 1) {
        if (!control) return 0;
        if (!created || !page->AddControl(control, hideWithGroup)) {
            delete control;
            return 0;
        }
        control->SetOverlay(overlay);
        // Kept by name, because Undo removes controls from the page by name. A refused control
        // never gets this far.
        names.emplace_back(control->GetName());
        return 1;
    }
    // Clearing the list makes a second call do nothing.
    void Undo() {
        for (const std::string& name : names) page->RemoveControl(name.c_str());
        names.clear();
    }

private:
    CControlManager* page;
    int overlay;
    std::vector<std::string> names;
};

std::string Name(const char* prefix, const char* suffix) { return std::string(prefix) + suffix; }

// The grand slam and Master Hunter boxes: fade, picture, OK, pointer.
int BuildPictureBox(CControlManager* page, const char* prefix, const char* picture) {
    const tagUIColor* c = UIColorTable;
    CBoxBuilder box(page, 1);
    auto* fade = new (std::nothrow) CFade(page);
    const int fadeMade = fade && fade->Create(Name(prefix, "_MSGBOX_FADE").c_str(), 0.25f, c[UICOLOR_FADE]);
    if (fadeMade) fade->SetLevel(0.75f);
    // No Undo is needed here: the fade is the first control, and Add has already deleted it if it
    // failed.
    if (!box.Add(fade, fadeMade)) return 0;
    auto* image = new (std::nothrow) CImage(page);
    if (!box.Add(image, image && image->Create(Name(prefix, "_MSGBOX_BG").c_str(), picture, FX(192), FY(144), FX(832),
                                               FY(624), 64, 0))) {
        box.Undo();
        return 0;
    }
    auto* ok = new (std::nothrow) CButton(page);
    if (!box.Add(ok, ok && ok->Create(Name(prefix, "_MSGBOX_B1").c_str(), FX(294), FY(542), FX(482), FY(582), "OK",
                                      c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                      c[UICOLOR_BUTTON_FOCUSED], 2, 255))) {
        box.Undo();
        return 0;
    }
    ok->SetEnabled(1);
    auto* pointer = new (std::nothrow) CMouseCursor(page);
    if (!box.Add(pointer, pointer && pointer->Create(Name(prefix, "_MOUSE").c_str(), POINTER_FILE, 1.0f, c[UICOLOR_MOUSE]),
                 0)) {
        box.Undo();
        return 0;
    }
    // Focus moves only once the whole box stands, so a failed build leaves it where it was.
    page->SetFocus(ok);
    return 1;
}
}  // namespace

// Rank 3 gives "You have reached the rank of WEEKEND HUNTER!". A rank outside 0 to 8 gets an empty
// name instead of reading past the table.
std::string CUserInterface::RankText(int rank) {
    std::string name = rank >= 0 && rank < 9 ? RANK_NAMES[rank] : "";
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return "You have reached the rank of " + name + "!";
}

int CUserInterface::CreateMessageBox(CControlManager* page, const char* prefix, int group, int actOnRelease,
                                     int overlay, const char* caption, const char* text, int inputLength,
                                     const char* button1, const char* button2) {
    if (!page || !prefix) return 0;
    // Remembered so that the page returns to its own group whether the build succeeds or fails.
    const int kept = page->GetActiveGroup();
    page->SetActiveGroup(group);
    // A second button counts only together with a first; button2 alone gives a box without
    // buttons.
    const int buttons = button1 ? (button2 ? 2 : 1) : 0;
    // 110 bytes of text still use the normal picture, 111 use the big one. The big pictures differ
    // only for boxes with buttons.
    const int big = text && std::strlen(text) > 110 ? 1 : 0;
    const tagBoxLayout& layout = BOX_LAYOUTS[buttons][big];
    const tagUIColor* c = UIColorTable;
    CBoxBuilder box(page, overlay);
    char name[300];
    // All names share one buffer, so a result holds only until the next call. Names over 299
    // characters are cut.
    auto named = [&](const char* format) {
        std::snprintf(name, sizeof(name), format, prefix);
        return name;
    };
    // Skips Create when the allocation failed and yields 0, which Add then reports as a failure.
    auto rectOk = [](auto* control, auto make) { return control ? make(control) : 0; };

    // Each later step runs only while this is still 1, so the first failure falls through to the
    // single cleanup below.
    int built = 1;
    {
        auto* fade = new (std::nothrow) CFade(page);
        const int made = rectOk(fade, [&](CFade* f) { return f->Create(named("%s_MSGBOX_FADE"), 0.25f, c[UICOLOR_FADE]); });
        if (made) fade->SetLevel(0.75f);
        built = box.Add(fade, made);
    }
    if (built) {
        auto* image = new (std::nothrow) CImage(page);
        const tagRect& r = layout.box;
        built = box.Add(image, rectOk(image, [&](CImage* i) {
            return i->Create(named("%s_MSGBOX_BG"), layout.picture, FX(r.l), FY(r.t), FX(r.r), FY(r.b), 64, 0);
        }));
    }
    if (built && caption) {
        // A button serves as the caption: one colour for its three states and no focus make it
        // behave as a plain label.
        auto* label = new (std::nothrow) CButton(page);
        const tagRect& r = layout.caption;
        built = box.Add(label, rectOk(label, [&](CButton* b) {
            return b->Create(named("%s_MSGBOX_CAPTION"), FX(r.l), FY(r.t), FX(r.r), FY(r.b), caption,
                             c[UICOLOR_STATIC_TEXT], c[UICOLOR_STATIC_TEXT], c[UICOLOR_STATIC_TEXT], 2, 255);
        }));
        if (built) label->SetCanFocus(0);
    }
    if (built && text) {
        auto* body = new (std::nothrow) CStaticText(page);
        const tagRect& r = layout.text;
        built = box.Add(body, rectOk(body, [&](CStaticText* s) {
            return s->Create(named("%s_MSGBOX_TEXT"), FX(r.l), FY(r.t), FX(r.r), FY(r.b), text, c[UICOLOR_STATIC_TEXT],
                             1, 255);
        }));
        if (built) {
            body->SetCenteredHorizontally(1);
            body->SetCenteredVertically(1);
        }
    } else if (built && inputLength != 0) {
        // Reached only without a text, so a text wins over an input length when both are given.
        auto* input = new (std::nothrow) CInputBox(page);
        const tagRect& r = layout.text;
        built = box.Add(input, rectOk(input, [&](CInputBox* in) {
            return in->Create(named("%s_MSGBOX_TEXT_INPUT"), FX(r.l), FY(r.t), FX(r.r), FY(r.b), "", inputLength,
                              c[UICOLOR_INPUT_DISABLED], c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255);
        }));
        if (built) {
            input->SetEnabled(1);
            input->SetVisible(1);
            input->SetCenteredVertically(1);
        }
    }
    const char* captions[2] = {button1, button2};
    const char* formats[2] = {"%s_MSGBOX_B1", "%s_MSGBOX_B2"};
    for (int i = 0; i < buttons && built; ++i) {
        auto* button = new (std::nothrow) CButton(page);
        const tagRect& r = i == 0 ? layout.button1 : layout.button2;
        built = box.Add(button, rectOk(button, [&](CButton* b) {
            return b->Create(named(formats[i]), FX(r.l), FY(r.t), FX(r.r), FY(r.b), captions[i],
                             c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 2,
                             255);
        }));
        if (built) {
            button->SetEnabled(1);
            button->SetActOnRelease(actOnRelease);
        }
    }
    if (!built) {
        box.Undo();
        if (g_pLog) g_pLog->Error("The message box \"%s\" could not be built.", prefix);
    }
    // Runs on success too: the finished box is not made active here, that is left to the caller.
    page->SetActiveGroup(kept);
    return built;
}

// The grand slam comes before a new rank. Without a page, both notices stay set for a later call.
void CUserInterface::CreateAwardBoxes() {
    CControlManager* page = GetScreenControls();
    if (!page) return;
    if (grandSlamNotice) {
        page->SetActiveGroup(4);
        if (BuildPictureBox(page, "GRAND_SLAM", "Data\\Art2D\\Interface\\TrophyBear.tga")) {
            awardBoxShowing = 1;
            // Only this notice is cleared; a rank notice set at the same time waits for the next
            // call.
            grandSlamNotice = 0;
            return;
        }
        // A box that cannot be shown must not hold every later menu behind it.
        if (g_pLog) g_pLog->Error("The GRAND SLAM award box could not be built; the award is not shown.");
        grandSlamNotice = 0;
        page->SetActiveGroup(0);
        return;
    }
    if (newRankNotice < 0) {
        page->SetActiveGroup(0);
        return;
    }
    if (newRankNotice == 9) {
        page->SetActiveGroup(3);
        // Cleared before the build, so a failed box is not tried again on the next call.
        newRankNotice = -1;
        if (BuildPictureBox(page, "MASTER_HUNTER", "Data\\Art2D\\Interface\\KestrelMark.tga")) {
            awardBoxShowing = 1;
            return;
        }
        if (g_pLog) g_pLog->Error("The Master Hunter award box could not be built; the award is not shown.");
        page->SetActiveGroup(0);
        return;
    }
    const std::string text = RankText(newRankNotice);
    newRankNotice = -1;
    int built = CreateMessageBox(page, "NEW_RANK", 2, 0, 1, "CONGRATULATIONS", text.c_str(), 0, "OK", nullptr);
    if (built) {
        // CreateMessageBox has put the former group back, so the box's group is chosen again, both
        // for the pointer and to show the box.
        page->SetActiveGroup(2);
        auto* pointer = new (std::nothrow) CMouseCursor(page);
        built = pointer && pointer->Create("NEW_RANK_MOUSE", POINTER_FILE, 1.0f, UIColorTable[UICOLOR_MOUSE]) &&
                page->AddControl(pointer, 0);
        if (!built) {
            delete pointer;
            // The builder that knew these controls is gone, so they are named one by one. The list
            // must match what CreateMessageBox adds for a caption, a text and one button.
            for (const char* suffix : {"_MSGBOX_FADE", "_MSGBOX_BG", "_MSGBOX_CAPTION", "_MSGBOX_TEXT", "_MSGBOX_B1"})
                page->RemoveControl(Name("NEW_RANK", suffix).c_str());
        }
    }
    if (!built) {
        if (g_pLog) g_pLog->Error("The new rank box could not be built; the rank is not announced.");
        page->SetActiveGroup(0);
        return;
    }
    page->SetFocus(page->FindControl("NEW_RANK_MSGBOX_B1"));
    awardBoxShowing = 1;
}
