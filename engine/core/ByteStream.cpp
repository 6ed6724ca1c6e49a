/*
 * Writes and reads binary data as little-endian fields, whatever the byte order of the machine.
 * Writes go through Reserve and reads through Take, which check the space and move the position.
 * The first failure is remembered and turns later calls into no-ops, so a chain of calls can be
 * checked once at its end.
 */
#include "engine/ByteStream.h"
#include <cstring>

// ---- CByteWriter ---------------------------------------------------------------------------

CByteWriter::CByteWriter(unsigned char* buffer, std::size_t room) : buffer(buffer), room(room), failed(!buffer) {}

CByteWriter::CByteWriter(std::vector<unsigned char>& out) : vector(&out) {}

// Returns room for n bytes, or null with nothing counted as used. In vector mode a later call may
// move the storage, so the pointer is good only until then.
unsigned char* CByteWriter::Reserve(std::size_t n) {
    if (failed) return nullptr;
    if (vector) {
        const std::size_t at = vector->size();
        vector->resize(at + n);
        used += n;
        return vector->data() + at;
    }
    // Subtracting cannot wrap, as used never exceeds room, while used + n could. With room 10 and
    // used 8, a request for 4 fails.
    if (room - used < n) {
        failed = true;
        return nullptr;
    }
    unsigned char* at = buffer + used;
    used += n;
    return at;
}

// Only the low 8 bits are kept: 300 is stored as 44.
CByteWriter& CByteWriter::U8(unsigned int value) {
    if (unsigned char* p = Reserve(1)) p[0] = static_cast<unsigned char>(value);
    return *this;
}

// Low byte first: 0x1234 is stored as 34 12.
CByteWriter& CByteWriter::U16(unsigned int value) {
    if (unsigned char* p = Reserve(2)) {
        p[0] = static_cast<unsigned char>(value);
        p[1] = static_cast<unsigned char>(value >> 8);
    }
    return *this;
}

CByteWriter& CByteWriter::U32(std::uint32_t value) {
    if (unsigned char* p = Reserve(4))
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
    return *this;
}

CByteWriter& CByteWriter::F32(float value) {
    std::uint32_t bits;
    // Copies the bit pattern, so the value comes back exactly, without a cast that breaks aliasing
    // rules.
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

// Goes value by value, so when room runs out the floats that fitted have already been written.
CByteWriter& CByteWriter::F32s(const float* values, std::size_t count) {
    if (!values && count) failed = true;
    for (std::size_t i = 0; i < count && !failed; ++i) F32(values[i]);
    return *this;
}

CByteWriter& CByteWriter::Bytes(const void* data, std::size_t n) {
    // Set before Reserve, which then returns null, so a null source takes up no space.
    if (!data && n) failed = true;
    if (unsigned char* p = Reserve(n); p && n) std::memcpy(p, data, n);
    return *this;
}

CByteWriter& CByteWriter::Zeros(std::size_t n) {
    if (unsigned char* p = Reserve(n); p && n) std::memset(p, 0, n);
    return *this;
}

// Fills a field of exactly size bytes that ends in a zero: "abcdef" in 4 bytes becomes "abc" and a
// zero. A null text gives all zeros.
CByteWriter& CByteWriter::Text(const char* text, std::size_t size) {
    const std::size_t n = text && size ? strnlen(text, size - 1) : 0;
    if (unsigned char* p = Reserve(size); p && size) {
        if (n) std::memcpy(p, text, n);
        std::memset(p + n, 0, size - n);
    }
    return *this;
}

// One length byte, then the characters without a terminator: "abc" takes 4 bytes. A text over 255
// characters fails and is not cut.
CByteWriter& CByteWriter::String8(const char* text) {
    if (!text) {
        failed = true;
        return *this;
    }
    // Looking at 256 characters is enough to tell 255 from too long.
    const std::size_t n = strnlen(text, 256);
    if (n > 255) {
        failed = true;
        return *this;
    }
    if (unsigned char* p = Reserve(1 + n)) {
        p[0] = static_cast<unsigned char>(n);
        if (n) std::memcpy(p + 1, text, n);
    }
    return *this;
}

// ---- CByteReader ---------------------------------------------------------------------------

CByteReader::CByteReader(const void* data, std::size_t size)
    : data(static_cast<const unsigned char*>(data)), size(data ? size : 0), failed(!data && size) {}

// The pointer leads into the caller's data, which must outlive its use. A failed call leaves the
// position where it was.
const unsigned char* CByteReader::Take(std::size_t n) {
    if (failed || size - position < n) {
        failed = true;
        return nullptr;
    }
    const unsigned char* at = data + position;
    position += n;
    return at;
}

// This reader moves past all n bytes, however much of them the sub-reader uses. Reading too far in
// the sub-reader does not fail this one.
CByteReader CByteReader::Sub(std::size_t n) {
    const unsigned char* at = Take(n);
    CByteReader sub(at, failed ? 0 : n);
    if (failed) sub.Fail();
    return sub;
}

// A failed read gives 0, which looks like a stored 0; only the failed state tells them apart.
std::uint8_t CByteReader::U8() {
    const unsigned char* p = Take(1);
    return p ? p[0] : 0;
}

std::uint16_t CByteReader::U16() {
    const unsigned char* p = Take(2);
    return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t CByteReader::U32() {
    const unsigned char* p = Take(4);
    if (!p) return 0;
    // Widened before the shift, since a high top byte shifted by 24 would not fit in int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float CByteReader::F32() {
    const std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// On failure *out keeps its old value, so a default set beforehand survives; a null out skips the
// field.
CByteReader& CByteReader::U8(int* out) {
    const int v = U8();
    if (out && !failed) *out = v;
    return *this;
}

CByteReader& CByteReader::U16(int* out) {
    const int v = U16();
    if (out && !failed) *out = v;
    return *this;
}

CByteReader& CByteReader::I32(int* out) {
    const int v = I32();
    if (out && !failed) *out = v;
    return *this;
}

CByteReader& CByteReader::F32(float* out) {
    const float v = F32();
    if (out && !failed) *out = v;
    return *this;
}

CByteReader& CByteReader::F32s(float* out, std::size_t count) {
    // Beyond this 4 * count would wrap to a small number and pass the check in Take.
    if (count > SIZE_MAX / 4) {
        failed = true;
        return *this;
    }
    // Taken as one block, so out is either filled completely or left untouched.
    const unsigned char* p = Take(4 * count);
    if (failed || !out) return *this;
    CByteReader values(p, 4 * count);
    for (std::size_t i = 0; i < count; ++i) out[i] = values.F32();
    return *this;
}

CByteReader& CByteReader::Bytes(void* out, std::size_t n) {
    const unsigned char* p = Take(n);
    if (p && out && n) std::memcpy(out, p, n);
    return *this;
}

CByteReader& CByteReader::Text(char* out, std::size_t size) {
    const unsigned char* p = Take(size);
    if (p && out && size) {
        std::memcpy(out, p, size);
        // Ends the text even when the stored field has no zero; its last byte is lost then.
        out[size - 1] = 0;
    }
    return *this;
}

// out needs room for the stored length and a zero, at most 256 bytes.
CByteReader& CByteReader::String8(char* out) {
    if (failed || size - position < 1) {
        failed = true;
        return *this;
    }
    const std::size_t n = data[position];
    if (size - position - 1 < n) {   // the length byte stays unread as well
        failed = true;
        return *this;
    }
    ++position;
    const unsigned char* p = Take(n);
    if (p && out) {
        if (n) std::memcpy(out, p, n);
        out[n] = 0;
    }
    return *this;
}

CByteReader& CByteReader::Skip(std::size_t n) {
    Take(n);
    return *this;
}
