#include <gtest/gtest.h>
#include <vector>
#include "engine/Memory.h"
#include "net/NetPipe.h"

namespace {
// A pipe that counts the buffers it allocates.
class CCountingPipe : public CNetPipe {
public:
    CCountingPipe() : CNetPipe(1) {}
    int allocations = 0;
protected:
    void* Allocate(int size) override {
        ++allocations;
        return CNetPipe::Allocate(size);
    }
};

std::vector<unsigned char> Message(int length, int seed) {
    std::vector<unsigned char> m(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) m[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 31 + seed);
    return m;
}
}  // namespace

// Frames of the same traffic allocate only in the first, and not per message; the messages
// stay whole.
TEST(NetPipePool, SteadyTrafficReusesItsBuffers) {
    CCountingPipe sender, receiver;
    const int lengths[] = {0, 1, 16, 63, 64, 65, 300, 1400, 40000};
    int firstFrame = 0;
    for (int frame = 0; frame < 50; ++frame) {
        for (int k = 0; k < 32; ++k) {
            const auto m = Message(lengths[k % 9], frame + k);
            ASSERT_EQ(sender.QueueOutgoing(m.data(), static_cast<int>(m.size())), 1);
        }
        std::vector<unsigned char> datagram(400000);
        int length = 0;
        ASSERT_EQ(sender.GetOutgoingData(static_cast<int>(datagram.size()), datagram.data(), &length), 1);
        ASSERT_EQ(receiver.PutIncomingData(datagram.data(), length), 1);
        // Empty records are not queued on the receiving side.
        ASSERT_EQ(receiver.GetIncomingCount(), 28);
        int index = 0;
        for (int k = 0; k < 32; ++k) {
            if (lengths[k % 9] == 0) continue;
            int got = 0, unread = 0;
            const unsigned char* bytes = receiver.GetIncoming(index++, &got, &unread);
            const auto want = Message(lengths[k % 9], frame + k);
            ASSERT_EQ(got, static_cast<int>(want.size()));
            ASSERT_EQ(std::vector<unsigned char>(bytes, bytes + got), want) << "frame " << frame << " message " << k;
        }
        receiver.ClearIncoming();
        if (frame == 0) firstFrame = sender.allocations + receiver.allocations;
    }
    // The sender's framed queue grows by doubling and the receiver copies the datagram once:
    // a handful of buffers, not one a message.
    EXPECT_GT(firstFrame, 0);
    EXPECT_LE(firstFrame, 12);
    EXPECT_EQ(sender.allocations + receiver.allocations, firstFrame);
}

// A longer message than any spare buffer gets a new one; the pool keeps only so much.
TEST(NetPipePool, BiggerMessagesGetNewBuffersAndThePoolIsBounded) {
    CCountingPipe pipe;
    const auto small = Message(10, 1), big = Message(5000, 2);
    ASSERT_EQ(pipe.QueueIncoming(small.data(), 10), 1);
    pipe.ClearIncoming();
    ASSERT_EQ(pipe.QueueIncoming(big.data(), 5000), 1);
    EXPECT_EQ(pipe.allocations, 2);
    int got = 0;
    const unsigned char* bytes = pipe.GetIncoming(0, &got, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + got), big);
    pipe.ClearIncoming();

    // 40 messages of 64 KiB are more than the pool keeps: the next 40 need some new buffers.
    const auto huge = Message(CNetPipe::MAX_MESSAGE, 3);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(pipe.QueueIncoming(huge.data(), CNetPipe::MAX_MESSAGE), 1);
    pipe.ClearIncoming();
    const int before = pipe.allocations;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(pipe.QueueIncoming(huge.data(), CNetPipe::MAX_MESSAGE), 1);
    EXPECT_GT(pipe.allocations, before);
    EXPECT_LT(pipe.allocations, before + 40);
}

// The messages of a datagram point into its one copy: they stay in place while later
// datagrams arrive, also one larger than any single message, and a steady flow of such
// datagrams allocates nothing after the first.
TEST(NetPipePool, ReceivedMessagesStayInPlaceAcrossDatagrams) {
    auto datagram = [](const std::vector<std::vector<unsigned char>>& messages) {
        std::vector<unsigned char> out;
        for (const auto& m : messages) {
            out.push_back(static_cast<unsigned char>(m.size() & 0xFF));
            out.push_back(static_cast<unsigned char>(m.size() >> 8));
            out.insert(out.end(), m.begin(), m.end());
        }
        return out;
    };
    const std::vector<std::vector<unsigned char>> first = {Message(5, 1), Message(70, 2)};
    const std::vector<std::vector<unsigned char>> second = {Message(30000, 3), Message(30000, 4), Message(30000, 5)};
    const auto a = datagram(first), b = datagram(second);
    ASSERT_GT(b.size(), 65536u);
    CCountingPipe pipe;
    int afterFirstRound = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(pipe.PutIncomingData(a.data(), static_cast<int>(a.size())), 1);
        int length = 0;
        const unsigned char* early = pipe.GetIncoming(1, &length, nullptr);
        ASSERT_EQ(pipe.PutIncomingData(b.data(), static_cast<int>(b.size())), 1);
        ASSERT_EQ(pipe.GetIncomingCount(), 5);
        EXPECT_EQ(pipe.GetIncoming(1, &length, nullptr), early);
        EXPECT_EQ(std::vector<unsigned char>(early, early + length), first[1]);
        for (int i = 0; i < 3; ++i) {
            const unsigned char* bytes = pipe.GetIncoming(2 + i, &length, nullptr);
            ASSERT_EQ(std::vector<unsigned char>(bytes, bytes + length), second[static_cast<size_t>(i)]) << i;
        }
        pipe.ClearIncoming();
        if (round == 0) afterFirstRound = pipe.allocations;
    }
    EXPECT_EQ(afterFirstRound, 2);
    EXPECT_EQ(pipe.allocations, afterFirstRound);
}
