// The command line on any text: whatever it holds, every start setting comes out in its
// range and every text field ends inside its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "engine/Strings.h"
#include "game/StartSettings.h"

namespace {
void Terminated(const char* field, size_t size) {
    if (!std::memchr(field, 0, size)) std::abort();
}
void InRange(int value, int lo, int hi) {
    if (value < lo || value > hi) std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    CStartSettings s;
    int fullScreen = -1;
    ParseCommandLine(line.c_str(), &s, &fullScreen);
    InRange(fullScreen, 0, 1);
    InRange(s.startMode, START_MENUS, START_DEDICATED);
    Terminated(s.playerName, sizeof(s.playerName));
    Terminated(s.serverAddress, sizeof(s.serverAddress));
    Terminated(s.serverName, sizeof(s.serverName));
    Terminated(s.password, sizeof(s.password));
    Terminated(s.firstMap, sizeof(s.firstMap));
    if (s.startMode == START_LISTEN || s.startMode == START_DEDICATED) {
        InRange(s.gameType, 1, 3);
        InRange(s.maxPlayers, 1, 32);
        InRange(s.timeLimit, 0, 999);
        InRange(s.firstDayHour, 6, 17);
        InRange(s.gameTimeMultiplier, 1, 30);
    }
    // The option readers on their own, with a small buffer.
    char value[8];
    if (GetStringParm(line.c_str(), "-name:", value, sizeof(value))) Terminated(value, sizeof(value));
    HasCommandLineFlag(line.c_str(), "-debug");
    return 0;
}
