// The server's message of the day ("MOTD.TXT" in the user folder) on any bytes: at most 255
// characters come out, always terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "engine/Log.h"
#include "engine/Systems.h"
#include "fuzz/FuzzFolder.h"
#include "session/GameServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static CLog log;   // the too-long warning is written, to nowhere
    log.SetOutputMode(0);
    g_pLog = &log;
    const fuzzfolder::tagFolders& folders = fuzzfolder::Make();
    fuzzfolder::Write(folders.user + "/MOTD.TXT", data, size);
    CGameServer server;
    if (server.LoadMOTD("MOTD.TXT") && !std::memchr(server.GetMOTD(), 0, 256)) std::abort();
    g_pLog = nullptr;
    return 0;
}
