/*
 * Draws the table of players over the game picture and supplies the sorting and the texts for it.
 * DrawScoreboard reads the game type from the server status, collects the rows from the server's
 * score map when hosting or from the client's score list otherwise, sorts them, and lays out
 * title, header and rows from the font height. The game type picks the columns, the cells, the
 * order and the title, so these have to agree with each other. Without a status, a known game type
 * or a row, nothing is drawn.
 */
#include "agents/Scoreboard.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include "agents/Hunter.h"
#include "engine/Grfx.h"
#include "engine/NetPipeList.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/ServerInfo.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
constexpr int HOST_KEY = 9999999;
constexpr const char* MEASURE_TEXT = "TMPQqy!@";
// Indexed by game type. DrawScoreboard has already returned for types outside 1 to 3, because
// those have no columns.
const char* const TITLES[] = {"", "FIRST TROPHY HUNT", "BEST TROPHY HUNT", "MOST POINTS HUNT"};

int Voided(const CScoreRecord& r) { return r.totalPoints == CScoreRecord::VOIDED_POINTS; }

int RankValue(int gameType, const CScoreRecord& r) {
    // Puts a voided hunt below every score from 0 upward.
    if (Voided(r)) return -1;
    return gameType == GAME_BEST_TROPHY ? r.bestPoints : r.totalPoints;
}

// True when j, the row further down, must move ahead of i. Equal rows answer false, so a tie by
// itself causes no exchange.
bool RanksBefore(int gameType, const CScoreRecord& j, const CScoreRecord& i) {
    if (gameType == GAME_FIRST_TROPHY) {
        const std::string a = ScoreboardName(i), b = ScoreboardName(j);
        return StrICmp(a.c_str(), b.c_str()) < 0;
    }
    return RankValue(gameType, j) > RankValue(gameType, i);
}

void Size(int font, const char* text, int* w, int* h) {
    *w = 0;
    *h = 0;
    g_pGrfx->GetTextSize(font, w, h, text);
}

void Shadow(int font, float x, float y, int r, int g, int b, const char* text) {
    // Eight black copies, each one pixel off, form an outline. The coloured text has to come last
    // to lie on top of them.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) g_pGrfx->DrawTextA(font, x + static_cast<float>(dx), y + static_cast<float>(dy), 0, 0, 0, 255, text);
    g_pGrfx->DrawTextA(font, x, y, r, g, b, 255, text);
}
}  // namespace

std::string ScoreboardName(const CScoreRecord& record) {
    size_t n = 0;
    while (n < 30 && record.name[n]) ++n;
    return std::string(record.name, n);
}

void SortScoreboardRows(int gameType, std::vector<CScoreboardRow>& rows) {
    const size_t n = rows.size();
    // Equal rows can change places: scores 5 (first), 5 (second), 9 become 9, 5 (second), 5
    // (first), since the 9 is exchanged with the first row. The bound i + 1 < n also holds for an
    // empty list, where n - 1 would wrap around.
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (RanksBefore(gameType, rows[j].record, rows[i].record)) std::swap(rows[i], rows[j]);
}

std::vector<std::string> ScoreboardColumns(int gameType) {
    switch (gameType) {
    case GAME_FIRST_TROPHY: return {"Player Name", "Ping", "Status"};
    case GAME_BEST_TROPHY: return {"Player Name", "Best Score", "Ping", "Status"};
    case GAME_MOST_POINTS: return {"Player Name", "Trophies", "Score", "Ping", "Status"};
    default: return {};
    }
}

// The cells must match ScoreboardColumns after its first label in number and order, as header and
// rows are drawn by the same column steps.
std::vector<std::string> ScoreboardCells(int gameType, const CScoreRecord& r) {
    std::vector<std::string> cells;
    if (gameType == GAME_MOST_POINTS) {
        cells.push_back(std::to_string(r.trophies));
        cells.push_back(Voided(r) ? "0" : std::to_string(r.totalPoints));
    } else if (gameType == GAME_BEST_TROPHY) {
        cells.push_back(std::to_string(r.bestPoints));
    }
    if (gameType < GAME_FIRST_TROPHY || gameType > GAME_MOST_POINTS) return cells;
    cells.push_back(r.ping >= 9999 ? "---" : std::to_string(r.ping));
    cells.push_back(r.hunterId >= 0 ? "Ready" : "Locker");
    return cells;
}

void CHunter::DrawScoreboard() {
    if (!g_pGame || !g_pGrfx || !g_pRender) return;
    unsigned char status[CServerInfo::SIZE];
    if (!g_pGame->GetServerStatus(status)) return;
    CServerInfo info;
    if (!info.Read(status, CServerInfo::SIZE)) return;
    const int gameType = info.gameType;
    const std::vector<std::string> columns = ScoreboardColumns(gameType);
    if (columns.empty()) return;
    int W = 800, H = 600, bits = 0;
    g_pGrfx->GetVideoMode(&W, &H, &bits);

    std::vector<CScoreboardRow> rows;
    if (g_pGameServer) {
        if (CNetServer* server = g_pGameServer->GetNetServer())
            for (const auto& entry : server->GetScoreMap()) rows.push_back({entry.first, entry.second});
    } else if (CNetClient* net = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr) {
        if (CNetPipeList* list = net->GetPipes().scores) {
            int key = -1;
            for (const unsigned char* item = list->GetFirstItem(&key); item; item = list->GetNextItem(&key)) {
                CScoreboardRow row;
                row.key = key;
                // A record that cannot be read is skipped, and the remaining ones are still shown.
                if (row.record.Read(item, list->GetItemSize())) rows.push_back(row);
            }
        }
    }
    if (rows.empty()) return;
    SortScoreboardRows(gameType, rows);

    const int medium = g_pRender->GetTextureId(g_pGame->GetMediumFont());
    const int small = g_pRender->GetTextureId(g_pGame->GetSmallFont());
    int mw = 0, mh = 0, aw = 0, ah = 0;
    Size(medium, MEASURE_TEXT, &mw, &mh);
    Size(medium, "A", &aw, &ah);
    const int TH = mh + 4, RH = mh + 2, a = aw, M = W / 16, TW = W - 2 * M;
    const int n = static_cast<int>(rows.size());
    // The height of title, header and all rows. A table taller than the screen starts at the top
    // edge and loses its last rows.
    const int T = TH + RH + n * RH;
    const int y0 = H > T ? (H - T) / 2 : 0;
    const int C1 = TW / 2;
    // Names take half the table and the other columns share the rest. At a width of 800, M is 50
    // and TW 700, so C1 is 350 and each further column is 175, 116 or 87 wide for two, three or
    // four of them.
    const int other = gameType == GAME_FIRST_TROPHY ? TW / 4 : (gameType == GAME_BEST_TROPHY ? (TW / 2) / 3 : TW / 8);

    g_pGrfx->Blit2D(-1, static_cast<float>(M - 2), static_cast<float>(y0 - 2), static_cast<float>(TW + 4),
                    static_cast<float>(T + 4), 128, 0, 0, 0, 0);
    g_pGrfx->Blit2D(-1, static_cast<float>(M), static_cast<float>(y0), static_cast<float>(TW), static_cast<float>(TH), 128, 0,
                    255, 0, 0);
    std::string title = TITLES[gameType];
    if (info.flags & CServerInfo::FLAG_EXPERT) title += " - Expert Mode";
    int tw = 0, th = 0;
    Size(medium, title.c_str(), &tw, &th);
    Shadow(medium, static_cast<float>((W - tw) / 2), static_cast<float>(y0 + (TH - th) / 2 + 1), 255, 255, 255, title.c_str());

    int rowTop = y0 + TH;
    g_pGrfx->Blit2D(-1, static_cast<float>(M), static_cast<float>(rowTop), static_cast<float>(TW), static_cast<float>(RH), 64,
                    0, 255, 0, 0);
    int lw = 0, lh = 0;
    Size(medium, columns[0].c_str(), &lw, &lh);
    const float textDy = static_cast<float>((RH - lh) / 2 + 1);
    // Captures rowTop by reference, so moving rowTop moves the next row drawn. The first text
    // starts at the left and each further cell is centred in its column.
    auto drawRow = [&](const std::string& first, const std::vector<std::string>& rest, int r, int g, int b) {
        const float y = static_cast<float>(rowTop) + textDy;
        Shadow(medium, static_cast<float>(M + a), y, r, g, b, first.c_str());
        int left = M + a + C1;
        for (const std::string& cell : rest) {
            int cw = 0, ch = 0;
            Size(medium, cell.c_str(), &cw, &ch);
            Shadow(medium, static_cast<float>(left + (other - cw) / 2), y, r, g, b, cell.c_str());
            left += other;
        }
    };
    drawRow(columns[0], std::vector<std::string>(columns.begin() + 1, columns.end()), 255, 255, 255);

    // Changes each time clock gains 0.5: at 3.2 the doubled value gives 6 and the mark is off, at
    // 3.6 it gives 7 and the mark is on.
    const int blinkOn = (FloatToInt(2.0f * clock) & 1) != 0;
    for (const CScoreboardRow& row : rows) {
        rowTop += RH;
        // A row that would cross the lower screen edge ends the table, as all later ones lie lower
        // still.
        if (rowTop + RH > H) break;
        const int shade = row.record.ownPlayer == 1 ? 255 : 212;
        const std::string name = ScoreboardName(row.record);
        drawRow(name, ScoreboardCells(gameType, row.record), shade, shade, shade);
        // The key and the voided mark follow the name.
        int nw = 0, nh = 0;
        Size(medium, name.c_str(), &nw, &nh);
        // x moves along behind the name: the key tag, if there is one, advances it by its width,
        // so the voided mark follows without overlapping.
        float x = static_cast<float>(M + a + nw);
        const float y = static_cast<float>(rowTop) + textDy;
        if (row.key != HOST_KEY) {
            char tag[24];
            std::snprintf(tag, sizeof(tag), " <%d>", row.key);
            Shadow(small, x, y, shade / 2, shade / 2, shade / 2, tag);
            int kw = 0, kh = 0;
            Size(small, tag, &kw, &kh);
            x += static_cast<float>(kw);
        }
        if (Voided(row.record) && blinkOn) Shadow(medium, x, y, 255, 0, 0, " Illegal");
    }
}
