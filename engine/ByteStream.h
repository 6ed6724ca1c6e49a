#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Packed little-endian fields, one after the other, for every binary format of the game
// (wire messages, records, player and settings files, sound files). No alignment or host
// byte order is assumed. The first failure sticks: every later call does nothing, readers
// answer 0 for values, and Result() is -1.

// Writes into a caller's buffer of fixed room, or appends to a vector without limit.
class CByteWriter {
public:
    CByteWriter(unsigned char* buffer, std::size_t room);   // a null buffer has failed already
    explicit CByteWriter(std::vector<unsigned char>& out);  // appends to out

    CByteWriter& U8(unsigned int value);                    // low 8 bits
    CByteWriter& U16(unsigned int value);                   // low 16 bits
    CByteWriter& U32(std::uint32_t value);
    CByteWriter& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    CByteWriter& F32(float value);                          // the float's bits
    CByteWriter& F32s(const float* values, std::size_t count);
    CByteWriter& Bytes(const void* data, std::size_t n);
    CByteWriter& Zeros(std::size_t n);
    // A text field of exactly size bytes: the text up to its NUL (cut to size - 1 bytes),
    // then zeros, so nothing of an older, longer text in the same buffer goes out.
    CByteWriter& Text(const char* text, std::size_t size);
    // u8 n + n bytes, no NUL; fails above 255 characters.
    CByteWriter& String8(const char* text);
    // Room for n bytes that the caller fills at once; null (and failed) when short.
    unsigned char* Reserve(std::size_t n);

    void Fail() { failed = true; }
    bool Failed() const { return failed; }
    std::size_t Size() const { return used; }               // bytes written so far
    int Result() const { return failed ? -1 : static_cast<int>(used); }

private:
    unsigned char* buffer = nullptr;
    std::vector<unsigned char>* vector = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
    bool failed = false;
};

// Reads from bytes in memory and never past their end: a field that does not fit fails
// the reader and is not read.
class CByteReader {
public:
    CByteReader(const void* data, std::size_t size);        // null data with a size has failed

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();

    // Chained forms: the value into *out when out is not null, nothing on failure.
    CByteReader& U8(int* out);
    CByteReader& U16(int* out);
    CByteReader& I32(int* out);
    CByteReader& F32(float* out);
    CByteReader& F32s(float* out, std::size_t count);
    CByteReader& Bytes(void* out, std::size_t n);
    // A text field of exactly size bytes into out (size bytes); always ends in a NUL.
    CByteReader& Text(char* out, std::size_t size);
    // u8 n + n bytes into out (at least 256 bytes), NUL-terminated.
    CByteReader& String8(char* out);
    CByteReader& Skip(std::size_t n);

    // The next n bytes, consumed; null (and failed) when fewer remain.
    const unsigned char* Take(std::size_t n);
    // A reader of the next n bytes, which are consumed here; a failed one when fewer remain.
    CByteReader Sub(std::size_t n);

    void Fail() { failed = true; }
    bool Failed() const { return failed; }
    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return failed ? 0 : size - position; }
    bool AtEnd() const { return !failed && position == size; }
    const unsigned char* Data() const { return data; }
    int Result() const { return failed ? -1 : static_cast<int>(position); }   // bytes consumed

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
    bool failed = false;
};
