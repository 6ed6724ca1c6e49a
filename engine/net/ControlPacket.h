#pragma once
#include <vector>

// Datagrams of the transport's own channel 3, always sent reliably:
// u8 type, then the payload. Type 1 (client to server, once, first): the connect request as
// the game gave it. Type 2 (server to client): the server's status record, on connecting and
// after every change.
class CControlPacket {
public:
    enum : unsigned char { CONNECT_REQUEST = 1, SERVER_STATUS = 2 };
    static constexpr int CHANNEL = 3;

    static void Write(unsigned char type, const void* payload, int length, std::vector<unsigned char>& out);
    // 1 for a known type whose payload is at most maxPayload bytes; payload points into data.
    static int Read(const unsigned char* data, int length, int maxPayload, unsigned char* type,
                    const unsigned char** payload, int* payloadLength);
};
