/*
 * Packs a holder's place, heading and occupancy into a block for the network and unpacks it with
 * checks.
 */
#include "items/HolderState.h"
#include <cmath>
#include "engine/Memory.h"
#include "items/StateBytes.h"

void* MakeHolderState(const float position[3], float heading, int occupied, unsigned* size) {
    auto* block = static_cast<unsigned char*>(FastAlloc(HOLDER_STATE_SIZE));
    if (!block) return nullptr;
    for (int k = 0; k < 3; ++k) WriteStateFloat(block + 4 * k, position[k]);
    WriteStateFloat(block + 12, heading);
    block[16] = occupied ? 1 : 0;
    *size = HOLDER_STATE_SIZE;
    return block;
}

int TakeHolderState(void* block, unsigned size, float p[3], float* heading, int* occupied) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    // At any other size the outputs stay untouched. At the right size they are written before the
    // values are checked, so the caller may use them only when 1 is returned.
    int ok = size == HOLDER_STATE_SIZE;
    if (ok) {
        for (int k = 0; k < 3; ++k) p[k] = ReadStateFloat(bytes + 4 * k);
        *heading = ReadStateFloat(bytes + 12);
        *occupied = bytes[16];
        ok = IsInsidePlayingArea(p) && std::isfinite(*heading) && (*occupied == 0 || *occupied == 1);
    }
    FastFree(block);
    return ok;
}
