/*
 * Checks the binary writer and reader against each other: values go through chained CByteWriter
 * calls into a growing vector or a fixed buffer, and CByteReader takes them back in the same
 * order. Both keep a position and a failed state, and Result gives the byte count so far or -1
 * after a failure. The tests pin down the byte layout, the lasting effect of a failure and the
 * handling of null and zero-length input.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/ByteStream.h"

TEST(ByteStream, FieldsAreLittleEndianAndComeBackTheSame) {
    std::vector<unsigned char> bytes;
    const float v[3] = {1.5f, -2.0f, 1e-30f};
    CByteWriter out(bytes);
    // Values too wide for their field lose the high bits: 0x1AB is stored as 0xAB and 0x12345 as
    // 0x2345.
    out.U8(0x1AB).U16(0x12345).U32(0xDEADBEEF).I32(-1).F32(-0.0f).F32s(v, 3).String8("elk").Text("ab", 5);
    // String8 takes 4 bytes for "elk", a length byte and three characters, while Text fills its
    // whole width of 5.
    ASSERT_EQ(out.Result(), 1 + 2 + 4 + 4 + 4 + 12 + 4 + 5);
    const std::vector<unsigned char> head = {0xAB, 0x45, 0x23, 0xEF, 0xBE, 0xAD, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 11), head);

    CByteReader in(bytes.data(), bytes.size());
    EXPECT_EQ(in.U8(), 0xAB);
    EXPECT_EQ(in.U16(), 0x2345);
    EXPECT_EQ(in.U32(), 0xDEADBEEFu);
    EXPECT_EQ(in.I32(), -1);
    const float zero = in.F32();
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_TRUE(zero == 0.0f && std::signbit(zero));
    float back[3];
    // A one-byte length allows 255 characters, so 256 leaves room for the terminator.
    char text[256], field[5];
    in.F32s(back, 3).String8(text).Text(field, sizeof field);
    EXPECT_EQ(std::memcmp(back, v, sizeof v), 0);
    EXPECT_STREQ(text, "elk");
    EXPECT_EQ(std::memcmp(field, "ab\0\0\0", 5), 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.Result(), static_cast<int>(bytes.size()));
}

TEST(ByteStream, AShortReadFailsForGoodAndReadsNothing) {
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    // Every case asks for more than the five bytes hold. The string case skips two, reads 3 as its
    // length and finds two bytes left. The huge count times the float size exceeds size_t, so a
    // bare multiplication could wrap past a bounds check.
    struct {
        const char* name;
        int (*read)(CByteReader&);
    } cases[] = {
        {"u32 past the end", [](CByteReader& r) { r.U16(); return static_cast<int>(r.U32()); }},
        {"a string longer than what is left", [](CByteReader& r) { char s[256]; r.Skip(2).String8(s); return 0; }},
        {"bytes past the end", [](CByteReader& r) { char s[8]; r.Bytes(s, 6); return 0; }},
        {"a field past the end", [](CByteReader& r) { char s[8]; r.Text(s, 8); return 0; }},
        {"floats past the end", [](CByteReader& r) { float f[2]; r.F32s(f, 2); return 0; }},
        {"a huge float count", [](CByteReader& r) { r.F32s(nullptr, SIZE_MAX / 2); return 0; }},
        {"a sub-reader past the end", [](CByteReader& r) { return r.Sub(6).Failed() ? 0 : 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CByteReader in(bytes, sizeof bytes);
        EXPECT_EQ(c.read(in), 0);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(in.Result(), -1);
        EXPECT_EQ(in.Remaining(), 0u);
        // Sticky: even a byte that is there is no longer read.
        int later = 77;
        in.U8(&later);
        EXPECT_EQ(later, 77);
        // After a failure even a request for zero bytes gives null.
        EXPECT_EQ(in.Take(0), nullptr);
    }
    // Null with a length fails at once, while null with length zero is a valid empty input.
    CByteReader none(nullptr, 4);
    EXPECT_TRUE(none.Failed());
    CByteReader empty(nullptr, 0);
    EXPECT_FALSE(empty.Failed());
    EXPECT_TRUE(empty.AtEnd());
}

TEST(ByteStream, AWriterOfFixedRoomRefusesWhatDoesNotFitAndWritesNothingOfIt) {
    unsigned char buffer[6];
    std::memset(buffer, 0xEE, sizeof buffer);
    CByteWriter out(buffer, 5);
    out.U16(7).U32(9);   // 6 bytes for 5 of room
    EXPECT_TRUE(out.Failed());
    EXPECT_EQ(out.Result(), -1);
    // U16 filled bytes 0 and 1, so byte 2 would be the first one changed by a partial U32.
    EXPECT_EQ(buffer[2], 0xEE);
    out.U8(1);
    EXPECT_EQ(buffer[2], 0xEE);

    CByteWriter null(nullptr, 10);
    EXPECT_EQ(null.U8(1).Result(), -1);
    std::vector<unsigned char> v;
    // 256 characters are one more than the length byte can count.
    EXPECT_EQ(CByteWriter(v).String8(std::string(256, 'x').c_str()).Result(), -1);
    EXPECT_EQ(CByteWriter(v).String8(nullptr).Result(), -1);
    EXPECT_EQ(CByteWriter(v).F32s(nullptr, 1).Result(), -1);
    EXPECT_EQ(CByteWriter(v).Bytes(nullptr, 0).Zeros(0).Result(), 0);
}

TEST(ByteStream, ATextFieldIsCutAndEndsInZeros) {
    char old[8] = "secret1";
    // The tail "ret1" stays in the source after the terminator, and the field must not pick it up.
    std::memcpy(old, "ab", 3);   // "ab\0ret1"
    unsigned char field[8];
    ASSERT_EQ(CByteWriter(field, sizeof field).Text(old, sizeof field).Result(), 8);
    EXPECT_EQ(std::memcmp(field, "ab\0\0\0\0\0\0", 8), 0);
    const char full[] = "abcdefghij";
    ASSERT_EQ(CByteWriter(field, sizeof field).Text(full, sizeof field).Result(), 8);
    EXPECT_EQ(std::memcmp(field, "abcdefg\0", 8), 0);   // the last byte is always the end

    const unsigned char filled[4] = {'w', 'x', 'y', 'z'};
    char text[4];
    // The reader uses up all four bytes, but the terminator replaces 'z' in the output.
    EXPECT_EQ(CByteReader(filled, 4).Text(text, 4).Result(), 4);
    EXPECT_STREQ(text, "wxy");
}
