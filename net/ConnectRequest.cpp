/*
 * Fills, encodes and decodes the connect block; Write and Read must keep the same field order and
 * sizes.
 */
#include "net/ConnectRequest.h"
#include <cstring>
#include "engine/ByteStream.h"

void CConnectRequest::Set(const char* playerName, const char* pass) {
    major = 3;
    minor = 0;
    // Zeroing first supplies the terminator that strncpy omits when the name fills all 30 places.
    std::memset(name, 0, sizeof name);
    std::memset(password, 0, sizeof password);
    if (playerName) std::strncpy(name, playerName, sizeof name - 1);
    if (pass && std::strlen(pass) < sizeof password) std::strcpy(password, pass);
}

void CConnectRequest::Write(unsigned char out[SIZE]) const {
    CByteWriter(out, SIZE).U8(major).U8(minor).Text(name, sizeof name).Text(password, sizeof password);
}

int CConnectRequest::Read(const unsigned char* data, int length) {
    // A block of the wrong length leaves every field as it was.
    if (!data || length != SIZE) return 0;
    CByteReader in(data, SIZE);
    major = in.U8();
    minor = in.U8();
    in.Text(name, sizeof name).Text(password, sizeof password);
    return 1;
}
