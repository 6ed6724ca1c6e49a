// Feeds any bytes to the player-file reader. A file that reads must write again and read back
// to the same profile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static CLog log;
    static bool once = [] { log.SetOutputMode(LOG_TO_BUFFER); return true; }();
    (void)once;
    CPlayerProfile profile;
    if (DecodePlayerProfile("fuzz.pro", data, size, &profile, &log)) {
        std::vector<unsigned char> again;
        if (!EncodePlayerProfile(&profile, again)) std::abort();
        CPlayerProfile back;
        if (!DecodePlayerProfile("again.pro", again.data(), again.size(), &back, nullptr)) std::abort();
        std::vector<unsigned char> third;
        if (!EncodePlayerProfile(&back, third) || third != again) std::abort();
    }
    log.LockText()->Clear();
    log.UnlockText();
    return 0;
}
