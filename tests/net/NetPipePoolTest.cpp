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

// Frames of the same traffic allocate only in the first; the messages stay whole.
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
    EXPECT_EQ(firstFrame, 32 + 28);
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
