/*
 * Writes and reads integers and floats byte by byte, lowest byte first; floats travel as their
 * 32-bit pattern through PutU32 and GetU32.
 */
#pragma once
#include <cstdint>
#include <cstring>

// Byte-wise little-endian access for wire records; no alignment or host order assumed.
inline void PutU16(unsigned char* p, std::uint32_t v) {
    // 0x1234 is stored as 34 12; bits above the low 16 are lost.
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void PutF32(unsigned char* p, float v) {
    std::uint32_t bits;
    // Copying the bits avoids the undefined behaviour of a pointer cast.
    std::memcpy(&bits, &v, 4);
    PutU32(p, bits);
}
inline std::uint32_t GetU16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}
inline std::uint32_t GetU32(const unsigned char* p) {
    // Widened before shifting, since a high byte of 0x80 or more would overflow int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline float GetF32(const unsigned char* p) {
    const std::uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
