/*
 * Draws the heading strip and the GPS map each frame and then reads the two toggle keys. Both
 * drawings take their pixel sizes and scope fade from one layout computed from the current video
 * mode, and markers and name labels share one world-to-map conversion, so they stay aligned. The
 * strip turns the camera orientation into a signed angle and slides sixteen marks past the screen
 * centre. Player names come from the network score lists, reached through the server when there is
 * one and through the client otherwise.
 */
#include "items/Compass.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "data/PlayerName.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/NetPipeList.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "net/ScoreRecord.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
const char* const DIAL_LABELS[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

int Round(float v) { return FloatToInt(v); }

int FontOf(int resource) { return g_pRender ? g_pRender->GetTextureId(resource) : -1; }
}  // namespace

int CCompass::Init(CItemProfile* itemProfile, int index) {
    const int result = CItem::Init(itemProfile, index);
    // Decided once here from the profile; DrawHUD needs this flag as well as the map toggle before
    // it draws the map.
    gpsAllowed = profile && profile->IsSet(ITEM_SHOW_PLAYER_POS) ? 1 : 0;
    return result;
}

// Scales sizes given for an 800 x 600 screen. The map size comes from the width alone, which keeps
// the map square on any aspect ratio. At 1600 x 1200 the map is 256 pixels wide, its corner is at
// 16, 16 and half a marker is 6 >> 1 = 3 pixels.
CCompass::Layout CCompass::GetLayout() const {
    Layout l{};
    int bits = 0;
    g_pGrfx->GetVideoMode(&l.w, &l.h, &bits);
    const float w = static_cast<float>(l.w), h = static_cast<float>(l.h);
    l.size = Round(128.0f * w / 800.0f);
    l.x0 = Round(8.0f * w / 800.0f);
    l.y0 = Round(8.0f * h / 600.0f);
    l.margin = Round(2.0f * w / 800.0f);
    l.half = Round(3.0f * w / 800.0f) >> 1;
    l.top = Round(8.0f * h / 600.0f);
    float scope = owner ? owner->GetScopeProgress() : 0.0f;
    // A scope progress that is not finite would spread into every alpha, so it counts as no scope.
    if (!std::isfinite(scope)) scope = 0.0f;
    l.fade = 1.0f - scope;
    return l;
}

// The world origin is the middle of the map, and z is flipped because screen y grows downwards.
// With a half width of 1000, x = 500 gives u = 0.75 and z = 500 gives v = 0.25, right of and above
// the centre. Points outside the level are not clamped and land outside the map square.
void CCompass::MapPoint(const Layout& l, float x, float z, int* px, int* py) const {
    const float halfX = static_cast<float>(g_pGame->GetMapCellsX()) * g_pGame->GetCellSize() / 2.0f;
    const float halfZ = static_cast<float>(g_pGame->GetMapCellsZ()) * g_pGame->GetCellSize() / 2.0f;
    // A level without cells puts every point in the middle rather than dividing by zero.
    const float u = halfX > 0.0f ? x / halfX * 0.5f + 0.5f : 0.5f;
    const float v = halfZ > 0.0f ? 1.0f - (z / halfZ * 0.5f + 0.5f) : 0.5f;
    *px = Round(static_cast<float>(l.x0) + static_cast<float>(l.size) * u);
    *py = Round(static_cast<float>(l.y0) + static_cast<float>(l.size) * v);
}

// Uses the third row of the orientation, flattened to the ground. Looking almost straight up or
// down leaves no usable horizontal part, so the second row takes over, and if that fails too the
// heading is 0. The sign is negative towards +x: a view along +x gives -90, which brings the E
// mark, at 90 degrees, to the centre of the strip.
float CCompass::ViewHeading(const float camera[9]) {
    float x = camera[6], z = camera[8];
    if (std::fabs(x) <= 0.0001f && std::fabs(z) <= 0.0001f) {
        x = camera[3];
        z = camera[5];
    }
    const float length = std::sqrt(x * x + z * z);
    if (length > 0.0f && std::isfinite(length)) {
        x /= length;
        z /= length;
    } else {
        x = 0.0f;
        z = 1.0f;
    }
    const float theta = SafeAcos(z) * 57.29578f;
    return x > 0.0f ? -theta : theta;
}

int CCompass::DrawHUD() {
    if (!g_pGrfx || !g_pGame || !g_pRender) return 1;
    DrawDial();
    if (mapShown && gpsAllowed) DrawGps();
    // Read after drawing, so a key press shows its effect from the next frame on.
    ReadToggles();
    return 1;
}

// A toggle flips on the change from released to pressed, so holding the key flips it once. The
// previous states start at 1, which keeps a key already held when the compass first draws from
// toggling anything.
void CCompass::ReadToggles() {
    if (!g_pInput) return;
    const int map = g_pInput->KeyRead(KEY_MAP);
    if (map && !mapKeyPrevious) mapShown = !mapShown;
    mapKeyPrevious = map;
    const int names = g_pInput->KeyRead(KEY_NAMES);
    if (names && !namesKeyPrevious) namesShown = !namesShown;
    namesKeyPrevious = names;
}

int CCompass::DrawDial() {
    const Layout l = GetLayout();
    float camera[9];
    g_pRender->GetCameraOrientation(camera);
    const float theta = ViewHeading(camera);
    const int big = FontOf(g_pGame->GetBigFont()), medium = FontOf(g_pGame->GetMediumFont());
    int gw = 0, glyph = 0;
    // The height of this one glyph places the ticks and the centre line, so they don't shift with
    // the label being drawn.
    g_pGrfx->GetTextSize(big, &gw, &glyph, "@");
    const int yc = l.top + ((glyph + 8) >> 1);
    const int W = l.w;
    // Two passes: p = 0 draws a black shadow at about half strength, p = 1 draws the red marks
    // over it, one pixel to the right and down.
    for (int p = 0; p <= 1; ++p) {
        const int red = 255 * p;
        const int tickX = W / 2 + p;
        const int tickAlpha = Round(static_cast<float>(128 + 127 * p) * l.fade);
        g_pGrfx->DrawLine(static_cast<float>(tickX), static_cast<float>(l.top + p), static_cast<float>(tickX),
                          static_cast<float>(l.top + 4), red, 0, 0, tickAlpha);
        g_pGrfx->DrawLine(static_cast<float>(tickX), static_cast<float>(l.top + glyph + 4 + p), static_cast<float>(tickX),
                          static_cast<float>(l.top + glyph + 8 + p), red, 0, 0, tickAlpha);
        for (int k = 0; k < 16; ++k) {
            // Marks sit 22.5 degrees apart and one degree is one pixel, whatever the resolution.
            // The wrap into -180 to 180 picks the shorter way round: a heading of 170 and a mark
            // at 45 give 215, drawn at -145.
            float a = theta + 22.5f * static_cast<float>(k);
            while (a > 180.0f) a -= 360.0f;
            while (a <= -180.0f) a += 360.0f;
            // Fades a mark linearly to nothing at 120 pixels from the centre. At d = 60, v is 127,
            // leaving 128 in the red pass and 64 in the shadow pass, before the scope fade.
            auto alphaOf = [&](int d) {
                int v = d * 255 / 120;
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                return Round(static_cast<float>((255 - v) >> (1 - p)) * l.fade);
            };
            if (k % 2 == 0) {
                const char* label = DIAL_LABELS[k / 2];
                const int font = (k / 2) % 2 == 0 ? big : medium;
                int tw = 0, th = 0;
                g_pGrfx->GetTextSize(font, &tw, &th, label);
                const int x = Round(a) + p + (W - tw) / 2;
                const int y = yc - th / 2 + p;
                // The distance for a label's fade uses twice its angle, so labels vanish at
                // roughly 60 degrees while the tick lines last to 120.
                const int alpha = alphaOf(std::abs(W / 2 - (Round(2.0f * a) + p + (W - tw) / 2)));
                if (alpha == 0) continue;
                g_pGrfx->DrawTextA(font, static_cast<float>(x), static_cast<float>(y), red, 0, 0, alpha, label);
            } else {
                const int x = Round(a) + p + W / 2;
                const int alpha = alphaOf(std::abs(W / 2 - x));
                g_pGrfx->DrawLine(static_cast<float>(x), static_cast<float>(yc - 2 + p), static_cast<float>(x),
                                  static_cast<float>(yc + 2 + p), red, 0, 0, alpha);
            }
        }
    }
    return 1;
}

void CCompass::DrawGpsBlip(float x, float z, int r, int g, int b) {
    const Layout l = GetLayout();
    int px = 0, py = 0;
    MapPoint(l, x, z, &px, &py);
    px -= l.half;
    py -= l.half;
    const int alpha = Round(255.0f * l.fade);
    const float side = static_cast<float>(2 * l.half);
    // A black square one pixel larger on each side goes first and leaves an outline round the
    // coloured one.
    g_pGrfx->Blit2D(-1, static_cast<float>(px - 1), static_cast<float>(py - 1), side + 2.0f, side + 2.0f, alpha, 1, 0, 0, 0);
    g_pGrfx->Blit2D(-1, static_cast<float>(px), static_cast<float>(py), side, side, alpha, 1, r, g, b);
}

int CCompass::DrawGps() {
    const Layout l = GetLayout();
    const int a255 = Round(255.0f * l.fade), a200 = Round(200.0f * l.fade);
    const float frame = static_cast<float>(l.size + 2 * l.margin);
    g_pGrfx->Blit2D(-1, static_cast<float>(l.x0 - l.margin), static_cast<float>(l.y0 - l.margin), frame, frame, a200, 1, 0,
                    0, 0);
    const float size = static_cast<float>(l.size);
    g_pGrfx->Blit2DMapped(g_pGame->GetMinimapTexture(), static_cast<float>(l.x0), static_cast<float>(l.y0), size, size,
                          -1.0f, -1.0f, -1.0f, -1.0f, 0, 1, a255, 1, 255, 255, 255);

    const int superRadar = g_pGameClient && g_pGameClient->IsSuperRadarGps();
    const int showHunters = (g_pGame->GetServerFlags() & 0x01) != 0;
    // The walk's position is kept by the game object, not by this loop, so nothing called from the
    // body may start another agent walk.
    for (CAgent* agent = g_pGame->GetFirstAgent(); agent; agent = g_pGame->GetNextAgent()) {
        const CPhysicsBody* body = agent->GetBody();
        if (!body) continue;
        const float* at = body->GetPosition();
        const int type = agent->GetType(1);
        if (type == AGENT_ANIMAL && superRadar) {
            // Dead animals stay on the map in a darker red.
            const int dead = static_cast<CAnimal*>(agent)->IsDead();
            DrawGpsBlip(at[0], at[2], dead ? 128 : 255, 0, 0);
        } else if (type == AGENT_HUNTER && showHunters && agent->IsRemote()) {
            DrawGpsBlip(at[0], at[2], 255, 128, 0);
            if (namesShown) DrawGpsPlayers(static_cast<CHunter*>(agent));
        }
    }
    if (owner) {
        for (int i = 0; i < owner->GetItemCount(); ++i) {
            CItem* item = owner->GetItem(i);
            const float* placed = item ? item->GetPlacedPosition() : nullptr;
            if (placed) DrawGpsBlip(placed[0], placed[2], 0, 164, 0);
        }
        // Drawn after the agents and placed items, so the owner's yellow marker stays on top.
        if (const CPhysicsBody* body = owner->GetBody()) DrawGpsBlip(body->GetPosition()[0], body->GetPosition()[2], 255, 255, 0);
    }

    const char* title = superRadar ? "Super GPS" : "GPS";
    const int medium = FontOf(g_pGame->GetMediumFont());
    int tw = 0, th = 0;
    g_pGrfx->GetTextSize(medium, &tw, &th, title);
    const int tx = l.x0 + (l.size - tw) / 2;
    // Nine dark copies shifted by up to one pixel form the outline; the bright title is drawn over
    // them.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            g_pGrfx->DrawTextA(medium, static_cast<float>(tx + dx), static_cast<float>(1 + dy), 64, 0, 0, a255, title);
    g_pGrfx->DrawTextA(medium, static_cast<float>(tx), 1.0f, 255, 0, 0, a255, title);
    return 1;
}

// The name is emptied first, so a failed lookup leaves a valid empty string. A hunter without a
// client id is searched by hunter id, and the key found is stored on him, so later calls can read
// the record directly. The buffer must hold PLAYER_NAME_SIZE + 1 bytes.
int CCompass::ReadLabel(CNetPipeList* list, CHunter* hunter, int recordHunterId, char name[32]) {
    name[0] = '\0';
    if (!list || !hunter) return 0;
    const unsigned char* record = nullptr;
    if (hunter->GetClientId() < 0) {
        int key = -1;
        for (const unsigned char* r = list->GetFirstItem(&key); r; r = list->GetNextItem(&key)) {
            CScoreRecord score;
            if (score.Read(r, list->GetItemSize()) && score.hunterId == recordHunterId) {
                hunter->SetScoreKey(key);
                record = r;
                break;
            }
        }
    } else {
        record = list->ReadItem(hunter->GetClientId());
    }
    CScoreRecord score;
    // The client id is tested again because the search above may have just supplied it; while it
    // is still negative, no name is returned.
    if (!record || hunter->GetClientId() < 0 || !score.Read(record, list->GetItemSize())) return 0;
    // The name came over the network: a terminated, cleaned copy; the list keeps its record.
    std::memcpy(name, score.name, PLAYER_NAME_SIZE);
    name[PLAYER_NAME_SIZE] = '\0';
    SanitizeName(name);
    return 1;
}

void CCompass::DrawGpsPlayers(CHunter* hunter) {
    if (!hunter || !hunter->IsRemote() || !hunter->GetBody()) return;
    CNetPipeList* list = nullptr;
    CNetServer* server = g_pGameServer ? g_pGameServer->GetNetServer() : nullptr;
    if (server) {
        CNetServerClient* client = server->GetClient(hunter->GetClientId());
        list = client ? client->GetScorePipe() : nullptr;
    } else if (CNetClient* net = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr) {
        list = net->GetPipes().scores;
    }
    if (!list) return;
    // Records carry the server's agent ids: a client's replica knows it as its network id.
    char name[PLAYER_NAME_SIZE + 1];
    if (!ReadLabel(list, hunter, server ? hunter->GetId() : hunter->GetRemoteId(), name)) return;

    const Layout l = GetLayout();
    int px = 0, py = 0;
    const float* at = hunter->GetBody()->GetPosition();
    MapPoint(l, at[0], at[2], &px, &py);
    const int small = FontOf(g_pGame->GetSmallFont());
    int tw = 0, th = 0;
    g_pGrfx->GetTextSize(small, &tw, &th, name);
    int x = px - tw / 2, y = py - th - l.half;
    // Keeps the label on screen at the left and top edges, next to which the map lies.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            g_pGrfx->DrawTextA(small, static_cast<float>(x + dx), static_cast<float>(y + dy), 255, 255, 255, 255, name);
    g_pGrfx->DrawTextA(small, static_cast<float>(x), static_cast<float>(y), 0, 0, 0, 255, name);
}
