// Every message reader on any bytes: each answers -1 or a length within the input, and the
// item-state readers leave nothing allocated when they fail.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "net/NetProtocol.h"

namespace {
using P = CNetProtocol;

// Zero is refused along with lengths past the end, because the walk over the input moves on by
// this value. With 10 bytes left, -1 and 1 to 10 pass, while 0, -2 and 11 abort.
void Check(int used, std::size_t size) {
    if (used < -1 || used == 0 || (used > 0 && static_cast<std::size_t>(used) > size)) std::abort();
}

// All 33 readers on the same bytes; the result of the one whose header matches.
int ReadAll(const unsigned char* b, int n, std::size_t size) {
    // The readers share these scratch outputs and overwrite each other's values; nothing below
    // looks at the decoded numbers or texts, only at the returned lengths and the item lists.
    char s1[256], s2[256];
    float f[16];
    int i[8];
    unsigned char stats[40];
    std::vector<CPlayerResult> results;
    P::ItemNames names;
    P::ItemLengths lengths;
    P::ItemStates states;
    int matched = -1;
    // Each result is checked before it counts. A refusal leaves the earlier match alone, and if
    // two readers accept the same bytes, the later one's length is returned.
    auto take = [&](int used) {
        Check(used, size);
        if (used > 0) matched = used;
    };
    take(P::ReadLevelStart(b, n, s1, &f[0], &f[1], &f[2], &i[0], &i[1], &i[2]));
    take(P::ReadWindState(b, n, f));
    take(P::ReadTimeOfDay(b, n, &i[0], &i[1], &f[0]));
    take(P::ReadMatchResults(b, n, results));
    take(P::ReadWelcome(b, n, s1));
    take(P::ReadMatchTime(b, n, &f[0]));
    take(P::ReadRefused(b, n));
    take(P::ReadVoteState(b, n, s1, s2, &i[0], &i[1], &i[2], &f[0]));
    take(P::ReadReady(b, n));
    take(P::ReadAnimalSpawn(b, n, &i[0], s1, &i[1], &f[0]));
    take(P::ReadAnimalRemove(b, n, &i[0]));
    take(P::ReadAnimalDeath(b, n, &i[0], &i[1], &i[2], &f[0]));
    take(P::ReadAnimalWound(b, n, &i[0], &i[1], &i[2], &f[0]));
    // One array serves several outputs: f and f + 3 have three floats each before the next output
    // begins.
    take(P::ReadAnimalState(b, n, &i[0], f, f + 3, &f[6], &f[7], &i[1]));
    take(P::ReadAnimalLookAt(b, n, &i[0], f, &f[3]));
    take(P::ReadAnimalLookAround(b, n, &i[0]));
    take(P::ReadAnimalDroppings(b, n, &i[0]));
    take(P::ReadAnimalSound(b, n, &i[0], &i[1]));
    // This result is held back from take until the lists have been checked and the states freed.
    int used = P::ReadHunterSpawn(b, n, &i[0], s1, s2, names, lengths, states);
    // A failed read must hand back empty lists, since the caller would otherwise be left with
    // blocks to free.
    if (used < 0 && (!names.empty() || !lengths.empty() || !states.empty())) std::abort();
    if (names.size() != lengths.size() || names.size() != states.size()) std::abort();
    // An item without a state has length 0 and a null pointer together; one without the other
    // aborts. This has to run before the states are freed.
    for (std::size_t k = 0; k < states.size(); ++k)
        if ((lengths[k] == 0) != (states[k] == nullptr)) std::abort();
    P::FreeItemStates(states);
    take(used);
    take(P::ReadHunterRemove(b, n, &i[0]));
    take(P::ReadKnockOut(b, n, &i[0]));
    take(P::ReadHunterItemUse(b, n, &i[0], &i[1], f, &f[3], &f[4], f + 5, f + 8));
    take(P::ReadHunterAction(b, n, &i[0], &i[1], &i[2], f, &f[3], &f[4]));
    take(P::ReadHunterState(b, n, &i[0], f, f + 3, &f[6], &f[7], &i[1]));
    take(P::ReadHunterSelectItem(b, n, &i[0], &i[1]));
    // The lists are used again without being cleared here: names from an accepted hunter spawn are
    // still in them, so this reader must empty them even when it refuses the bytes.
    used = P::ReadJoinRequest(b, n, s1, s2, names, lengths, states, stats);
    if (used < 0 && (!names.empty() || !states.empty())) std::abort();
    P::FreeItemStates(states);
    take(used);
    take(P::ReadItemUseRequest(b, n, &i[0], f, &f[3], &f[4], f + 5, f + 8));
    take(P::ReadActionRequest(b, n, &i[0], &i[1], f, &f[3], &f[4]));
    take(P::ReadAnimalHit(b, n, &i[0], &i[1], &f[0], &f[1]));
    take(P::ReadOwnHunterState(b, n, f, f + 3, &f[6], &f[7], &i[0]));
    take(P::ReadSelectItemRequest(b, n, &i[0]));
    take(P::ReadChatLine(b, n, s1, &i[0]));
    take(P::ReadChatText(b, n, s1));
    return matched;
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    // Decode message after message, as a receiver walks one record.
    std::size_t at = 0;
    // Each pass starts where the last message ended: with 12 bytes and a first message of 5, the
    // second pass sees the 7 bytes from offset 5.
    while (at < size) {
        const int used = ReadAll(bytes.data() + at, static_cast<int>(size - at), size - at);
        // No reader took the bytes, so there is no length to step over and the walk ends with the
        // rest unread.
        if (used <= 0) break;
        at += static_cast<std::size_t>(used);
    }
    return 0;
}
