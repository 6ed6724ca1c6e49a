#pragma once
#include <cstddef>
#include <cstring>
#include <vector>
#include "engine/NetPipeBase.h"
#include "net/PipeMessage.h"

// One message channel of a connection: the game queues encoded messages to send and reads
// the received ones; the transport takes and hands over datagrams. A datagram is a run of
// records { u16 little-endian length L; L bytes }, one per message, with no count or end mark.
// Main thread only; the transport calls in only from its own Receive and Send.
class CNetPipe : public CNetPipeBase {
public:
    static constexpr int MAX_MESSAGE = 65535;   // what a record's length can describe

    explicit CNetPipe(int secure);
    ~CNetPipe() override;
    CNetPipe(const CNetPipe&) = delete;
    CNetPipe& operator=(const CNetPipe&) = delete;

    int Reset() override;   // frees both queues; 1

    // Queue a copy of one message. 0 (nothing queued) when the copy cannot be made or the
    // length is outside 0..MAX_MESSAGE, so that a sender never loses a message silently.
    int QueueOutgoing(const void* bytes, int length) {
        // Inline while the message fits the framed buffer as it is; the rest (growth, bad
        // lengths, empty messages) goes the long way.
        if (length > 0 && length <= MAX_MESSAGE && bytes && outSize + 2 + length <= outRoom) {
            unsigned char* at = outData + outSize;
            at[0] = static_cast<unsigned char>(length & 0xFF);
            at[1] = static_cast<unsigned char>(length >> 8);
            std::memcpy(at + 2, bytes, static_cast<std::size_t>(length));
            outSize += 2 + length;
            ++outCount;
            return 1;
        }
        return QueueMessage(1, bytes, length);
    }
    int QueueIncoming(const void* bytes, int length);
    int QueueMessage(int direction, const void* bytes, int length);   // 1 outgoing, 0 incoming

    int GetIncomingCount() const { return static_cast<int>(incoming.size()); }
    int GetOutgoingCount() const { return outCount; }
    // The bytes of incoming message index (still the pipe's), its length and its unread flag
    // as it was (the flag is cleared). Null with length 0 outside the queue.
    const unsigned char* GetIncoming(int index, int* length, int* unread);
    void ClearIncoming();
    void ClearOutgoing();
    void Clear();

    // All queued messages or none: 1 with the datagram in buffer when they fit into room.
    // When they do not fit, nothing changes and *length reports the room they need; an
    // empty queue answers 0 with *length 0.
    int GetOutgoingData(int room, void* buffer, int* length) override;
    // Queues every record of the datagram; 0 at the first malformed record (the records
    // before it stay queued), at an empty datagram, or when a copy cannot be made.
    int PutIncomingData(const void* buffer, int length) override;
    void OnEngineCall() override {}
    int IsSecure() override { return secure; }

protected:
    // Where new buffers come from; tests replace it to see a failed allocation.
    virtual void* Allocate(int size);

private:
    // Buffers come in sizes of 64 << class bytes; freed ones wait in the pool for the next
    // buffer of their class, so a steady flow of messages allocates nothing. A received
    // datagram is copied once into one buffer and its messages point into it; a message
    // queued on its own gets a buffer of its own.
    static constexpr int BUFFER_CLASSES = 13;           // 64 bytes .. 256 KiB
    static constexpr long long POOL_BYTES = 1 << 20;    // most a pipe keeps unused
    static int BufferClass(int length);
    unsigned char* TakeBuffer(int length);
    void GiveBuffer(unsigned char* bytes, int length);
    struct CBlock {
        unsigned char* bytes;
        int size;   // as asked of TakeBuffer
    };

    // Outgoing messages wait already framed, one record after another, so that a send is one
    // copy; the buffer grows to the largest frame and is kept unless it outgrew the pool's bound.
    unsigned char* outData = nullptr;
    int outSize = 0;
    int outRoom = 0;
    int outCount = 0;

    std::vector<CPipeMessage> incoming;   // bytes inside a buffer of blocks
    std::vector<CBlock> blocks;
    std::vector<unsigned char*> pool[BUFFER_CLASSES];
    long long pooledBytes = 0;
    int secure;
};
