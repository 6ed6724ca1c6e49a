/*
 * Packs and unpacks control datagrams of one type byte followed by the payload. Read checks type
 * and size but not the payload's content.
 */
#include "engine/net/ControlPacket.h"
#include "engine/ByteStream.h"

void CControlPacket::Write(unsigned char type, const void* payload, int length, std::vector<unsigned char>& out) {
    out.clear();
    // A negative length counts as 0; a null payload is sent as that many zero bytes.
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    CByteWriter packet(out);
    packet.U8(type);
    if (payload) packet.Bytes(payload, n);
    else packet.Zeros(n);
}

int CControlPacket::Read(const unsigned char* data, int length, int maxPayload, unsigned char* type,
                         const unsigned char** payload, int* payloadLength) {
    // The type byte is not counted against maxPayload: a limit of 8 admits 9 bytes in total.
    if (!data || length < 1 || length - 1 > maxPayload) return 0;
    CByteReader packet(data, static_cast<std::size_t>(length));
    const unsigned char kind = packet.U8();
    if (kind != CONNECT_REQUEST && kind != SERVER_STATUS) return 0;
    const int n = static_cast<int>(packet.Remaining());
    if (type) *type = kind;
    if (payload) *payload = packet.Take(packet.Remaining());
    if (payloadLength) *payloadLength = n;
    return 1;
}
