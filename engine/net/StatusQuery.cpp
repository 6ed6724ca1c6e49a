#include "engine/net/StatusQuery.h"
#include <cstring>
#include "engine/net/LittleEndian.h"

namespace {
constexpr unsigned char QUERY_MAGIC[4] = {'K', 'M', 'S', 'Q'};
constexpr unsigned char ANSWER_MAGIC[4] = {'K', 'M', 'S', 'A'};
constexpr unsigned char VERSION = 1;

void CopyText(char* out, const unsigned char* in, int size) {
    std::memcpy(out, in, static_cast<std::size_t>(size));
    out[size - 1] = 0;
}
}

int CStatusQuery::HasQueryMagic(const unsigned char* data, int length) {
    return data && length >= 4 && std::memcmp(data, QUERY_MAGIC, 4) == 0 ? 1 : 0;
}

void CStatusQuery::WriteQuery(unsigned int nonce, const char* key, unsigned char out[QUERY_SIZE]) {
    std::memset(out, 0, QUERY_SIZE);
    std::memcpy(out, QUERY_MAGIC, 4);
    out[4] = VERSION;
    PutU32(out + 8, nonce);
    if (key) std::strncpy(reinterpret_cast<char*>(out + HEADER_SIZE), key, KEY_SIZE - 1);
}

int CStatusQuery::ReadQuery(const unsigned char* data, int length, unsigned int* nonce, char key[KEY_SIZE]) {
    if (!HasQueryMagic(data, length) || length != QUERY_SIZE || data[4] != VERSION) return 0;
    if (nonce) *nonce = GetU32(data + 8);
    if (key) CopyText(key, data + HEADER_SIZE, KEY_SIZE);
    return 1;
}

int CStatusQuery::WriteAnswer(unsigned int nonce, const char* name, const void* status, int statusLength,
                              unsigned char* out, int room) {
    if (!out || statusLength < 0 || statusLength > MAX_STATUS || (statusLength > 0 && !status)) return -1;
    const int total = HEADER_SIZE + NAME_SIZE + statusLength;
    if (room < total) return -1;
    std::memset(out, 0, static_cast<std::size_t>(HEADER_SIZE + NAME_SIZE));
    std::memcpy(out, ANSWER_MAGIC, 4);
    out[4] = VERSION;
    PutU16(out + 6, static_cast<std::uint32_t>(statusLength));
    PutU32(out + 8, nonce);
    if (name) std::strncpy(reinterpret_cast<char*>(out + HEADER_SIZE), name, NAME_SIZE - 1);
    if (statusLength > 0) std::memcpy(out + HEADER_SIZE + NAME_SIZE, status, static_cast<std::size_t>(statusLength));
    return total;
}

int CStatusQuery::ReadAnswer(const unsigned char* data, int length, unsigned int* nonce, char name[NAME_SIZE],
                             const unsigned char** status, int* statusLength) {
    if (!data || length < HEADER_SIZE + NAME_SIZE || std::memcmp(data, ANSWER_MAGIC, 4) != 0 || data[4] != VERSION)
        return 0;
    const int n = static_cast<int>(GetU16(data + 6));
    if (n > MAX_STATUS || length != HEADER_SIZE + NAME_SIZE + n) return 0;
    if (nonce) *nonce = GetU32(data + 8);
    if (name) CopyText(name, data + HEADER_SIZE, NAME_SIZE);
    if (status) *status = data + HEADER_SIZE + NAME_SIZE;
    if (statusLength) *statusLength = n;
    return 1;
}
