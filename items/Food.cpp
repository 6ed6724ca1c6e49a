/*
 * Lays bait models on the ground and keeps them in one list, oldest first. Use appends a piece
 * through AddPiece and then trims the front of the list with LimitPieces; Update on the server
 * side calls animals to each piece in turn. GetNetState packs the positions in list order and
 * SetNetState rebuilds the list from them, so the order of age survives the trip.
 */
#include "items/Food.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/StateBytes.h"

int CFood::AddPiece(const float at[3]) {
    const char* file = GetFileName(ITEM_FILE_INSTANCE_MODEL);
    if (!file || !g_pRender) return 0;
    tagModelDesc desc;
    desc.file = file;
    for (int i = 0; i < 3; ++i) desc.pos[i] = at[i];
    // The yaw is random, a draw of 8192 giving about 90 degrees. It is not part of the state, so a
    // piece rebuilt from a state gets a new one.
    DegreesToUVN(0.0f, static_cast<float>(OrvelRand()) / 32767.0f * 360.0f, 0.0f, desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle < 0) return 0;
    COrvelModelInstance* piece = g_pRender->GetModelInstance(handle);
    if (!piece) {
        g_pRender->ReleaseModel(handle);
        return 0;
    }
    pieces.push_back(piece);
    return 1;
}

void CFood::RemovePieces() {
    for (COrvelModelInstance* piece : pieces)
        if (piece && g_pRender) g_pRender->ReleaseModel(piece->GetModelHandle());
    pieces.clear();
}

// With a limit of 3 and 4 pieces, the front one is released and the newer three stay. A missing
// profile or a limit of 0 or less means MAX_PIECES.
void CFood::LimitPieces() {
    int most = profile ? FloatToInt(profile->Get(ITEM_MAX_INSTANCES)) : 0;
    // The count byte of the state carries at most MAX_PIECES: more would be refused everywhere.
    if (most <= 0 || most > MAX_PIECES) most = MAX_PIECES;
    while (static_cast<int>(pieces.size()) > most) {
        if (pieces.front() && g_pRender) g_pRender->ReleaseModel(pieces.front()->GetModelHandle());
        pieces.erase(pieces.begin());
    }
}

int CFood::Use(int) {
    if (!StartUse()) return 0;
    CPhysicsBody* body = owner->GetBody();
    if (!body || !g_pGame) return 0;
    float p[3];
    VectorCopy(p, body->GetPosition());
    float m[9];
    DegreesToUVN(0.0f, -body->GetYaw(), 0.0f, m);
    for (int i = 0; i < 3; ++i) p[i] += 20.0f * m[6 + i];
    p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0);
    // The piece is added before the list is trimmed, so a failed load costs no older piece.
    if (!AddPiece(p)) return 0;
    LimitPieces();
    PlayUseSound();
    // Lets the next server Update call animals to the new piece without waiting out the interval.
    lastNotification = -999.0f;
    return 1;
}

int CFood::Update() {
    CCall::Update();
    if (!owner || !profile || owner->GetServerSide() != 1) return 1;
    // With a Duration of 50 the calls come just over 5 apart, and all pieces call in the same
    // update.
    if (lastNotification + profile->Get(ITEM_DURATION) * 0.1f < time) {
        lastNotification = time;
        for (COrvelModelInstance* piece : pieces) {
            float q[3];
            if (piece && piece->GetPosition(q)) NotifyAnimals(q, PASS_WIND, 1);
        }
    }
    return 1;
}

void CFood::Release() {
    RemovePieces();
    CCall::Release();
}

void* CFood::GetNetState(unsigned* size) {
    if (size) *size = 0;
    if (pieces.empty() || !size) return nullptr;
    const size_t n = pieces.size() > static_cast<size_t>(MAX_PIECES) ? MAX_PIECES : pieces.size();
    // Three pieces take 1 + 36 = 37 bytes.
    const unsigned bytes = static_cast<unsigned>(1 + 12 * n);
    auto* block = static_cast<unsigned char*>(FastAlloc(bytes));
    if (!block) return nullptr;
    block[0] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < n; ++i) {
        float q[3] = {0.0f, 0.0f, 0.0f};
        if (pieces[i]) pieces[i]->GetPosition(q);
        for (int k = 0; k < 3; ++k) WriteStateFloat(block + 1 + 12 * i + 4 * k, q[k]);
    }
    *size = bytes;
    return block;
}

int CFood::SetNetState(void* block, unsigned size) {
    // A state replaces the whole list, so the old pieces go first, even when the block is then
    // refused.
    RemovePieces();
    if (!block) return 1;
    const auto* bytes = static_cast<const unsigned char*>(block);
    // A count of 2 needs exactly 25 bytes. The test against 13 comes first, so the count byte is
    // not read from an empty block; a count of 0 is refused as well, since having no pieces is
    // sent as a null block.
    if (size < 13 || size != 1u + 12u * bytes[0]) {
        if (g_pLog) g_pLog->Error("Item \"%s\" refused a bait state of %u bytes.", profile ? profile->name.c_str() : "", size);
        FastFree(block);
        return 0;
    }
    const unsigned n = bytes[0];
    // Every position is checked before any piece is laid, so a refused state lays none.
    std::vector<float> at(3 * n);
    for (unsigned i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) at[3 * i + k] = ReadStateFloat(bytes + 1 + 12 * i + 4 * k);
        if (!IsInsidePlayingArea(&at[3 * i])) {
            if (g_pLog) g_pLog->Error("Item \"%s\" refused a bait state with a piece outside the level.",
                                      profile ? profile->name.c_str() : "");
            FastFree(block);
            return 0;
        }
    }
    FastFree(block);
    for (unsigned i = 0; i < n; ++i)
        if (!AddPiece(&at[3 * i])) return 0;
    return 1;
}
