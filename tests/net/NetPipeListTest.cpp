/*
 * Checks a keyed list of fixed-size records and the snapshots that carry it from a sending list
 * (Init mode 1) to a receiving one (mode 0). Record makes recognisable bytes, Contents copies a
 * list into an ordered map so that two lists compare with one ==, and Mirror passes one snapshot
 * through a plain buffer as a network would. A snapshot holds the whole list, so a delete reaches
 * the receiver by the key's absence. The last two tests work on raw snapshot bytes and pin down
 * the format.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <vector>
#include "engine/NetPipeList.h"

namespace {

// The bytes count up from seed and wrap at 256, so Record(20) starts 20, 21, 22 and differs from
// Record(21) in every byte. The default size is the item size most tests pass to Init.
std::vector<unsigned char> Record(int seed, int size = 43) {
    std::vector<unsigned char> r(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) r[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed + i);
    return r;
}

// The walk keeps its place in key: GetNextItem goes on from the value the call before left there,
// so the loop must not change it.
std::map<int, std::vector<unsigned char>> Contents(CNetPipeList& list) {
    std::map<int, std::vector<unsigned char>> out;
    int key = 0;
    for (const unsigned char* r = list.GetFirstItem(&key); r; r = list.GetNextItem(&key))
        out[key] = std::vector<unsigned char>(r, r + list.GetItemSize());
    return out;
}

// Moves the server list's next snapshot into the client list.
int Mirror(CNetPipeList& server, CNetPipeList& client) {
    // Two records of 43 bytes need 3 + 2 * (4 + 43) = 97 bytes, so the room is ample, and a 0 from
    // the sender here means that it has nothing new.
    std::vector<unsigned char> datagram(65536);
    int length = 0;
    if (!server.GetOutgoingData(static_cast<int>(datagram.size()), datagram.data(), &length)) return 0;
    return client.PutIncomingData(datagram.data(), length);
}

}   // namespace

TEST(NetPipeList, InitChecksSizeAndMode) {
    CNetPipeList list;
    EXPECT_EQ(list.Init(43, 0), 1);
    EXPECT_EQ(list.Init(43, 1), 1);
    EXPECT_EQ(list.Init(0, 1), 0);
    EXPECT_EQ(list.Init(CNetPipeList::MAX_ITEM_SIZE + 1, 1), 0);
    // A refused Init leaves the list uninitialised even after earlier successes, which the insert
    // below depends on.
    EXPECT_EQ(list.Init(43, 2), 0);
    list.InsertItem(1, Record(1).data());   // ignored while not initialised
    EXPECT_EQ(list.GetNumberOfItems(), 0);
}

TEST(NetPipeList, KeyedItemsInsertReplaceDeleteAndWalk) {
    CNetPipeList list;
    ASSERT_EQ(list.Init(43, 1), 1);
    // The largest key goes in first, so the walk below can give 3, 7, 9999999 only if the order
    // comes from the keys and not from the inserts.
    list.InsertItem(9999999, Record(1).data());
    list.InsertItem(3, Record(2).data());
    list.InsertItem(7, Record(3).data());
    // Key 3 is taken, so this replaces its record: four inserts leave three items.
    list.InsertItem(3, Record(4).data());
    EXPECT_EQ(list.GetNumberOfItems(), 3);
    ASSERT_NE(list.ReadItem(3), nullptr);
    EXPECT_EQ(std::memcmp(list.ReadItem(3), Record(4).data(), 43), 0);
    EXPECT_EQ(list.ReadItem(4), nullptr);

    // Deleting the item just returned keeps the walk going (the server's cleanup does that).
    std::vector<int> walked;
    int key = 0;
    for (const unsigned char* r = list.GetFirstItem(&key); r; r = list.GetNextItem(&key)) {
        walked.push_back(key);
        if (key == 7) list.DeleteItem(7);
    }
    EXPECT_EQ(walked, (std::vector<int>{3, 7, 9999999}));
    EXPECT_EQ(list.GetNumberOfItems(), 2);
    // Asking again after the end stays at the end and does not start over.
    EXPECT_EQ(list.GetNextItem(&key), nullptr);
}

TEST(NetPipeList, SnapshotsMirrorInsertsReplacesAndDeletes) {
    CNetPipeList server, client;
    ASSERT_EQ(server.Init(43, 1), 1);
    ASSERT_EQ(client.Init(43, 0), 1);
    server.InsertItem(1, Record(10).data());
    server.InsertItem(2, Record(20).data());
    ASSERT_EQ(Mirror(server, client), 1);
    EXPECT_EQ(Contents(client), Contents(server));

    EXPECT_EQ(Mirror(server, client), 0);   // unchanged: nothing to send
    server.InsertItem(2, Record(20).data());
    EXPECT_EQ(Mirror(server, client), 0);   // the same bytes again are no change

    // A replace, a delete and an insert go out in one snapshot. The client must end with keys 2
    // and 9999999 and lose key 1, which the snapshot just leaves out.
    server.InsertItem(2, Record(21).data());
    server.DeleteItem(1);
    server.InsertItem(9999999, Record(30).data());
    ASSERT_EQ(Mirror(server, client), 1);
    EXPECT_EQ(Contents(client), Contents(server));
    EXPECT_EQ(client.GetNumberOfItems(), 2);

    server.MarkChanged();
    EXPECT_EQ(Mirror(server, client), 1);   // a refresh of an unchanged list
    int length = 0;
    EXPECT_EQ(client.GetOutgoingData(65536, nullptr, &length), 0);   // clients send nothing
}

TEST(NetPipeList, MalformedSnapshotsChangeNothing) {
    CNetPipeList client;
    ASSERT_EQ(client.Init(2, 0), 1);
    // Format byte 1, the count 1 in two bytes, the key 5 in four, then the two record bytes: 3 + 1
    // * (4 + 2) = 9 bytes.
    const std::vector<unsigned char> good = {1, 1, 0, 5, 0, 0, 0, 0xAA, 0xBB};
    ASSERT_EQ(client.PutIncomingData(good.data(), static_cast<int>(good.size())), 1);
    // Each row breaks one rule of the good snapshot. A count of 2 needs 15 bytes but has 9; the
    // last row has its 15 bytes but repeats key 5, so keys must strictly rise.
    struct {
        const char* what;
        std::vector<unsigned char> datagram;
    } bad[] = {
        {"too short", {1, 0}},
        {"unknown format", {2, 0, 0}},
        {"count beyond the bytes", {1, 2, 0, 5, 0, 0, 0, 0xAA, 0xBB}},
        {"trailing byte", {1, 1, 0, 5, 0, 0, 0, 0xAA, 0xBB, 0}},
        {"keys not rising", {1, 2, 0, 5, 0, 0, 0, 1, 1, 5, 0, 0, 0, 2, 2}},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(client.PutIncomingData(b.datagram.data(), static_cast<int>(b.datagram.size())), 0) << b.what;
        // This has to stop the test on failure, because the next line dereferences the record of
        // key 5.
        ASSERT_EQ(client.GetNumberOfItems(), 1) << b.what;
        EXPECT_EQ(client.ReadItem(5)[0], 0xAA);
    }
    // A count of zero is valid and empties the list; without it the delete of a last item could
    // not be sent.
    const std::vector<unsigned char> empty = {1, 0, 0};
    EXPECT_EQ(client.PutIncomingData(empty.data(), 3), 1);
    EXPECT_EQ(client.GetNumberOfItems(), 0);
}

// The snapshot as the format lays it out: little-endian count and keys, negative keys too,
// a count above 255, and room too small by one byte refused.
TEST(NetPipeList, SnapshotBytesFollowTheFormat) {
    CNetPipeList server;
    ASSERT_EQ(server.Init(2, 1), 1);
    const unsigned char a[2] = {0xAA, 0xBB}, b[2] = {1, 2}, c[2] = {0, 0xFF};
    server.InsertItem(70000, c);
    server.InsertItem(-2, a);
    server.InsertItem(300, b);
    std::vector<unsigned char> out(64, 0xEE);
    int length = 0;
    // Three items need 3 + 3 * (4 + 2) = 21 bytes. The refusal reports that size and keeps the
    // snapshot pending, so the next call with enough room succeeds.
    EXPECT_EQ(server.GetOutgoingData(20, out.data(), &length), 0);
    EXPECT_EQ(length, 21);
    ASSERT_EQ(server.GetOutgoingData(21, out.data(), &length), 1);
    out.resize(static_cast<std::size_t>(length));
    // The keys come in signed order, whatever the insert order: -2 is FE FF FF FF, 300 is 0x12C
    // and goes as 2C 01 00 00, and 70000 is 0x11170 and goes as 70 11 01 00.
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB, 0x2C, 1, 0, 0, 1, 2, 0x70,
                                               0x11, 1, 0, 0, 0xFF}));
    // Keys 1000 to 1299 join the three above, which makes 303 items, a count that needs its high
    // byte: 0x2F, then 1.
    for (int key = 0; key < 300; ++key) server.InsertItem(1000 + key, a);
    std::vector<unsigned char> big(3 + 303 * 6);
    ASSERT_EQ(server.GetOutgoingData(static_cast<int>(big.size()), big.data(), &length), 1);
    EXPECT_EQ(length, 3 + 303 * 6);
    EXPECT_EQ(big[1], 303 & 0xFF);
    EXPECT_EQ(big[2], 303 >> 8);
}
