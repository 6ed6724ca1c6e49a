/*
 * Writes and checks the query and answer datagrams of the server search. The searching side pairs
 * WriteQuery with ReadAnswer, the answering side ReadQuery with WriteAnswer, and the nonce travels
 * through both so that a reply can be matched to its query.
 */
#include "engine/net/StatusQuery.h"
#include <cstring>
#include "engine/ByteStream.h"

namespace {
constexpr unsigned char QUERY_MAGIC[4] = {'K', 'M', 'S', 'Q'};
// Differs from the query magic in its last byte, so a query that comes back to its sender is not
// taken for an answer.
constexpr unsigned char ANSWER_MAGIC[4] = {'K', 'M', 'S', 'A'};
constexpr unsigned char VERSION = 1;
}

int CStatusQuery::HasQueryMagic(const unsigned char* data, int length) {
    return data && length >= 4 && std::memcmp(data, QUERY_MAGIC, 4) == 0 ? 1 : 0;
}

void CStatusQuery::WriteQuery(unsigned int nonce, const char* key, unsigned char out[QUERY_SIZE]) {
    CByteWriter(out, QUERY_SIZE)
        .Bytes(QUERY_MAGIC, 4).U8(VERSION).Zeros(3).U32(nonce).Text(key, KEY_SIZE)
        .Zeros(QUERY_SIZE - HEADER_SIZE - KEY_SIZE);
}

int CStatusQuery::ReadQuery(const unsigned char* data, int length, unsigned int* nonce, char key[KEY_SIZE]) {
    // The order matters: the length is known to be QUERY_SIZE before data[4] is read.
    if (!HasQueryMagic(data, length) || length != QUERY_SIZE || data[4] != VERSION) return 0;
    CByteReader in(data, QUERY_SIZE);
    in.Skip(8);
    const unsigned int n = in.U32();
    if (nonce) *nonce = n;
    if (key) in.Text(key, KEY_SIZE);
    return 1;
}

// A 20-byte status gives 12 + 128 + 20 = 160 bytes. A length of zero is allowed, even with a null
// status.
int CStatusQuery::WriteAnswer(unsigned int nonce, const char* name, const void* status, int statusLength,
                              unsigned char* out, int room) {
    if (!out || room < 0 || statusLength < 0 || statusLength > MAX_STATUS || (statusLength > 0 && !status)) return -1;
    return CByteWriter(out, static_cast<std::size_t>(room))
        .Bytes(ANSWER_MAGIC, 4).U8(VERSION).Zeros(1).U16(static_cast<unsigned int>(statusLength)).U32(nonce)
        .Text(name, NAME_SIZE).Bytes(status, static_cast<std::size_t>(statusLength)).Result();
}

int CStatusQuery::ReadAnswer(const unsigned char* data, int length, unsigned int* nonce, char name[NAME_SIZE],
                             const unsigned char** status, int* statusLength) {
    if (!data || length < 0) return 0;
    CByteReader in(data, static_cast<std::size_t>(length));
    const unsigned char* magic = in.Take(4);
    const unsigned int version = in.U8();
    in.Skip(1);
    const int n = in.U16();
    const unsigned int answerNonce = in.U32();
    const unsigned char* answerName = in.Take(NAME_SIZE);
    // One check covers all the reads above, and it must come before magic is compared.
    if (in.Failed() || std::memcmp(magic, ANSWER_MAGIC, 4) != 0 || version != VERSION) return 0;
    // The stated length must match what is left exactly, so both cut and padded answers are
    // refused. Outputs are written only after this.
    if (n > MAX_STATUS || in.Remaining() != static_cast<std::size_t>(n)) return 0;
    if (nonce) *nonce = answerNonce;
    if (name) CByteReader(answerName, NAME_SIZE).Text(name, NAME_SIZE);
    if (status) *status = in.Take(static_cast<std::size_t>(n));
    if (statusLength) *statusLength = n;
    return 1;
}
