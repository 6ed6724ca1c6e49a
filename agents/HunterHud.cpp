/*
 * Draws the hunter's heads-up display. DrawHUD is the entry: a remote hunter goes to the name tag,
 * the local one to DrawLocalHud, which paints back to front. inventoryBlend cross-fades two
 * layouts: at 1 the full inventory band with the bag-limit panel, at 0 the item in hand with the
 * current action and its text. Countdown and knock-out texts are handed to ShowMessage before the
 * message fade is computed and drawn. The F1 scoreboard comes last, over everything else.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "session/GameClient.h"

namespace {
constexpr int KEY_F1 = 59;

// Shadowed text: black at the eight neighbours and the spot itself, then the colour.
void ShadowText(int font, int x, int y, int shadowAlpha, int c, int alpha, const char* text) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            g_pGrfx->DrawTextA(font, static_cast<float>(x + dx), static_cast<float>(y + dy), 0, 0, 0, shadowAlpha, text);
    // Drawn after the black passes so that it lies on top of them; c goes into all three channels,
    // so the text is a shade of grey.
    g_pGrfx->DrawTextA(font, static_cast<float>(x), static_cast<float>(y), c, c, c, alpha, text);
}

// Texture -1 asks for a plain fill, which is why Picture has to stop negative ids itself.
void Rect(int x, int y, int w, int h, int alpha, int r, int g, int b) {
    g_pGrfx->Blit2D(-1, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), alpha, 0, r, g, b);
}

// A picture that is not there (no icon and no fallback loaded) is left out, not drawn as a
// plain rectangle.
void Picture(int texture, int x, int y, int w, int h, int alpha, int c) {
    if (texture < 0) return;
    g_pGrfx->Blit2D(texture, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), alpha, 1, c, c, c);
}

// 1 while the fade still runs. A zero duration counts as finished, which also keeps FadeValue from
// dividing by zero.
int Fade(float start, float duration, float clock) {
    (void)clock;
    return duration == 0.0f || start + duration <= clock ? 0 : 1;
}

// Stays near full strength and drops late: halfway through it gives 1 - 0.0625 = 0.9375, at nine
// tenths about 0.34. A start far ahead of the clock also makes the fourth power large, so the
// clamp is needed at the low end.
float FadeValue(float start, float duration, float clock) {
    if (!Fade(start, duration, clock)) return 0.0f;
    const float t = (clock - start) / duration;
    const float f = 1.0f - t * t * t * t;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

int TextHeight(int font, const char* text) {
    int w = 0, h = 0;
    g_pGrfx->GetTextSize(font, &w, &h, text);
    return h;
}

// The pointer belongs to the profile's string, so it must not be kept longer than the profile.
const char* ItemName(CItem* item) {
    const CItemProfile* p = item ? item->GetProfile() : nullptr;
    return p ? p->name.c_str() : "";
}

// Gives -1 without a loaded handle or a renderer; the callers pass the result through icon or
// glow, which put the unknown picture in its place.
int AnimalTexture(const CAnimalProfile* p, int gender, int glow) {
    const int handle = glow ? p->iconGlowHandles[gender] : p->iconHandles[gender];
    return handle >= 0 && g_pRender ? g_pRender->GetTextureId(handle) : -1;
}
}  // namespace

int CHunter::DrawHUD() {
    if (!g_pGrfx || !g_pGame) return 1;
    if (IsRemote()) DrawNameTag();
    else DrawLocalHud();
    return 1;
}

// Name tags come from the score records that the network carries; a hunt without network
// has none, so no tag is drawn.
void CHunter::DrawNameTag() {}

void CHunter::DrawLocalHud() {
    if (!hudVisible) return;
    const int font = g_pGame->GetSmallFont();
    if (!knockedOut) {
        // This leaves the whole method, so messages and the F1 key are not handled while an animal
        // is followed. A knocked-out hunter skips the item part but still reaches them.
        if (followedAnimal >= 0) return;
        int W = 800, H = 600, bits = 32;
        g_pGrfx->GetVideoMode(&W, &H, &bits);
        DrawItemsHud();
        const int canUse = CanUseItemsNow();
        // The layout is made for a width of 800 and scales with the width alone: at 1600 the gap g
        // is 8, a cell s is 128, the small picture m is 96 and the label inset p is 20.
        const int g = FloatToInt(static_cast<float>(W) * 4.0f / 800.0f);
        const int s = FloatToInt(static_cast<float>(W) * 64.0f / 800.0f);
        const int m = FloatToInt(static_cast<float>(W) * 48.0f / 800.0f);
        const int p = FloatToInt(static_cast<float>(W) * 10.0f / 800.0f);
        const int L = g_pGame->GetSmallFontHeight();
        const float v = inventoryBlend;
        const int n = GetSelectableItemCount();
        const bool hasAction = action != HUNTER_ACTION_NONE;
        auto icon = [this](int id) { return id >= 0 ? id : hudIcons[HUD_ICON_UNKNOWN]; };
        auto glow = [this](int id) { return id >= 0 ? id : hudIcons[HUD_ICON_UNKNOWN_GLOW]; };
        // Square pictures take one cell, others two side by side.
        auto square = [](int id) {
            int w = 0, h = 0;
            g_pGrfx->GetTextureResolution(id, &w, &h);
            return w == h;
        };
        // Swings between 0.5 and 1, so a highlighted entry dims but does not go out.
        const float pulse = std::fabs(std::cos(4.0f * clock)) * 0.5f + 0.5f;

        if (v != 0.0f) {
            const int A = FloatToInt(v * 255.0f);
            // The square root makes the band rise faster than it fades in: at v = 0.25 it has half
            // its height but a quarter of its opacity.
            const int b = FloatToInt(std::sqrt(v) * static_cast<float>(s + 3 * g + L));
            Rect(0, H - b, W, b + 1, A / 2, 0, 0, 0);
            // Widths are measured first because the row is centred. At width 800, two square items
            // and a wide one give 64 + 68 + 132 = 264, so the row starts at x = 268.
            std::vector<int> widths;
            int total = 0;
            for (int i = 0; i < n; ++i) {
                const int w = square(icon(selectableItems[static_cast<size_t>(i)]->GetIcon())) ? s : 2 * s;
                widths.push_back(w);
                total += w + (i > 0 ? g : 0);
            }
            if (hasAction) {
                widths.push_back(s);
                // The gap belongs only between entries, so an action without items adds just its
                // cell.
                total += n == 0 ? s : s + g;
            }
            int x = (W - total) / 2;
            // Leaves room for the caption strip and a gap on either side of it; with the band
            // fully open the cells end g above the screen's lower edge.
            const int y0 = H - b + L + 2 * g;
            for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
                // The action is the entry after the last item, the same numbering UpdateItems uses
                // for inventoryCursor. It has no CItem, so item stays null here.
                const bool isAction = i == n;
                const int w = widths[static_cast<size_t>(i)];
                CItem* item = isAction ? nullptr : selectableItems[static_cast<size_t>(i)];
                const int ic = icon(isAction ? actionIcon : item->GetIcon());
                const int gl = glow(isAction ? actionIconGlow : item->GetIconGlow());
                Picture(hudIcons[w == s ? HUD_ICON_BG1 : HUD_ICON_BG2], x, y0, w, s, A, 255);
                // The glow picture tinted black serves as a shadow behind the icon; the entry
                // under the cursor gets it again in white, pulsing.
                Picture(gl, x, y0, w, s, A / 2, 0);
                if (i == inventoryCursor) Picture(gl, x, y0, w, s, FloatToInt(pulse * 255.0f * v), 255);
                Picture(ic, x, y0, w, s, A, !isAction && !canUse ? 96 : 255);
                char label[16];
                // The labels follow the digit keys: 1 upwards for items, 0 for the action.
                std::snprintf(label, sizeof(label), "%d", isAction ? 0 : i + 1);
                int tw = 0, th = 0;
                g_pGrfx->GetTextSize(font, &tw, &th, label);
                ShadowText(font, x + w - p - tw / 2, y0 + s - p - th / 2, A, i == inventoryCursor ? 255 : 128, A, label);
                x += w + g;
            }

            const int stripY = H - b + g;
            Rect(0, stripY, W, L, A / 2, 255, 0, 0);
            if (inventoryCursor >= 0) {
                std::string caption;
                char text[320] = {0};
                if (inventoryCursor < n) {
                    caption = ItemName(selectableItems[static_cast<size_t>(inventoryCursor)]);
                } else if (hasAction) {
                    // actionTarget means different things: an agent id for a trophy, an item id
                    // for driving or entering. Stopping or leaving concerns the current holder and
                    // does not read it.
                    if (action == HUNTER_ACTION_TROPHY) {
                        CAgent* agent = g_pGame->GetAgent(actionTarget);
                        const char* species = "";
                        if (agent && agent->GetType(1) == AGENT_ANIMAL && static_cast<CAnimal*>(agent)->GetProfile())
                            species = static_cast<CAnimal*>(agent)->GetProfile()->name.c_str();
                        std::snprintf(text, sizeof(text), "ACTION: Get %s Trophy", species);
                    } else if (action == HUNTER_ACTION_DRIVE || action == HUNTER_ACTION_ENTER) {
                        std::snprintf(text, sizeof(text), action == HUNTER_ACTION_DRIVE ? "ACTION: Drive %s" : "ACTION: Enter %s",
                                      ItemName(GetItem(actionTarget)));
                    } else {
                        std::snprintf(text, sizeof(text),
                                      action == HUNTER_ACTION_STOP_DRIVING ? "ACTION: Stop driving %s" : "ACTION: Leave %s",
                                      ItemName(holder));
                    }
                    caption = text;
                }
                int tw = 0, th = 0;
                g_pGrfx->GetTextSize(font, &tw, &th, caption.c_str());
                ShadowText(font, (W - tw) / 2, stripY + (L - th) / 2, A, 255, A, caption.c_str());
            }

            // The bag-limit panel, one row above the band.
            CDatabase* db = g_pGame->GetDatabase();
            const int level = g_pGame->GetLevelIndex();
            const int entries = db ? db->GetLevelEntryCount(level) : 0;
            // Measured from b, so the panel slides up and down together with the band.
            const int panelY = H - b - s - g;
            const int cheat = g_pGameClient && g_pGameClient->IsCheatUsed();
            int px = g;
            bool drawn = false;
            for (int e = 0; e < entries; ++e) {
                CPreyEntry entry;
                if (!db->GetLevelEntry(level, e, &entry)) continue;
                const CAnimalProfile* ap = db->GetAnimalProfile(entry.name);
                if (!ap) continue;
                // The order gives kind its meaning below: 0 either sex, 1 males, 2 females.
                const int counts[3] = {entry.eitherSex, entry.males, entry.females};
                for (int kind = 0; kind < 3; ++kind) {
                    int taken = 0;
                    // Counts the trophies that fit this limit. A male one counts for kinds 0 and
                    // 1; whatever is not GENDER_MALE counts for kinds 0 and 2.
                    for (const CTrophyRecord& t : trophies) {
                        if (StrICmp(t.species.c_str(), entry.name) != 0) continue;
                        if (kind == 1 && t.gender != GENDER_MALE) continue;
                        if (kind == 2 && t.gender == GENDER_MALE) continue;
                        ++taken;
                    }
                    for (int k = 0; k < counts[kind]; ++k) {
                        // Cells beyond the right edge are left out. px no longer grows then, so
                        // the later loops stop at once as well.
                        if (px > W) break;
                        Picture(hudIcons[HUD_ICON_BG1], px, panelY, s, s, A, 255);
                        // An either-sex cell shows both animals: the female at the upper left, the
                        // male at the lower right and drawn over her where they overlap.
                        if (kind == 0) {
                            Picture(glow(AnimalTexture(ap, GENDER_FEMALE, 1)), px, panelY, m, m, A / 2, 0);
                            Picture(icon(AnimalTexture(ap, GENDER_FEMALE, 0)), px, panelY, m, m, A, 255);
                            Picture(glow(AnimalTexture(ap, GENDER_MALE, 1)), px + s - m, panelY + s - m, m, m, A / 2, 0);
                            Picture(icon(AnimalTexture(ap, GENDER_MALE, 0)), px + s - m, panelY + s - m, m, m, A, 255);
                        } else {
                            const int gender = kind == 1 ? GENDER_MALE : GENDER_FEMALE;
                            Picture(glow(AnimalTexture(ap, gender, 1)), px, panelY, s, s, A / 2, 0);
                            Picture(icon(AnimalTexture(ap, gender, 0)), px, panelY, s, s, A, 255);
                        }
                        // -2 stands for no mark, apart from the -1 of a missing texture. A
                        // nullified hunt crosses out every cell, even filled ones; a used cheat
                        // crosses out only the unfilled ones. With a limit of 3 and 2 taken, cells
                        // 0 and 1 are ticked.
                        int overlay = -2;
                        if (huntNullified) overlay = hudIcons[HUD_ICON_NOPE];
                        else if (taken >= k + 1) overlay = hudIcons[HUD_ICON_YEP];
                        else if (cheat) overlay = hudIcons[HUD_ICON_NOPE];
                        if (overlay != -2) Picture(overlay, px, panelY, s, s, A / 2, 255);
                        drawn = true;
                        px += s + g;
                    }
                }
            }
            // The heading appears only if at least one cell was drawn, so a level without limits
            // shows no empty title.
            if (drawn) {
                const int th = TextHeight(font, "BAG LIMIT");
                ShadowText(font, 2 * g, panelY - (th + g), A, 255, A, "BAG LIMIT");
            }
        }

        actionTextFade = FadeValue(actionTextStart, actionTextDuration, clock);
        if (v < 1.0f) {
            // The opposite of the band's opacity, so this layout fades out as the inventory opens.
            const float wv = 1.0f - v;
            int boxWidth = 0;
            if (selectedItem >= 0 && selectedItem < n) {
                CItem* item = selectableItems[static_cast<size_t>(selectedItem)];
                const int a = FloatToInt(wv * 255.0f);
                const int ic = icon(item->GetIcon());
                const int w = square(ic) ? s : 2 * s;
                boxWidth = w;
                const int x = W - g - w, y = H - g - s;
                Picture(hudIcons[w == s ? HUD_ICON_BG1 : HUD_ICON_BG2], x, y, w, s, a, 255);
                Picture(glow(item->GetIconGlow()), x, y, w, s, a / 2, 0);
                // Tests the item's own glow, not the fallback, so the unknown picture does not
                // light up as the item is raised.
                if (item->GetIconGlow() >= 0 && item->GetRaiseProgress() != 0.0f)
                    Picture(item->GetIconGlow(), x, y, w, s, FloatToInt(255.0f * wv * item->GetRaiseProgress()), 255);
                Picture(ic, x, y, w, s, a, canUse ? 255 : 96);
            }
            if (actionBlend != 0.0f) {
                const int a = FloatToInt(wv * actionBlend * 255.0f);
                const int ic = icon(actionIcon);
                const int w = square(ic) ? s : 2 * s;
                // One cell and one gap above the item in hand, which starts at H - g - s.
                const int x = W - g - w, y = H - 2 * g - 2 * s;
                Picture(hudIcons[HUD_ICON_BG1], x, y, w, s, a, 255);
                Picture(glow(actionIconGlow), x, y, w, s, a / 2, 0);
                if (actionIconGlow >= 0) Picture(actionIconGlow, x, y, w, s, FloatToInt(pulse * 255.0f * wv * actionBlend), 255);
                Picture(ic, x, y, w, s, a, 255);
            }
            if (actionTextFade != 0.0f) {
                const int a = FloatToInt(wv * actionTextFade * 255.0f);
                int tw = 0, th = 0;
                g_pGrfx->GetTextSize(font, &tw, &th, actionText);
                // Right-aligned against the item's box. With nothing in hand boxWidth is 0 and the
                // text moves to the screen edge.
                ShadowText(font, W - 2 * g - boxWidth - tw, H - th - g, a, 255, a, actionText);
            }
        }
    }

    const float huntTime = g_pGame->GetHuntTime();
    // A negative hunt time is the countdown: -3.7 shows 3. The text is renewed each frame, and
    // waitingShown lets GO! appear once, on the first frame at zero or later.
    if (huntTime < 0.0f) {
        char text[64];
        std::snprintf(text, sizeof(text), "WAITING FOR PLAYERS\n- %d -", FloatFloorToInt(-huntTime));
        ShowMessage(text);
        waitingShown = 1;
    } else if (waitingShown) {
        waitingShown = 0;
        ShowMessage("GO!");
    }
    // Set after the countdown text, so this is the later message when both apply.
    if (knockOutTimer >= 0.0f) {
        char text[96];
        std::snprintf(text, sizeof(text), "You have been knocked out!\n- Will recover in %ds -", FloatFloorToInt(knockOutTimer));
        ShowMessage(text);
    }
    messageFade = FadeValue(messageStart, messageDuration, clock);
    if (messageFade != 0.0f && g_pGameClient)
        g_pGameClient->DrawCenterMessage(g_pGame->GetBigFont(), FloatToInt(messageFade * 255.0f), message);

    const int f1 = g_pInput ? g_pInput->KeyRead(KEY_F1) : 0;
    // Switches on the press, not while the key is held. In a single game the flag changes too, but
    // no scoreboard is drawn.
    if (f1 && !scoreboardKeyWasDown) scoreboardShown = !scoreboardShown;
    scoreboardKeyWasDown = f1;
    if (scoreboardShown && g_pGame->GetGameType() != GAME_SINGLE) DrawScoreboard();
}
