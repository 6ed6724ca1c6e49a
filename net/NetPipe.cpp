#include "net/NetPipe.h"
#include <bit>
#include <cstring>
#include "engine/Memory.h"
#include "engine/ByteStream.h"

CNetPipe::CNetPipe(int secure) : secure(secure) {}

CNetPipe::~CNetPipe() {
    Clear();
    for (auto& buffers : pool)
        for (unsigned char* bytes : buffers) FastFree(bytes);
}

int CNetPipe::Reset() {
    Clear();
    return 1;
}

void* CNetPipe::Allocate(int size) { return FastAlloc(static_cast<std::size_t>(size)); }

int CNetPipe::BufferClass(int length) {
    if (length <= 64) return 0;
    const int c = std::bit_width(static_cast<unsigned int>(length - 1)) - 6;
    return c < BUFFER_CLASSES ? c : BUFFER_CLASSES - 1;
}

unsigned char* CNetPipe::TakeBuffer(int length) {
    const int c = BufferClass(length);
    std::vector<unsigned char*>& spare = pool[c];
    if (spare.empty()) return static_cast<unsigned char*>(Allocate(64 << c));
    unsigned char* bytes = spare.back();
    spare.pop_back();
    pooledBytes -= 64 << c;
    return bytes;
}

void CNetPipe::GiveBuffer(unsigned char* bytes, int length) {
    if (!bytes) return;
    const int c = BufferClass(length);
    if (pooledBytes + (64 << c) > POOL_BYTES) {
        FastFree(bytes);
        return;
    }
    pool[c].push_back(bytes);
    pooledBytes += 64 << c;
}

int CNetPipe::QueueOutgoing(const void* bytes, int length) { return QueueMessage(1, bytes, length); }

int CNetPipe::QueueIncoming(const void* bytes, int length) { return QueueMessage(0, bytes, length); }

int CNetPipe::QueueMessage(int direction, const void* bytes, int length) {
    if (length < 0 || length > MAX_MESSAGE || (length > 0 && !bytes)) return 0;
    unsigned char* copy = TakeBuffer(length);
    if (!copy) return 0;
    if (length > 0) std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    CPipeMessage message;
    message.bytes = copy;
    message.length = length;
    message.unread = 1;
    (direction ? outgoing : incoming).push_back(message);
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

void CNetPipe::FreeQueue(std::vector<CPipeMessage>& queue) {
    for (CPipeMessage& message : queue) GiveBuffer(message.bytes, message.length);
    queue.clear();
}

void CNetPipe::ClearIncoming() { FreeQueue(incoming); }

void CNetPipe::ClearOutgoing() { FreeQueue(outgoing); }

void CNetPipe::Clear() {
    ClearIncoming();
    ClearOutgoing();
}

int CNetPipe::GetOutgoingData(int room, void* buffer, int* length) {
    long long total = 0;
    for (const CPipeMessage& message : outgoing) total += 2 + message.length;
    if (outgoing.empty() || total > room || !buffer) {
        if (length) *length = static_cast<int>(total > 0x7FFFFFFF ? 0x7FFFFFFF : total);
        return 0;
    }
    CByteWriter out(static_cast<unsigned char*>(buffer), static_cast<std::size_t>(total));
    for (const CPipeMessage& message : outgoing)
        out.U16(static_cast<unsigned int>(message.length)).Bytes(message.bytes, static_cast<std::size_t>(message.length));
    ClearOutgoing();
    if (length) *length = static_cast<int>(total);
    return 1;
}

int CNetPipe::PutIncomingData(const void* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    CByteReader in(buffer, static_cast<std::size_t>(length));
    while (!in.AtEnd()) {
        const int n = in.U16();
        const unsigned char* message = in.Take(static_cast<std::size_t>(n));
        if (in.Failed()) return 0;
        if (n > 0 && !QueueIncoming(message, n)) return 0;
    }
    return 1;
}
