#include "net/NetPipe.h"
#include <cstring>
#include "engine/Memory.h"
#include "engine/net/LittleEndian.h"

CNetPipe::CNetPipe(int secure) : secure(secure) {}

CNetPipe::~CNetPipe() { Clear(); }

int CNetPipe::Reset() {
    Clear();
    return 1;
}

void* CNetPipe::Allocate(int size) { return FastAlloc(static_cast<std::size_t>(size)); }

int CNetPipe::QueueOutgoing(const void* bytes, int length) { return QueueMessage(1, bytes, length); }

int CNetPipe::QueueIncoming(const void* bytes, int length) { return QueueMessage(0, bytes, length); }

int CNetPipe::QueueMessage(int direction, const void* bytes, int length) {
    if (length < 0 || length > MAX_MESSAGE || (length > 0 && !bytes)) return 0;
    auto* copy = static_cast<unsigned char*>(Allocate(length));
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
    for (CPipeMessage& message : queue) FastFree(message.bytes);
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
    auto* out = static_cast<unsigned char*>(buffer);
    for (const CPipeMessage& message : outgoing) {
        PutU16(out, static_cast<std::uint32_t>(message.length));
        if (message.length > 0) std::memcpy(out + 2, message.bytes, static_cast<std::size_t>(message.length));
        out += 2 + message.length;
    }
    ClearOutgoing();
    if (length) *length = static_cast<int>(total);
    return 1;
}

int CNetPipe::PutIncomingData(const void* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    int at = 0;
    while (at < length) {
        if (length - at < 2) return 0;
        const int n = static_cast<int>(GetU16(in + at));
        at += 2;
        if (n > length - at) return 0;
        if (n == 0) continue;
        if (!QueueIncoming(in + at, n)) return 0;
        at += n;
    }
    return 1;
}
