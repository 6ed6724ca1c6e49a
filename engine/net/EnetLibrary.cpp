/*
 * Runs enet_initialize on the first call and keeps its outcome, failure included.
 */
#include "engine/net/EnetLibrary.h"
#include <enet/enet.h>

int CEnetLibrary::Acquire() {
    static const int ready = enet_initialize() == 0 ? 1 : 0;
    return ready;
}
