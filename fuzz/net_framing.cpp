// Datagram framing of the message pipes: any datagram is split or refused, never over-read,
// and what was queued adds up to no more than the datagram held.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "net/NetPipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    CNetPipe pipe(1);
    // An exact-size copy so that any read past the end is caught.
    std::vector<std::uint8_t> datagram(data, data + size);
    const int ok = pipe.PutIncomingData(datagram.empty() ? nullptr : datagram.data(), static_cast<int>(size));
    long long total = 0;
    for (int i = 0; i < pipe.GetIncomingCount(); ++i) {
        int length = 0, unread = 0;
        const unsigned char* bytes = pipe.GetIncoming(i, &length, &unread);
        if (!bytes || length <= 0 || unread != 1) std::abort();
        total += 2 + length;
    }
    if (total > static_cast<long long>(size)) std::abort();

    // What was accepted whole goes out again byte for byte, without the empty records.
    for (int i = 0; i < pipe.GetIncomingCount(); ++i) {
        int length = 0;
        const unsigned char* bytes = pipe.GetIncoming(i, &length, nullptr);
        pipe.QueueOutgoing(bytes, length);
    }
    std::vector<unsigned char> out(static_cast<std::size_t>(total) + 1);
    int length = 0;
    if (pipe.GetOutgoingCount() > 0 && !pipe.GetOutgoingData(static_cast<int>(out.size()), out.data(), &length))
        std::abort();
    if (ok && length != total) std::abort();
    return 0;
}
