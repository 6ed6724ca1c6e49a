/*
 * Stores the messages of one channel in both directions and moves them to and from datagrams.
 * Outgoing messages are appended, each behind its length, to one growing buffer that
 * GetOutgoingData copies out whole and then empties. An incoming datagram is copied once and cut
 * into messages that point into that copy; blocks remembers the copy until ClearIncoming hands it
 * back to the pool of spare buffers. A pointer from GetIncoming therefore holds only until the
 * incoming queue is cleared.
 */
#include "net/NetPipe.h"
#include <bit>
#include <cstring>
#include "engine/Memory.h"

CNetPipe::CNetPipe(int secure) : secure(secure) {}

CNetPipe::~CNetPipe() {
    // Clear moves the incoming buffers into the pool, so it must run before the loop below frees
    // the pool.
    Clear();
    if (outData) FastFree(outData);
    for (auto& buffers : pool)
        for (unsigned char* bytes : buffers) FastFree(bytes);
}

int CNetPipe::Reset() {
    Clear();
    return 1;
}

void* CNetPipe::Allocate(int size) { return FastAlloc(static_cast<std::size_t>(size)); }

// Lengths above the largest class (a whole datagram can be) get a buffer of their own size
// that is never pooled.
int CNetPipe::BufferClass(int length) {
    if (length <= 64) return 0;
    // Rounds up to a power of two: length 65 gives bit_width(64) = 7 and class 1 (128 bytes), as
    // does 128; length 129 gives class 2 (256 bytes).
    const int c = std::bit_width(static_cast<unsigned int>(length - 1)) - 6;
    return c < BUFFER_CLASSES ? c : -1;
}

unsigned char* CNetPipe::TakeBuffer(int length) {
    const int c = BufferClass(length);
    if (c < 0) return static_cast<unsigned char*>(Allocate(length));
    std::vector<unsigned char*>& spare = pool[c];
    if (spare.empty()) return static_cast<unsigned char*>(Allocate(64 << c));
    unsigned char* bytes = spare.back();
    spare.pop_back();
    pooledBytes -= 64 << c;
    return bytes;
}

void CNetPipe::GiveBuffer(unsigned char* bytes, int length) {
    if (!bytes) return;
    // The length must be the one TakeBuffer got, as it alone tells which class the buffer belongs
    // to.
    const int c = BufferClass(length);
    if (c < 0 || pooledBytes + (64 << c) > POOL_BYTES) {
        FastFree(bytes);
        return;
    }
    pool[c].push_back(bytes);
    pooledBytes += 64 << c;
}

int CNetPipe::QueueIncoming(const void* bytes, int length) { return QueueMessage(0, bytes, length); }

int CNetPipe::QueueMessage(int direction, const void* bytes, int length) {
    if (length < 0 || length > MAX_MESSAGE || (length > 0 && !bytes)) return 0;
    if (direction) {
        // Summed in 64 bits so that the bound is tested before an int could overflow.
        const long long need = static_cast<long long>(outSize) + 2 + length;
        if (need > 0x3FFFFFFF) return 0;
        if (need > outRoom) {
            long long room = outRoom > 0 ? 2LL * outRoom : 1024;
            while (room < need) room *= 2;
            if (room > 0x3FFFFFFF) room = need;
            auto* grown = static_cast<unsigned char*>(Allocate(static_cast<int>(room)));
            // The old buffer is still in place here, so a failed growth loses no queued message.
            if (!grown) return 0;
            if (outSize > 0) std::memcpy(grown, outData, static_cast<std::size_t>(outSize));
            if (outData) FastFree(outData);
            outData = grown;
            outRoom = static_cast<int>(room);
        }
        unsigned char* at = outData + outSize;
        at[0] = static_cast<unsigned char>(length & 0xFF);
        at[1] = static_cast<unsigned char>(length >> 8);
        if (length > 0) std::memcpy(at + 2, bytes, static_cast<std::size_t>(length));
        outSize += 2 + length;
        ++outCount;
        return 1;
    }
    // A message of length 0 still takes a buffer and is queued, whereas PutIncomingData skips
    // empty records.
    unsigned char* copy = TakeBuffer(length);
    if (!copy) return 0;
    if (length > 0) std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    blocks.push_back(CBlock{copy, length});
    incoming.push_back(CPipeMessage{copy, length, 1});
    return 1;
}

const unsigned char* CNetPipe::GetIncoming(int index, int* length, int* unread) {
    if (index < 0 || index >= GetIncomingCount()) {
        if (length) *length = 0;
        if (unread) *unread = 0;
        return nullptr;
    }
    CPipeMessage& message = incoming[static_cast<std::size_t>(index)];
    if (length) *length = message.length;
    if (unread) *unread = message.unread;
    message.unread = 0;
    return message.bytes;
}

void CNetPipe::ClearIncoming() {
    incoming.clear();
    for (const CBlock& block : blocks) GiveBuffer(block.bytes, block.size);
    blocks.clear();
}

void CNetPipe::ClearOutgoing() {
    outSize = 0;
    outCount = 0;
    // One burst does not keep a large buffer for the life of the connection.
    if (outRoom > POOL_BYTES) {
        FastFree(outData);
        outData = nullptr;
        outRoom = 0;
    }
}

void CNetPipe::Clear() {
    ClearIncoming();
    ClearOutgoing();
}

int CNetPipe::GetOutgoingData(int room, void* buffer, int* length) {
    if (outCount == 0 || outSize > room || !buffer) {
        if (length) *length = outSize;
        return 0;
    }
    std::memcpy(buffer, outData, static_cast<std::size_t>(outSize));
    if (length) *length = outSize;
    ClearOutgoing();
    return 1;
}

int CNetPipe::PutIncomingData(const void* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    unsigned char* copy = TakeBuffer(length);
    if (!copy) return 0;
    std::memcpy(copy, buffer, static_cast<std::size_t>(length));
    const std::size_t before = incoming.size();
    const unsigned char* at = copy;
    const unsigned char* const end = copy + length;
    int ok = 1;
    while (at < end) {
        if (end - at < 2) {
            ok = 0;
            break;
        }
        // Low byte first: bytes 05 01 give 5 + 256 = 261.
        const int n = at[0] | (at[1] << 8);
        at += 2;
        if (end - at < n) {
            ok = 0;
            break;
        }
        if (n > 0) incoming.push_back(CPipeMessage{const_cast<unsigned char*>(at), n, 1});
        at += n;
    }
    // The copy is kept only if a message points into it; a datagram of nothing but empty records
    // returns it at once and still answers 1.
    if (incoming.size() > before)
        blocks.push_back(CBlock{copy, length});
    else
        GiveBuffer(copy, length);
    return ok;
}
