#include "net/ConnectRequest.h"
#include <cstring>

void CConnectRequest::Set(const char* playerName, const char* pass) {
    major = 3;
    minor = 0;
    std::memset(name, 0, sizeof name);
    std::memset(password, 0, sizeof password);
    if (playerName) std::strncpy(name, playerName, sizeof name - 1);
    if (pass && std::strlen(pass) < sizeof password) std::strcpy(password, pass);
}

void CConnectRequest::Write(unsigned char out[SIZE]) const {
    out[0] = major;
    out[1] = minor;
    std::memcpy(out + 2, name, sizeof name);
    std::memcpy(out + 33, password, sizeof password);
}

int CConnectRequest::Read(const unsigned char* data, int length) {
    if (!data || length != SIZE) return 0;
    major = data[0];
    minor = data[1];
    std::memcpy(name, data + 2, sizeof name);
    std::memcpy(password, data + 33, sizeof password);
    name[sizeof name - 1] = 0;
    password[sizeof password - 1] = 0;
    return 1;
}
