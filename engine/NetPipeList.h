#pragma once
#include <map>
#include <vector>
#include "engine/NetPipeBase.h"

// A keyed list of fixed-size records bound to channel 2. The server fills one per
// connection; the transport mirrors it into the client's list, which then holds exactly
// the server's items after each delivered send. Keys are engine client ids.
// Its datagram is a snapshot: u8 1; u16 count; count x { i32 key; itemSize bytes },
// little-endian, keys ascending.
class CNetPipeList : public CNetPipeBase {
public:
    static constexpr int MODE_CLIENT = 0;
    static constexpr int MODE_SERVER = 1;
    static constexpr int MAX_ITEM_SIZE = 1024;
    static constexpr int MAX_ITEMS = 65535;

    CNetPipeList() = default;
    ~CNetPipeList() override = default;

    int Init(int itemSize, int mode);   // 0 for a size outside 1..1024 or an unknown mode
    void InsertItem(int key, const void* record);   // adds or replaces
    void DeleteItem(int key);
    int GetNumberOfItems() const { return static_cast<int>(items.size()); }
    const unsigned char* ReadItem(int key) const;   // null when absent
    // Walk in ascending key order; null at the end. Deleting the item just returned is safe.
    const unsigned char* GetFirstItem(int* key);
    const unsigned char* GetNextItem(int* key);
    int GetItemSize() const { return itemSize; }
    int GetMode() const { return mode; }

    // Server mode: the next GetOutgoingData answers with a snapshot even when nothing changed.
    void MarkChanged() { changed = 1; }

    int Reset() override;
    // Server mode: a snapshot when the list changed since the last one taken.
    int GetOutgoingData(int room, void* buffer, int* length) override;
    // Client mode: replaces the contents by a snapshot; 0 (contents kept) when malformed.
    int PutIncomingData(const void* buffer, int length) override;
    int IsSecure() override { return 0; }

private:
    const unsigned char* At(std::map<int, std::vector<unsigned char>>::const_iterator it, int* key) const;

    std::map<int, std::vector<unsigned char>> items;
    int itemSize = 0;
    int mode = -1;
    int changed = 0;
    int cursorValid = 0;
    int cursorKey = 0;
};
