/*
 * Checks how CNetPipe packs queued messages into one datagram and takes a datagram apart again.
 * Each record is a two-byte little-endian length followed by that many bytes. Outgoing messages
 * wait until GetOutgoingData is given room for all of them; received ones stay queued, in order,
 * until ClearIncoming or Reset. The tests feed hand-made datagrams, pass one pipe's output to
 * another, and use a pipe without memory to check that failures are reported.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "net/NetPipe.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the messages in arrival order, so the result no longer depends on the pipe's own buffers
// and can be compared as a whole.
std::vector<Bytes> Incoming(CNetPipe& pipe) {
    std::vector<Bytes> out;
    for (int i = 0; i < pipe.GetIncomingCount(); ++i) {
        int length = 0;
        const unsigned char* bytes = pipe.GetIncoming(i, &length, nullptr);
        out.emplace_back(bytes, bytes + length);
    }
    return out;
}

// A pipe whose copies cannot be allocated.
class CStarvedPipe : public CNetPipe {
public:
    CStarvedPipe() : CNetPipe(1) {}
protected:
    // The pipe gets its buffers through this virtual call, so a null here acts as memory running
    // out at each copy.
    void* Allocate(int) override { return nullptr; }
};

}   // namespace

TEST(NetPipe, DatagramFraming) {
    // An answer of 0 does not mean that nothing was queued: records before the bad one stay. In 01
    // 00 41 05 00 42 the first record gives 0x41, then a length of 5 meets a single byte.
    struct Case {
        const char* what;
        Bytes datagram;
        int answer;
        std::vector<Bytes> queued;
    } cases[] = {
        {"one record", {0x03, 0x00, 0x61, 0x62, 0x63}, 1, {{0x61, 0x62, 0x63}}},
        {"empty record skipped", {0x00, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63}, 1, {{0x61, 0x62, 0x63}}},
        {"only empty records", {0x00, 0x00, 0x00, 0x00}, 1, {}},
        {"two records", {0x01, 0x00, 0x41, 0x02, 0x00, 0x42, 0x43}, 1, {{0x41}, {0x42, 0x43}}},
        {"empty datagram", {}, 0, {}},
        {"one byte", {0x05}, 0, {}},
        {"length beyond the end", {0x05, 0x00, 0x61, 0x62}, 0, {}},
        {"good record then a short one", {0x01, 0x00, 0x41, 0x05, 0x00, 0x42}, 0, {{0x41}}},
        {"good record then a stray byte", {0x01, 0x00, 0x41, 0x07}, 0, {{0x41}}},
        {"length in little-endian", {0x00, 0x01}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNetPipe pipe(1);
        // The empty row passes a null buffer with length 0, which must be refused without being
        // read.
        EXPECT_EQ(pipe.PutIncomingData(c.datagram.empty() ? nullptr : c.datagram.data(),
                                       static_cast<int>(c.datagram.size())),
                  c.answer);
        EXPECT_EQ(Incoming(pipe), c.queued);
    }
}

TEST(NetPipe, LargeRecordUsesBothLengthBytes) {
    // 0x2C + 0x01 * 256 = 300, so a reader that used just the first byte would take 44 bytes and
    // misread the rest.
    Bytes datagram = {0x2C, 0x01};   // 300
    for (int i = 0; i < 300; ++i) datagram.push_back(static_cast<unsigned char>(i));
    CNetPipe pipe(0);
    EXPECT_EQ(pipe.PutIncomingData(datagram.data(), static_cast<int>(datagram.size())), 1);
    ASSERT_EQ(pipe.GetIncomingCount(), 1);
    EXPECT_EQ(Incoming(pipe)[0], Bytes(datagram.begin() + 2, datagram.end()));
}

TEST(NetPipe, OutgoingIsAllOrNothing) {
    CNetPipe pipe(1);
    // With two length bytes each, the records take 7 + 12 + 41 = 60 bytes.
    const Bytes a(5, 'a'), b(10, 'b'), c(39, 'c');
    ASSERT_EQ(pipe.QueueOutgoing(a.data(), 5), 1);
    ASSERT_EQ(pipe.QueueOutgoing(b.data(), 10), 1);
    ASSERT_EQ(pipe.QueueOutgoing(c.data(), 39), 1);

    Bytes out(100, 0xEE);
    int length = -1;
    // One byte short: the 0xEE filler must survive and all three messages stay queued, so the
    // caller can try again with the reported room.
    EXPECT_EQ(pipe.GetOutgoingData(59, out.data(), &length), 0);
    EXPECT_EQ(length, 60);   // the room it would need
    EXPECT_EQ(out, Bytes(100, 0xEE));
    EXPECT_EQ(pipe.GetOutgoingCount(), 3);

    EXPECT_EQ(pipe.GetOutgoingData(60, out.data(), &length), 1);
    EXPECT_EQ(length, 60);
    EXPECT_EQ(pipe.GetOutgoingCount(), 0);
    // The length bytes sit where each record starts: 0, then 0 + 7 = 7, then 7 + 12 = 19.
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[7], 10);
    EXPECT_EQ(out[19], 39);

    // The receiving pipe gets the three messages back.
    CNetPipe peer(1);
    EXPECT_EQ(peer.PutIncomingData(out.data(), 60), 1);
    EXPECT_EQ(Incoming(peer), (std::vector<Bytes>{a, b, c}));

    // The send above emptied the queue. A length of 0 tells this refusal from the one for lack of
    // room, which reports the size needed.
    EXPECT_EQ(pipe.GetOutgoingData(60, out.data(), &length), 0);
    EXPECT_EQ(length, 0);
}

TEST(NetPipe, UnreadFlagIsReportedOnce) {
    CNetPipe pipe(1);
    const unsigned char m[] = {0x48};
    ASSERT_EQ(pipe.QueueIncoming(m, 1), 1);
    int length = 0, unread = -1;
    EXPECT_NE(pipe.GetIncoming(0, &length, &unread), nullptr);
    EXPECT_EQ(unread, 1);
    // Reading a message clears its unread mark but does not remove it, so the same index still
    // works and now reports 0.
    pipe.GetIncoming(0, &length, &unread);
    EXPECT_EQ(unread, 0);
    // An index past the end gives null and also sets the length to 0, so no length from an earlier
    // call is left behind.
    EXPECT_EQ(pipe.GetIncoming(1, &length, &unread), nullptr);
    EXPECT_EQ(length, 0);
    pipe.ClearIncoming();
    EXPECT_EQ(pipe.GetIncomingCount(), 0);
}

TEST(NetPipe, MessagesThatCannotBeQueuedAreReportedNotLost) {
    CStarvedPipe starved;
    const unsigned char m[] = {0x48, 0x01};
    // A failed copy must not leave a half-made entry behind, so the count stays 0.
    EXPECT_EQ(starved.QueueOutgoing(m, 2), 0);
    EXPECT_EQ(starved.GetOutgoingCount(), 0);
    const unsigned char datagram[] = {0x02, 0x00, 0x48, 0x01};
    EXPECT_EQ(starved.PutIncomingData(datagram, 4), 0);

    CNetPipe pipe(1);
    Bytes huge(CNetPipe::MAX_MESSAGE + 1, 1);
    EXPECT_EQ(pipe.QueueOutgoing(huge.data(), static_cast<int>(huge.size())), 0);   // beyond a record's length
    // The limit itself is allowed; just the message one byte longer is refused.
    EXPECT_EQ(pipe.QueueOutgoing(huge.data(), CNetPipe::MAX_MESSAGE), 1);
    EXPECT_EQ(pipe.QueueOutgoing(m, -1), 0);
    EXPECT_EQ(pipe.QueueOutgoing(nullptr, 3), 0);
}

TEST(NetPipe, ResetAndSecureFlag) {
    CNetPipe secure(1), plain(0);
    EXPECT_EQ(secure.IsSecure(), 1);
    EXPECT_EQ(plain.IsSecure(), 0);
    const unsigned char m[] = {1};
    secure.QueueOutgoing(m, 1);
    secure.QueueIncoming(m, 1);
    // Reset empties both directions at once, which ClearIncoming does not do.
    EXPECT_EQ(secure.Reset(), 1);
    EXPECT_EQ(secure.GetOutgoingCount(), 0);
    EXPECT_EQ(secure.GetIncomingCount(), 0);
    EXPECT_EQ(secure.GetLatency(), 0.0f);
}
