#include "engine/net/ControlPacket.h"
#include <cstring>

void CControlPacket::Write(unsigned char type, const void* payload, int length, std::vector<unsigned char>& out) {
    out.assign(1 + static_cast<std::size_t>(length > 0 ? length : 0), 0);
    out[0] = type;
    if (length > 0 && payload) std::memcpy(out.data() + 1, payload, static_cast<std::size_t>(length));
}

int CControlPacket::Read(const unsigned char* data, int length, int maxPayload, unsigned char* type,
                         const unsigned char** payload, int* payloadLength) {
    if (!data || length < 1 || length - 1 > maxPayload) return 0;
    if (data[0] != CONNECT_REQUEST && data[0] != SERVER_STATUS) return 0;
    if (type) *type = data[0];
    if (payload) *payload = data + 1;
    if (payloadLength) *payloadLength = length - 1;
    return 1;
}
