/*
 * Keeps fixed-size records under int keys and carries the whole set from a server list to a client
 * list as one snapshot. Inserting, deleting and resetting raise a changed flag; GetOutgoingData
 * writes a snapshot only while that flag is up, then lowers it. PutIncomingData checks a snapshot
 * in full before swapping it in. Init must succeed first, because inserts and both transfers
 * depend on the size and mode it sets.
 */
#include "engine/NetPipeList.h"
#include <cstdint>
#include <cstring>
#include "engine/ByteStream.h"

namespace {
constexpr unsigned char SNAPSHOT_FORMAT = 1;
constexpr int SNAPSHOT_HEADER = 3;   // u8 format, u16 count
}

// Bad arguments leave the list empty with size 0 and mode -1, so inserts and both transfers refuse
// until a later Init succeeds.
int CNetPipeList::Init(int size, int listMode) {
    items.clear();
    cursorValid = 0;
    changed = 1;
    if (size < 1 || size > MAX_ITEM_SIZE || (listMode != MODE_CLIENT && listMode != MODE_SERVER)) {
        itemSize = 0;
        mode = -1;
        return 0;
    }
    itemSize = size;
    mode = listMode;
    return 1;
}

int CNetPipeList::Reset() {
    items.clear();
    cursorValid = 0;
    changed = 1;
    return itemSize > 0 ? 1 : 0;
}

void CNetPipeList::InsertItem(int key, const void* record) {
    if (itemSize <= 0 || !record) return;
    const auto* bytes = static_cast<const unsigned char*>(record);
    auto it = items.find(key);
    if (it != items.end()) {
        // Identical bytes leave changed alone, so storing the same state again causes no new
        // snapshot.
        if (std::memcmp(it->second.data(), bytes, static_cast<std::size_t>(itemSize)) == 0) return;
        std::memcpy(it->second.data(), bytes, static_cast<std::size_t>(itemSize));
    } else {
        // Only a new key is refused here; a full list still takes updates to the keys it holds.
        if (GetNumberOfItems() >= MAX_ITEMS) return;
        items.emplace(key, std::vector<unsigned char>(bytes, bytes + itemSize));
    }
    changed = 1;
}

void CNetPipeList::DeleteItem(int key) {
    if (items.erase(key)) changed = 1;
}

const unsigned char* CNetPipeList::ReadItem(int key) const {
    auto it = items.find(key);
    return it == items.end() ? nullptr : it->second.data();
}

const unsigned char* CNetPipeList::At(std::map<int, std::vector<unsigned char>>::const_iterator it,
                                      int* key) const {
    if (it == items.end()) return nullptr;
    if (key) *key = it->first;
    return it->second.data();
}

const unsigned char* CNetPipeList::GetFirstItem(int* key) {
    auto it = items.cbegin();
    cursorValid = it != items.cend();
    if (cursorValid) cursorKey = it->first;
    return At(it, key);
}

const unsigned char* CNetPipeList::GetNextItem(int* key) {
    // The cursor is the last key handed out, so deleting that item does not break the walk.
    if (!cursorValid) return nullptr;
    // With keys 2, 5 and 9 and the cursor at 5, this finds 9. A key added above the cursor during
    // the walk is still visited.
    auto it = items.upper_bound(cursorKey);
    cursorValid = it != items.cend();
    if (cursorValid) cursorKey = it->first;
    return At(it, key);
}

int CNetPipeList::GetOutgoingData(int room, void* buffer, int* length) {
    if (length) *length = 0;
    if (mode != MODE_SERVER || !changed) return 0;
    // The header plus a 4-byte key and the record per item: ten 16-byte records need 3 + 10 * 20 =
    // 203 bytes.
    const long long needed =
        SNAPSHOT_HEADER + static_cast<long long>(items.size()) * (4 + static_cast<long long>(itemSize));
    // Too little room reports the size needed and leaves changed set, so the same snapshot can be
    // asked for again.
    if (!buffer || needed > room) {
        if (length) *length = static_cast<int>(needed);
        return 0;
    }
    // Little-endian as the byte writer puts them, written in place: this runs for every
    // connection whose list changed, every frame.
    auto* at = static_cast<unsigned char*>(buffer);
    const auto count = static_cast<unsigned int>(items.size());
    *at++ = SNAPSHOT_FORMAT;
    *at++ = static_cast<unsigned char>(count);
    *at++ = static_cast<unsigned char>(count >> 8);
    const auto size = static_cast<std::size_t>(itemSize);
    // The map walks in rising key order, which is the order PutIncomingData insists on.
    for (const auto& [key, record] : items) {
        const auto k = static_cast<std::uint32_t>(key);
        for (int i = 0; i < 4; ++i) *at++ = static_cast<unsigned char>(k >> (8 * i));
        std::memcpy(at, record.data(), size);
        at += size;
    }
    changed = 0;
    if (length) *length = static_cast<int>(needed);
    return 1;
}

int CNetPipeList::PutIncomingData(const void* buffer, int length) {
    if (mode != MODE_CLIENT || !buffer || length < SNAPSHOT_HEADER) return 0;
    CByteReader in(buffer, static_cast<std::size_t>(length));
    if (in.U8() != SNAPSHOT_FORMAT) return 0;
    const long long count = in.U16();
    if (length != SNAPSHOT_HEADER + count * (4 + itemSize)) return 0;
    // Keys must rise strictly: one item per key, and a damaged snapshot changes nothing.
    std::map<int, std::vector<unsigned char>> fresh;
    for (long long i = 0; i < count; ++i) {
        const int key = in.I32();
        const unsigned char* record = in.Take(static_cast<std::size_t>(itemSize));
        if (in.Failed() || (i > 0 && key <= fresh.rbegin()->first)) return 0;
        fresh.emplace_hint(fresh.end(), key, std::vector<unsigned char>(record, record + itemSize));
    }
    // The old records are freed on return, so pointers handed out by earlier reads must not be
    // used after this.
    items.swap(fresh);
    return 1;
}
