#pragma once
#include <iterator>
#include <string>
#include <vector>
#include "engine/Systems.h"
#include "engine/backend/null/NullGrfx.h"
#include "tests/app/HuntPlayer.h"

// The hunt player of the milestone run with the campaign's way out of the menus: after the
// trophy it opens the statistics from the trophy room and reads what they show. It aims by
// heading alone, at the chest.
namespace campaignhunt {
using namespace journey;

// Events for after the trophy, in frames from the frame it was taken: leave the hunt, then in
// the trophy room STATISTICS, the statistics' BACK, the trophy room's BACK, the campaign's BACK,
// the main menu's QUIT and its Y.
inline const tagTailStep TAIL[] = {
    {20, tagTailStep::KEY, KEY_ESC, 0},
    {40, tagTailStep::KEY, KEY_Y, 0},
    {260, tagTailStep::CLICK, 484, 692},   // trophy room: STATISTICS
    {330, tagTailStep::CLICK, 893, 730},   // statistics: BACK
    {400, tagTailStep::CLICK, 893, 730},   // trophy room: BACK
    {470, tagTailStep::CLICK, 893, 730},   // campaign: BACK
    {540, tagTailStep::CLICK, 893, 730},   // main menu: QUIT
    {560, tagTailStep::KEY, KEY_Y, 0},
    {780, tagTailStep::CLOSE, 0, 0},
};

struct tagPlayer : journey::tagPlayer {
    std::vector<std::string> statistics;   // the texts the statistics screen drew

    tagPlayer() {
        steps = TAIL;
        stepCount = std::size(TAIL);
        levelAim = true;
        inTail = &ReadStatistics;
    }
    // The statistics stand from the tail's STATISTICS (260) to their BACK (330): the 2-D calls
    // are cleared a frame before they are read.
    static void ReadStatistics(journey::tagPlayer* player, int frame) {
        auto* p = static_cast<tagPlayer*>(player);
        auto* grfx = dynamic_cast<CNullGrfx*>(g_pGrfx);
        if (!grfx) return;
        if (frame == p->mark + 320) {
            p->statistics.clear();
            for (const tagGrfxCall& call : grfx->calls)
                if (call.kind == tagGrfxCall::TEXT || call.kind == tagGrfxCall::TEXT_FS) p->statistics.push_back(call.text.c_str());
        }
        if (frame == p->mark + 319) grfx->ClearCalls();
    }
};

using journey::PlayInProcess;
}  // namespace campaignhunt
