#pragma once

// The 44-byte block a client hands to the transport when it connects; the server's
// admission receives it unchanged. Written and read field by field.
struct CConnectRequest {
    static constexpr int SIZE = 44;

    unsigned char major = 3;
    unsigned char minor = 0;
    char name[31] = {};       // at most 30 characters, NUL-terminated
    char password[11] = {};   // at most 10 characters, NUL-terminated; empty for none

    // Name cut to 30 characters; a password of 11 or more characters is sent as none.
    void Set(const char* playerName, const char* pass);
    void Write(unsigned char out[SIZE]) const;
    // 1 when length is SIZE; the text fields always end in a NUL afterwards.
    int Read(const unsigned char* data, int length);
};
