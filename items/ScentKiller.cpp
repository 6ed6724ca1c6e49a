/*
 * Sound and masking follow only when StartUse accepts the use.
 */
#include "items/ScentKiller.h"
#include "agents/Hunter.h"

int CScentKiller::Use(int) {
    if (!StartUse()) return 0;
    PlayUseSound();
    owner->ApplyScentKiller();
    return 1;
}
