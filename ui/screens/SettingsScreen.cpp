/*
 * Runs the options page with its controls, audio and performance panels. Panel items are bound
 * straight to g_Config or to the player's profile, and backup holds g_Config as it was when the
 * page was built. Process handles each frame's clicks, previews gamma and volume, and asks for
 * confirmation when the player leaves with changes. Apply then compares g_Config with backup,
 * pushes the changed groups to the engine, puts back the values of a step that fails, and saves if
 * none did. Render keeps a box answer given during drawing for the next Process.
 */
#include "ui/screens/SettingsScreen.h"
#include <cmath>
#include <new>
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Disk.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "platform/MasterVolume.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/ControlEx.h"
#include "ui/ControlManager.h"
#include "ui/MouseCursor.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/Slider.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
constexpr int KEY_Y = 21, KEY_N = 49;
// Both go to CProgressJob for the texture reload: a period in milliseconds and a progress step,
// 0.05 being a twentieth of the full bar.
constexpr int REDRAW_PERIOD_MS = 500;
constexpr float REDRAW_STEP = 0.05f;
const char* const TEXT_BOX = "Data\\Art2D\\Interface\\TextBox.tga";
const char* const CHECK_ON = "Data\\Art2D\\Interface\\CheckOn.tga";
const char* const CHECK_OFF = "Data\\Art2D\\Interface\\CheckOff.tga";
const char* const SLIDER_OFF = "Data\\Art2D\\Interface\\SliderOff.tga";
const char* const SLIDER_ON = "Data\\Art2D\\Interface\\SliderOn.tga";
const char* const SLIDER_BG = "Data\\Art2D\\Interface\\SliderBG.tga";
const char* const POINTER_FILE = "Data\\Art2D\\Cursors\\Pointer.tga";
const char* const PRESETS_TEXT =
    "The High, Medium, and Low controls are a great way to set up the game without needing to understand any of the "
    "settings on this screen.  Just try them out and see which one gives you the best experience!";
constexpr int SOUND_TEST = 3;

// Null without a renderer. Apply counts that as a failure of the sound, texture, video and shadow
// steps and of the save, so no caller has to test for it first.
COrvelConfig* Config() { return g_pRender ? g_pRender->GetConfig() : nullptr; }
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// One panel row. The label is also the key by which choices, help and new values find their item,
// so it must be unique within its panel. The pointer to member lets the table name a field without
// tying it to one block.
struct tagRow {
    const char* label;
    int kind;   // CControlExItem kinds
    int32_t CConfigBlock::*field;
    const char* help;
    int choices;   // 0 none, 1 High/Medium/Low, 2 "32"/"16", 3 sampling, 4 bits, 5 resolution
};
const tagRow SOUND_ROWS[] = {
    {"Master Volume", CControlExItem::KIND_SLIDER, &CConfigBlock::masterVolume,
     "This is the control for the overall volume of the game.", 0},
    {"Music", CControlExItem::KIND_SLIDER, &CConfigBlock::musicVolume, "Choose the music volume.", 0},
    {"Sampling", CControlExItem::KIND_LIST, &CConfigBlock::sampleRate, "A higher value gives better sound quality.", 3},
    {"Bits", CControlExItem::KIND_LIST, &CConfigBlock::sampleBits, "A higher value gives better sound quality.", 4},
    {"Stereo", CControlExItem::KIND_CHECK, &CConfigBlock::stereo, "Turns on/off stereo sound.", 0},
    {"Wind", CControlExItem::KIND_CHECK, &CConfigBlock::windSound,
     "The strength of the wind sound is a good indicator of intensity.  Turn this off if you don't want to hear the "
     "wind.",
     0},
    {"Ambient Volume", CControlExItem::KIND_SLIDER, &CConfigBlock::ambientVolume, "Choose ambient sound volume.", 0},
    {"Interface Volume", CControlExItem::KIND_SLIDER, &CConfigBlock::interfaceVolume,
     "Choose the in-game interface sounds volume.", 0},
    {"Watch Beep", CControlExItem::KIND_CHECK, &CConfigBlock::watchBeep, "Turn this off to avoid the hourly \"beep\".",
     0},
};
// Rows are added in table order. RefreshVideoSettings walks this same table, so a new row is
// covered there, but Apply names its fields one by one and needs its own step if the engine must
// be told of a change.
const tagRow VIDEO_ROWS[] = {
    {"Resolution", CControlExItem::KIND_LIST, &CConfigBlock::resolution,
     "Screen resolution is the fineness of detail shown on the monitor. Use a higher value if your monitor is 15 "
     "inches or larger. Turn this down if you have a graphics cards which has only 16MB of memory. Quality impact: "
     "Medium.",
     5},
    {"Color Depth", CControlExItem::KIND_LIST, &CConfigBlock::colorDepth,
     "Using more bits of color depth allows a wider range of colors to be shown.  It also helps keep objects from "
     "appearing \"through\" other nearby objects.  Quality impact: Medium.",
     2},
    {"Texture Detail", CControlExItem::KIND_LIST, &CConfigBlock::textureDetail,
     "Texture detail controls the quality of the details \"painted\" on the trees, animals, and ground. Higher detail "
     "will have a significant effect on the quality of graphics in the game. The downside is longer load times and "
     "lower performance. If your graphics card has only 16MB, using low is a must. If your card has 32MB, you should "
     "use medium or high. Quality impact: Very high.",
     1},
    {"Texture Bits", CControlExItem::KIND_LIST, &CConfigBlock::textureBits,
     "The texture bits setting controls the amount of memory used to store color information.  this value is normally "
     "16 bits to reduce memory usage.  Quality impact: Low.",
     2},
    {"Compressed", CControlExItem::KIND_CHECK, &CConfigBlock::compressedTextures,
     "Allowing the graphics card to compress textures can speed up the game dramatically, at the cost of longer load "
     "times and a small quality loss.  Quality impact: Low.",
     0},
    {"Terrain Detail", CControlExItem::KIND_LIST, &CConfigBlock::terrainDetail,
     "Distant terrain is simplified to improve performance.  This sometimes creates the effect of the land \"moving\" "
     "in the distance, and can make distant objects appear to \"float\".  Using the high setting will minimize this "
     "effect, but has a high performance cost as well, especially with older graphics cards.  Quality impact: High.",
     1},
    {"Model Detail", CControlExItem::KIND_LIST, &CConfigBlock::modelDetail,
     "Model detail controls the smoothness and realism of the animals and trees in the game. However, model detail "
     "also has a big impact on performance. Computers with processors above 1GHz should set this high. Computers with "
     "processors below 550MHz should probably use low. Quality impact: Very high.",
     1},
    {"Ground Objects", CControlExItem::KIND_LIST, &CConfigBlock::groundObjects,
     "Grass, rocks, and bushes make up part of the rich, realistic environment of Kestrelmark 2003. However, they also "
     "have a very high impact on performance. Turn them off as an easy way to gain a lot of game speed, or to make "
     "hunting easier. However, they do make the environment much more beautiful. Quality impact: High.",
     1},
    {"Shadows", CControlExItem::KIND_LIST, &CConfigBlock::shadows,
     "Realistic shadows appear in the game for hunters and animals. Turn this down or off for systems with processors "
     "speeds less than 500MHz. Quality impact: Medium.",
     1},
    {"Day Transition", CControlExItem::KIND_LIST, &CConfigBlock::dayTransition,
     "This game features a beautiful transition from morning to evening, with changing ground shadows, fog, and "
     "lighting. Lowering this value can make the effect more \"choppy\".  Turn it down if your computer speed is less "
     "than 550MHz.  Quality impact: Low.",
     1},
    {"Sky Effects", CControlExItem::KIND_LIST, &CConfigBlock::skyEffects,
     "Controls the quality of clouds in the sky.  Turn this down if you have a graphics card with only 16MB of "
     "memory.  Quality impact: Medium",
     1},
    {"Weather Effects", CControlExItem::KIND_LIST, &CConfigBlock::weatherEffects,
     "Controls the quality of rain and snow effects, when they are enabled.  Turn this down for slower processors, "
     "less than 600MHz.  Quality impact: Low",
     1},
    {"VSync", CControlExItem::KIND_CHECK, &CConfigBlock::vsync,
     "Vertical sync will match up what is drawn on the screen with the monitor refresh rate.  This gets rid of "
     "\"breaks\" in the drawing during fast movement, but drops the performance.  Quality impact: Medium.",
     0},
    {"Trilinear", CControlExItem::KIND_CHECK, &CConfigBlock::trilinear,
     "Trilinear filtering greatly enhances the quality of textures.  Turn this off only for very old graphics cards.",
     0},
    {"Reflections", CControlExItem::KIND_CHECK, &CConfigBlock::reflections,
     "Adds reflections to items in the game.  Turn this off for slower processors.  Quality impact: medium.", 0},
    {"Anti-alias", CControlExItem::KIND_CHECK, &CConfigBlock::antiAlias,
     "Anti-aliasing gets rid of the jagged edges on the screen, but can drop performance by 50%.  Turn this on only "
     "for the best of graphics cards.  Quality impact: Medium.",
     0},
    {"Gamma", CControlExItem::KIND_SLIDER, &CConfigBlock::gamma, "Gives control over the brightness of the display.", 0},
    {"Tree Density", CControlExItem::KIND_SLIDER, &CConfigBlock::treeDensity,
     "Lowering the number of trees can improve performance a lot, but makes the world less realistic and hunting less "
     "challenging.",
     0},
    {"View Distance", CControlExItem::KIND_SLIDER, &CConfigBlock::viewDistance,
     "View distance is best at maximum, both for hunting and aesthetic reasons.  However, lowering it can make the "
     "game run much faster.",
     0},
};

struct tagChoice {
    const char* text;
    int value;
};
// Apply relies on these numbers: 0 is low and 2 is high, and the shadow table is indexed with them
// directly.
const tagChoice LEVELS[] = {{"High", 2}, {"Medium", 1}, {"Low", 0}};
const tagChoice BITS32[] = {{"32", 32}, {"16", 16}};
const tagChoice SAMPLING[] = {{"44100", 44100}, {"22050", 22050}, {"11025", 11025}};
const tagChoice BITS16[] = {{"16", 16}, {"8", 8}};
// The value is an index into SIZES in Apply, which runs from smallest to largest, so 2 selects
// 1024x768. The two tables must change together.
const tagChoice RESOLUTIONS[] = {{"1024x768", 2}, {"800x600", 1}, {"640x480", 0}};

// Translates the choices number of a tagRow into list entries. The entry counts are written by
// hand, so a choice added to a table above also needs its count raised here. A number without a
// case, such as 0, adds nothing.
void AddChoices(CControlEx* panel, const char* label, int set) {
    const auto add = [&](const tagChoice* c, int n) {
        for (int i = 0; i < n; ++i) panel->AddListChoice(label, c[i].text, c[i].value);
    };
    switch (set) {
    case 1: add(LEVELS, 3); break;
    case 2: add(BITS32, 2); break;
    case 3: add(SAMPLING, 3); break;
    case 4: add(BITS16, 2); break;
    case 5: add(RESOLUTIONS, 3); break;
    default: break;
    }
}

// Binds each row to the live field in g_Config, not to a copy. That is why the screen needs
// backup: it is the only record here of what the values were before the player touched them.
void AddRows(CControlEx* panel, const tagRow* rows, int count, CControl* help) {
    const tagUIColor& disabled = UIColorTable[UICOLOR_BUTTON_DISABLED];
    for (int i = 0; i < count; ++i) {
        const tagRow& r = rows[i];
        int* field = &(g_Config.*r.field);
        // Only the Master Volume slider gets SOUND_TEST; the other sliders are created with
        // NO_SOUND.
        if (r.kind == CControlExItem::KIND_SLIDER)
            panel->AddSliderItem(r.label, field, SLIDER_OFF, SLIDER_ON, SLIDER_BG,
                                 r.field == &CConfigBlock::masterVolume ? SOUND_TEST : CSlider::NO_SOUND);
        else if (r.kind == CControlExItem::KIND_CHECK)
            panel->AddCheckItem(r.label, field, CHECK_ON, CHECK_OFF, disabled);
        else {
            panel->AddListItem(r.label, field);
            AddChoices(panel, r.label, r.choices);
        }
        panel->SetItemHelp(r.label, help, r.help);
    }
}

int Changed(int32_t CConfigBlock::*field, const CConfigBlock& backup) { return g_Config.*field != backup.*field; }
// Afterwards Changed gives 0 for these fields, so later steps of Apply pass over them. A failed
// sound mode, for example, restores masterVolume, and the separate volume step then does not run.
void Restore(std::initializer_list<int32_t CConfigBlock::*> fields, const CConfigBlock& backup) {
    for (auto f : fields) g_Config.*f = backup.*f;
}
// Compares field by field through ConfigField, so only the CONFIG_FIELD_COUNT listed fields
// decide, not padding. The copies give ConfigField something writable to point into while the
// arguments stay const.
int SameBlock(const CConfigBlock& a, const CConfigBlock& b) {
    CConfigBlock x = a, y = b;
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        if (*ConfigField(&x, i) != *ConfigField(&y, i)) return 0;
    return 1;
}
}  // namespace

// Builds the whole page and returns 0 at the first required part that cannot be made. The comments
// text has to exist before the buttons and rows, because they are handed it as the place to show
// their help.
int CSettingsScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Settings.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 755, 218, 977, 596, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;
    struct tagButton {
        const char* name;
        int l, t, r, b;
        const char* caption;
        int font;
        const char* help;
    };
    const tagButton buttons[] = {
        {"B_BACK", 840, 710, 946, 751, "BACK", 2, "Click here to go back to the main menu."},
        {"B_CONTROLS", 446, 180, 700, 207, "CONTROLS", 2, "Set your mouse and keyboard configuration for the game."},
        {"B_VIDEO", 446, 249, 700, 274, "PERFORMANCE", 2,
         "The performance options allow you to trade game speed for visual features and vice versa."},
        {"B_AUDIO", 446, 319, 700, 347, "AUDIO", 2, "The audio effects options."},
        {"B_HIGH", 464, 478, 681, 509, "HIGH", 1, nullptr},
        {"B_MEDIUM", 464, 537, 681, 569, "MEDIUM", 1, PRESETS_TEXT},
        {"B_LOW", 464, 597, 681, 628, "LOW", 1, PRESETS_TEXT},
    };
    for (const tagButton& b : buttons) {
        CButton* button = AddButton(b.name, b.l, b.t, b.r, b.b, b.caption, b.font);
        if (!button) return 0;
        // B_HIGH has no help here because ShowTab sets it, along with the caption, according to
        // the tab.
        if (b.help) Help(button, comments, b.help);
        // Font 1 marks the three preset buttons, which start disabled; the navigation buttons use
        // font 2.
        if (b.font == 1) button->SetEnabled(0);
    }
    tab = TAB_CONTROLS;

    // The && keeps Create from being called on a failed allocation, and Add then receives 0 as the
    // result. The caller gets null in either case and gives up on the page.
    const auto makePanel = [&](const char* name, int step) -> CControlEx* {
        auto* panel = new (std::nothrow) CControlEx(p);
        if (!Add(panel, panel && panel->Create(name, FX(35), FX(395), FY(197), FY(step), c[UICOLOR_BUTTON_NON_FOCUSED],
                                               c[UICOLOR_BUTTON_FOCUSED], 1, 255, FX(200))))
            return nullptr;
        panel->SetEnabled(1);
        return panel;
    };
    controls = makePanel("CEX_CONTROLS", 22);
    if (!controls) return 0;
    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
    // Without a game, database or profile the controls panel still exists but stays empty.
    if (CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr) {
        for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) {
            // These items point into the profile, not into g_Config. Key actions use both slots of
            // the pair, while toggles and sliders use only the first.
            int* pair = profile->controls[a];
            switch (CONTROL_ACTION_KINDS[a]) {
            case ACTION_KIND_KEY:
                controls->AddKeyItem(CONTROL_ACTION_NAMES[a], &pair[0], &pair[1], c[UICOLOR_BUTTON_DISABLED], TEXT_BOX);
                break;
            case ACTION_KIND_TOGGLE:
                controls->AddCheckItem(CONTROL_ACTION_NAMES[a], &pair[0], CHECK_ON, CHECK_OFF, c[UICOLOR_BUTTON_DISABLED]);
                break;
            default:
                controls->AddSliderItem(CONTROL_ACTION_NAMES[a], &pair[0], SLIDER_OFF, SLIDER_ON, SLIDER_BG,
                                        CSlider::NO_SOUND);
                break;
            }
        }
    }
    sound = makePanel("CEX_SOUND", 30);
    if (!sound) return 0;
    AddRows(sound, SOUND_ROWS, static_cast<int>(std::size(SOUND_ROWS)), comments);
    // The page opens on the controls tab, so this panel and the video panel start hidden and
    // disabled.
    sound->SetEnabled(0);
    sound->SetVisible(0);
    video = makePanel("CEX_VIDEO", 26);
    if (!video) return 0;
    AddRows(video, VIDEO_ROWS, static_cast<int>(std::size(VIDEO_ROWS)), comments);
    video->SetEnabled(0);
    video->SetVisible(0);
    if (!AddFade()) return 0;

    if (!ui->CreateMessageBox(p, "LOAD", GROUP_LOAD, 0, 1, nullptr, nullptr, 0, nullptr, nullptr)) return 0;
    // The progress bars are created while GROUP_LOAD is active, and group 0 is made active again
    // before the page goes into use. The background stays at 1.0; ApplyTextures looks up
    // P_PROGRESS by name and moves only that one, which is 2 units narrower on each side (290 to
    // 736 inside 288 to 738).
    p->SetActiveGroup(GROUP_LOAD);
    auto* frame = new (std::nothrow) CProgressBar(p);
    if (!Add(frame, frame && frame->Create("P_PROGRESS_BG", 1.0f, FX(288), FX(738), FY(433), FX(6), FY(16), nullptr,
                                           nullptr, &c[UICOLOR_SPLASH_PROGRESS_BG]),
             1))
        return 0;
    auto* bar = new (std::nothrow) CProgressBar(p);
    if (!Add(bar, bar && bar->Create("P_PROGRESS", 0.0f, FX(290), FX(736), FY(433), FX(6), FY(12), nullptr, nullptr,
                                     &c[UICOLOR_SPLASH_PROGRESS_FG]),
             1))
        return 0;
    p->SetActiveGroup(0);
    if (!ui->CreateMessageBox(p, "ERROR", GROUP_ERROR, 0, 1, "ERROR", "Could not use your settings. Using old values.",
                              0, "OK", nullptr))
        return 0;
    if (!ui->CreateMessageBox(p, "APPLY", GROUP_APPLY, 0, 1, "CONFIRMATION",
                              "Do you want to save/apply the new settings?", 0, "YES", "NO"))
        return 0;
    // The box name given above is the prefix of its controls: APPLY yields APPLY_MSGBOX_B1 for YES
    // and APPLY_MSGBOX_B2 for NO. Process and Render match the same names, so renaming a box means
    // changing them too.
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("APPLY_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("APPLY_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    p->EnsureFocus();
    RefreshVideoSettings();
    // The reference for every later Changed and SameBlock test, and what NO puts back. It covers
    // g_Config only, so key bindings in the profile are neither compared nor rolled back through
    // it.
    backup = g_Config;
    // Process switches this off again once the page has faded out.
    if (g_pGame) g_pGame->SetMusicAlwaysOn(1);
    return 1;
}

// Pushes g_Config into the panel's items after something other than the panel, such as
// SetDetailLevel, has written to it. The gamma item is left as it is.
void CSettingsScreen::RefreshVideoSettings() {
    if (!video) return;
    for (const tagRow& r : VIDEO_ROWS)
        if (r.field != &CConfigBlock::gamma) video->SetItemValue(r.label, g_Config.*r.field);
}

// Process calls this at the start of each frame, so a click on a tab button only has to set tab
// and the panels follow on the next frame. One panel is made visible and the other two are hidden.
void CSettingsScreen::ShowTab() {
    CControl* high = page->FindControl("B_HIGH");
    CControl* medium = page->FindControl("B_MEDIUM");
    CControl* low = page->FindControl("B_LOW");
    const auto hide = [](CControlEx* panel) {
        panel->SetVisible(0);
        panel->SetEnabled(0);
    };
    CControl* comments = page->FindControl("S_COMMENTS");
    if (tab == TAB_CONTROLS) {
        controls->SetVisible(1);
        hide(sound);
        hide(video);
        if (high) {
            high->SetEnabled(1);
            if (high->IsEnabled()) high->SetText("Load Defaults");
            high->SetHelp(comments, "Load default keys.");
        }
        if (medium) medium->SetEnabled(0);
        if (low) low->SetEnabled(0);
    } else if (tab == TAB_VIDEO) {
        hide(controls);
        hide(sound);
        video->SetVisible(1);
        // B_HIGH serves two tabs. Its caption and help must be set back here, since the controls
        // tab turns it into "Load Defaults".
        if (high) {
            high->SetText("HIGH");
            high->SetHelp(comments, PRESETS_TEXT);
        }
    } else {
        hide(controls);
        hide(video);
        sound->SetVisible(1);
        if (high) high->SetEnabled(0);
        if (medium) medium->SetEnabled(0);
        if (low) low->SetEnabled(0);
    }
}

// Lets the player see and hear slider moves before anything is applied. It runs on every frame
// that is not frozen, so it compares first and calls the setters only on a difference. Settings
// are percentages: a gamma of 75 becomes 0.75, and one above 100 is clamped to 1.
void CSettingsScreen::PreviewGammaAndVolume() {
    const float gamma = Clamp01(static_cast<float>(g_Config.gamma) / 100.0f);
    if (g_pGrfx && g_pGrfx->GetGamma() != gamma) g_pGrfx->SetGamma(gamma);
    float volume = 0.0f;
    const float wanted = static_cast<float>(g_Config.masterVolume) / 100.0f;
    // If the current volume cannot be read there is nothing to compare with, and the volume is
    // left alone.
    if (GetMasterVolume(&volume) && volume != wanted) SetMasterVolume(wanted);
}

// Draws and presents a frame on the spot, because the caller goes straight into work that blocks
// and the box would otherwise not appear until it was over. It returns with the scene ended and
// GROUP_LOAD active; the sound and video steps undo both with ResumeAfterWait.
void CSettingsScreen::ShowWaitBox(const char* text) {
    if (CControl* box = page->FindControl("LOAD_MSGBOX_TEXT")) box->SetText(text);
    page->SetActiveGroup(GROUP_LOAD);
    page->ApplyGroup();
    page->Update();
    page->DrawOverlays();
    if (g_pRender) {
        g_pRender->EndScene();
        g_pRender->PresentFrame();
    }
}

void CSettingsScreen::ResumeAfterWait() {
    page->SetActiveGroup(0);
    if (g_pRender) g_pRender->BeginScene(1);
}

// Does nothing while a MOUSE control exists, so a second pointer is never added.
void CSettingsScreen::RestorePointer() {
    if (page->FindControl("MOUSE")) return;
    auto* pointer = new (std::nothrow) CMouseCursor(page.get());
    if (!pointer || !pointer->Create("MOUSE", POINTER_FILE, 1.0f, UIColorTable[UICOLOR_MOUSE]) ||
        !page->AddControl(pointer, 0)) {
        // Only a pointer that AddControl accepted belongs to the page; one that failed before that
        // is still owned here. Deleting null is harmless when the allocation itself failed.
        delete pointer;
        if (g_pLog) g_pLog->Error("Could not create the mouse pointer \"%s\".", POINTER_FILE);
    }
}

// Reloads textures behind a progress box. It returns 0 if the new mode was refused, even when the
// old one could be set again, so that Apply reports the failure.
int CSettingsScreen::ApplyTextures(COrvelConfig* config) {
    ShowWaitBox("Reloading textures, please wait...");
    // The pointer's picture goes with the old textures; a new pointer is made afterwards.
    page->RemoveControl("MOUSE");
    for (int i = 0; i < 3; ++i) {
        page->ApplyGroup();
        page->Update();
        page->DrawOverlays();
        if (g_pRender) {
            g_pRender->EndScene();
            g_pRender->PresentFrame();
            g_pRender->BeginScene(1);
        }
    }
    page->ApplyGroup();
    page->Update();
    page->DrawOverlays();
    if (g_pRender) g_pRender->EndScene();

    // The progress state is shared through the interface, so leftovers from an earlier job must be
    // cleared before this one starts. The drawn mark goes to -1, a value that progress counted up
    // from 0 does not take.
    std::atomic<float>* progress = ui->GetProgress();
    progress->store(0.0f);
    ui->GetProgressDrawn()->store(-1.0f);
    ui->SetJobFinished(0);
    CControlManager* p = page.get();
    auto* bar = dynamic_cast<CProgressBar*>(page->FindControl("P_PROGRESS"));
    // The callback moves the bar and redraws the page during the reload. It tests bar because the
    // lookup by name, or the cast, may have given null.
    CProgressJob job(ui, REDRAW_PERIOD_MS, REDRAW_STEP, [p, bar](float value) {
        if (bar) bar->SetValue(value);
        CProgressJob::DrawPage(p);
    });
    // Low caps textures at 256, medium at 512 and any other value at 1024.
    const int maxSize = g_Config.textureDetail == 0 ? 256 : g_Config.textureDetail == 1 ? 512 : 1024;
    const int ok = job.Run([&] {
        // The engine advances a plain float; the thread reads the interface's atomic copy.
        float engineProgress = 0.0f;
        const tagOrvelSettings* now = config ? config->GetSettings() : nullptr;
        int result = config && now &&
                     config->ApplyTextureMode(g_Config.textureBits, g_Config.compressedTextures, now->textureFilter, 1,
                                              maxSize, &engineProgress);
        if (!result) {
            // The refused choices leave g_Config first, so the panel's fields and the later save
            // no longer carry them. The engine is then given its own current settings again, taken
            // as a copy because now points at the engine's block and not at a snapshot.
            Restore({&CConfigBlock::textureDetail, &CConfigBlock::textureBits, &CConfigBlock::compressedTextures},
                    backup);
            if (config && now) {
                const tagOrvelSettings old = *now;
                config->ApplyTextureMode(old.textureBits, old.textureCompressed, old.textureFilter, old.textureMipmaps,
                                         old.textureMaxSize, &engineProgress);
            }
        }
        progress->store(engineProgress);
        return result;
    });
    ui->SetJobFinished(1);
    if (g_pRender) {
        g_pRender->EndScene();
        g_pRender->PresentFrame();
        g_pRender->BeginScene(1);
    }
    page->SetActiveGroup(0);
    RestorePointer();
    return ok;
}

// Each step runs only if one of its fields differs from backup. A step that fails restores its
// fields, asks the engine for its previous mode and clears success, but the remaining steps still
// run. Saving comes last and only if none failed; otherwise the error box is opened and 0
// returned.
int CSettingsScreen::Apply() {
    COrvelConfig* config = Config();
    int success = 1;
    const CConfigBlock& b = backup;
    if (Changed(&CConfigBlock::sampleRate, b) || Changed(&CConfigBlock::sampleBits, b) || Changed(&CConfigBlock::stereo, b)) {
        if (g_pGame) g_pGame->StopMusic(0);
        ShowWaitBox("Reloading sounds, please wait...");
        if (!config || !config->ApplySoundMode(g_Config.sampleRate, g_Config.sampleBits, g_Config.stereo,
                                               static_cast<float>(g_Config.masterVolume) / 100.0f)) {
            // The master volume is restored too because it was an argument of the refused call.
            Restore({&CConfigBlock::masterVolume, &CConfigBlock::sampleRate, &CConfigBlock::sampleBits,
                     &CConfigBlock::stereo},
                    b);
            if (config) {
                const tagOrvelSettings old = *config->GetSettings();
                config->ApplySoundMode(old.samplingRate, old.soundBits, old.stereo, old.masterVolume);
            }
            success = 0;
        }
        ResumeAfterWait();
    }
    // Only a change down to zero is handled here, for example from 40 to 0; any other new music
    // volume needs no call at this point.
    if (Changed(&CConfigBlock::musicVolume, b) && g_Config.musicVolume == 0 && g_pGame) g_pGame->StopMusic(0);
    if (Changed(&CConfigBlock::masterVolume, b)) SetMasterVolume(static_cast<float>(g_Config.masterVolume) / 100.0f);
    if (Changed(&CConfigBlock::textureDetail, b) || Changed(&CConfigBlock::textureBits, b) ||
        Changed(&CConfigBlock::compressedTextures, b))
        if (!ApplyTextures(config)) success = 0;
    if (Changed(&CConfigBlock::resolution, b) || Changed(&CConfigBlock::colorDepth, b) || Changed(&CConfigBlock::vsync, b) ||
        Changed(&CConfigBlock::antiAlias, b)) {
        ShowWaitBox("Changing video mode, please wait...");
        static const int SIZES[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
        // A resolution outside 0 to 2 falls back to 640x480 instead of indexing past SIZES.
        const int r = g_Config.resolution >= 0 && g_Config.resolution < 3 ? g_Config.resolution : 0;
        // The argument after gamma is the inverse of vsync: with vsync 0 the call gets 1 and 0,
        // with vsync 1 it gets 0 and 1.
        if (!config || !config->ApplyVideoMode(SIZES[r][0], SIZES[r][1], g_Config.colorDepth,
                                               static_cast<float>(g_Config.gamma) / 100.0f, g_Config.vsync == 0 ? 1 : 0,
                                               g_Config.vsync, g_Config.antiAlias)) {
            // Gamma is restored along with the mode since it was part of the same call. The gamma
            // step further down then sees no change, and the next preview sets the display back to
            // the old value.
            Restore({&CConfigBlock::resolution, &CConfigBlock::colorDepth, &CConfigBlock::gamma, &CConfigBlock::vsync,
                     &CConfigBlock::antiAlias},
                    b);
            if (config) {
                const tagOrvelSettings old = *config->GetSettings();
                config->ApplyVideoMode(old.width, old.height, old.colourBits, old.gamma, old.immediatePresent, old.vsync,
                                       old.antiAlias);
            }
            success = 0;
        }
        ResumeAfterWait();
    }
    if (Changed(&CConfigBlock::shadows, b)) {
        struct tagShadow {
            int detail, size;
            float range;
            int soft;
        };
        // Indexed by the shadows setting. Low and medium differ only in the soft flag, while high
        // doubles both detail (64 to 128) and size (128 to 256). A value outside 0 to 2 gets the
        // low figures with a range of 1.0.
        static const tagShadow SHADOWS[3] = {{64, 128, 1.75f, 0}, {64, 128, 1.75f, 1}, {128, 256, 1.75f, 1}};
        const tagShadow s = g_Config.shadows >= 0 && g_Config.shadows < 3 ? SHADOWS[g_Config.shadows]
                                                                          : tagShadow{64, 128, 1.0f, 0};
        if (!config || !config->ApplyShadowMode(s.detail, s.size, s.range, s.soft)) {
            Restore({&CConfigBlock::shadows}, b);
            if (config) {
                const tagOrvelSettings old = *config->GetSettings();
                config->ApplyShadowMode(old.shadowDetail, old.shadowSize, old.shadowRange, old.shadowSoft);
            }
            success = 0;
        }
    }
    if (Changed(&CConfigBlock::gamma, b) && g_pGrfx) g_pGrfx->SetGamma(Clamp01(static_cast<float>(g_Config.gamma) / 100.0f));
    // From here on some values are written straight into the engine's own settings block. That has
    // to happen before Save, which is called on the same config object.
    tagOrvelSettings* settings = config ? config->GetSettings() : nullptr;
    if (Changed(&CConfigBlock::modelDetail, b) && settings)
        settings->modelDetail = g_Config.modelDetail == 0 ? 3 : g_Config.modelDetail == 1 ? 2 : 1;
    if (Changed(&CConfigBlock::dayTransition, b) && g_pGameClient) g_pGameClient->InitViewRange();
    if (Changed(&CConfigBlock::groundObjects, b) && g_pGameClient) {
        g_pGameClient->ClearSoundSources();   // the next pass refills the cells at the new density
        g_pGameClient->InitDifficultyParams();
    }
    if (Changed(&CConfigBlock::reflections, b) && settings) settings->reflections = g_Config.reflections;
    if (Changed(&CConfigBlock::trilinear, b) && settings) settings->trilinear = g_Config.trilinear;
    if (success) {
        // SaveConfig's result is not used here, so a failed write is noticed by the counter
        // moving: 4 before and 5 after means the save failed. The count must be taken before the
        // call.
        const int lostBefore = CDisk::GetWriteFailureCount();
        if (!config || !config->Save("Orvel.cfg")) {
            if (g_pLog) g_pLog->Error("Could not save the engine settings \"Orvel.cfg\".");
            success = 0;
        } else {
            SaveConfig();   // logs its own failure
            if (CDisk::GetWriteFailureCount() != lostBefore) success = 0;
        }
    }
    // The error box stays up after the return. Its OK button, handled in Process, is what leads
    // back to the menu.
    if (!success) {
        page->SetActiveGroup(GROUP_ERROR);
        page->SetFocus(page->FindControl("ERROR_MSGBOX_B1"));
    }
    return success;
}

// Drawing the overlays can itself register a click. Comparing the clicked control before and after
// tells such a new click from one that Process has already seen, so an answer is not handled
// twice.
void CSettingsScreen::Render() {
    CControlManager* p = page.get();
    const CControl* before = p->GetClickedControl();   // handled by this frame's Process
    p->DrawOverlays();
    const CControl* c = p->GetClickedControl();
    if (p->IsFrozen() || !c || c == before) return;
    const std::string name = c->GetName();
    // rfind with position 0 can only match at the start, which makes it a prefix test. The name is
    // stored and not the control, so nothing here depends on the control or the click surviving
    // until the next frame.
    if (name.rfind("APPLY_MSGBOX_", 0) == 0 || name.rfind("ERROR_MSGBOX_", 0) == 0) boxAnswer = name;
}

// One frame of the page: set up the tab, update the controls, act on a click, then wait for the
// fade. Choices that leave the page only set the screen state and start the fade; the next screen
// is requested once the fade is done.
void CSettingsScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    ShowTab();
    p->Update();
    // A box answered by its hotkey was clicked in the overlay pass, after last frame's checks.
    const std::string answer = std::move(boxAnswer);
    // A moved-from string has no guaranteed content, so this clear ensures an answer is used once.
    // It comes before the frozen test, so an answer that meets a frozen page is dropped and not
    // kept for later.
    boxAnswer.clear();
    const auto clicked = [&](const char* name) { return Clicked(name) || answer == name; };
    if (!p->IsFrozen()) {
        PreviewGammaAndVolume();
        if (clicked("APPLY_MSGBOX_B1")) {
            // The wait boxes run the page, which forgets this frame's click.
            if (Apply()) {
                ui->SetScreenState(STATE_BACK);
                FreezeAndFade();
            }
        } else if (p->GetClickedControl() || !answer.empty()) {
            if (clicked("B_BACK")) {
                // With nothing changed in g_Config the page closes at once; otherwise the question
                // appears, with the focus on YES.
                if (SameBlock(g_Config, backup)) {
                    ui->SetScreenState(STATE_BACK);
                } else {
                    p->SetActiveGroup(GROUP_APPLY);
                    p->SetFocus(p->FindControl("APPLY_MSGBOX_B1"));
                }
            } else if (clicked("APPLY_MSGBOX_B2")) {
                // The preview has to be called here by hand: the page freezes a few lines below,
                // and frozen frames skip the regular call, so the old gamma and volume would not
                // come back.
                g_Config = backup;
                ui->SetScreenState(STATE_BACK);
                PreviewGammaAndVolume();
            } else if (clicked("B_CONTROLS")) {
                tab = TAB_CONTROLS;
            } else if (clicked("B_VIDEO")) {
                tab = TAB_VIDEO;
            } else if (clicked("B_AUDIO")) {
                tab = TAB_AUDIO;
            } else if (clicked("ERROR_MSGBOX_B1")) {
                p->SetActiveGroup(0);
                ui->SetScreenState(STATE_BACK);
            } else if (clicked("B_HIGH")) {
                if (tab == TAB_VIDEO) {
                    SetDetailLevel(2);
                    RefreshVideoSettings();
                } else if (tab == TAB_CONTROLS) {
                    // Defaults are copied into the existing pairs, in both slots, because the
                    // panel items hold pointers to those ints. RefreshValues follows so that the
                    // panel shows the new contents.
                    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
                    if (CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr)
                        for (int a = 0; a < CONTROL_ACTION_COUNT; ++a)
                            for (int k = 0; k < 2; ++k) profile->controls[a][k] = CONTROL_ACTION_DEFAULTS[a][k];
                    controls->RefreshValues();
                }
            } else if (clicked("B_MEDIUM")) {
                SetDetailLevel(1);
                RefreshVideoSettings();
            } else if (clicked("B_LOW")) {
                SetDetailLevel(0);
                RefreshVideoSettings();
            }
            // The one place that starts the fade for BACK, NO and the error box's OK, each of
            // which has set STATE_BACK above. Tab and preset clicks leave the state at
            // STATE_RUNNING and the page stays open.
            if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
        }
    }
    // Nothing below runs until the fade has finished, so the music flag set in Create holds for as
    // long as the page can be seen.
    if (!FadedOut()) return;
    if (g_pGame) g_pGame->SetMusicAlwaysOn(0);
    if (ui->GetScreenState() == STATE_BACK) ui->SetRequestedScreen(SCREEN_MAIN_MENU);
}
