/*
 * Turns one reply to a server search into text rows for a list. The Read that takes a record
 * passes its parts to the byte-level Read, which refuses a status block of the wrong size or
 * version before touching out and then copies from fixed offsets. The row builders use the members
 * it filled.
 */
#include "ui/screens/SearchAnswer.h"
#include <cstdio>
#include <cstring>
#include "engine/ServerRecord.h"

namespace {
std::string Bounded(const char* text, size_t size) {
    if (!text) return std::string();
    const void* end = std::memchr(text, 0, size);
    return std::string(text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size);
}

// Built byte by byte, lowest first, so neither alignment nor the host's byte order matters: hex 10
// 01 00 00 gives 272.
unsigned int U32(const unsigned char* p) {
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}
}  // namespace

const char* CSearchAnswer::GameTypeName(int type) {
    static const char* const NAMES[4] = {"Single Player Hunt", "First Trophy Hunt", "Best Trophy Hunt",
                                         "Most Points Hunt"};
    return type >= 0 && type < 4 ? NAMES[type] : "Unknown Hunt";
}

int CSearchAnswer::Read(const char* address, const char* name, const unsigned char* status, unsigned int statusLength,
                        CSearchAnswer* out) {
    if (!out || !status || statusLength != static_cast<unsigned int>(STATUS_SIZE) || status[0] != STATUS_VERSION)
        return 0;
    out->address = Bounded(address, ADDRESS_SIZE);
    out->name = Bounded(name, NAME_SIZE);
    out->gameType = status[2];
    out->flags = status[3];
    out->players = U32(status + 4);
    out->maxPlayers = U32(status + 8);
    // The level fills bytes 12 to 75: 12 + LEVEL_SIZE is exactly STATUS_SIZE, so the copy cannot
    // pass the block.
    out->level = Bounded(reinterpret_cast<const char*>(status + 12), LEVEL_SIZE);
    return 1;
}

int CSearchAnswer::Read(const CServerRecord& record, CSearchAnswer* out) {
    return Read(record.address, record.name, record.statusData, record.statusLength, out);
}

std::string CSearchAnswer::FirstRow() const { return name + " (" + address + ")"; }

std::string CSearchAnswer::SecondRow() const {
    char counts[32];
    std::snprintf(counts, sizeof counts, "%u/%u", players, maxPlayers);
    std::string row = "   - " + level + " - " + GameTypeName(gameType) + " - " + counts;
    if (NeedsPassword()) row += " (PASSWORD REQUIRED)";
    return row;
}

std::string CSearchAnswer::CompleteAddress(const std::string& address, int internet) {
    // A colon anywhere counts as a port already given.
    if (!internet || address.find(':') != std::string::npos) return address;
    return address + ":" + std::to_string(DEFAULT_PORT);
}
