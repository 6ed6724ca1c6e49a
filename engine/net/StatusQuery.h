#pragma once

// The connectionless search datagrams, answered on the server's own port.
// Query, QUERY_SIZE bytes: "KMSQ", u8 version 1, 3 bytes 0, u32 nonce, char[128] search key,
// zero padding. Answer: "KMSA", u8 version 1, u8 0, u16 status length, u32 the query's nonce,
// char[128] server name, the status record. A query is never shorter than any answer, so an
// answer cannot amplify a forged query. The first two magic bytes read as an ENet peer id
// far above any host's peer count, so ENet itself would discard them.
class CStatusQuery {
public:
    static constexpr int QUERY_SIZE = 400;
    static constexpr int NAME_SIZE = 128;
    static constexpr int KEY_SIZE = 128;
    static constexpr int HEADER_SIZE = 12;
    static constexpr int MAX_STATUS = 256;
    static constexpr int MAX_ANSWER = HEADER_SIZE + NAME_SIZE + MAX_STATUS;
    static_assert(MAX_ANSWER <= QUERY_SIZE, "an answer must never outgrow its query");

    // 1 when the datagram starts with the query magic: it is ours, whatever else is wrong.
    static int HasQueryMagic(const unsigned char* data, int length);
    static void WriteQuery(unsigned int nonce, const char* key, unsigned char out[QUERY_SIZE]);
    // 1 for a well-formed query (exact size, version); the key is always NUL-terminated.
    static int ReadQuery(const unsigned char* data, int length, unsigned int* nonce, char key[KEY_SIZE]);
    // Bytes written, -1 when the status is too long or the room short.
    static int WriteAnswer(unsigned int nonce, const char* name, const void* status, int statusLength,
                           unsigned char* out, int room);
    // 1 for a well-formed answer; status points into data.
    static int ReadAnswer(const unsigned char* data, int length, unsigned int* nonce, char name[NAME_SIZE],
                          const unsigned char** status, int* statusLength);
};
