/*
 * Holds CTextReader's number conversion and its line splitting to references made here.
 * StrtodFloat and StrtolInt convert a token through the C library and then apply the format's
 * limits; the number tests hand the same token to both sides and compare the verdicts first, then
 * the values. ReadPlainDecimal is also tried directly, for what it answers and for what it leaves
 * to others. The parse tests call Parse first and then read either the kept lines and their
 * Attributes, or the error text and its line.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include "engine/Strings.h"
#include "engine/scene/TextReader.h"

namespace {
// What the conversion answered before its plain-decimal path: strtod, then the format's checks.
bool StrtodFloat(const std::string& token, float* out) {
    // The length limit comes before any conversion: the long run of zeros ending in 1 has the
    // value 1 and is refused for its size alone.
    if (token.empty() || token.size() > 64) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // When strtod reads no number, end stays at the start of the token, so "-" or "e5" fails the
    // same test as trailing text such as "1f". The limit itself is allowed: 1e30 passes,
    // 1.0000001e30 does not.
    if (!end || *end != 0 || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
    // strtod also takes hexadecimal and skips leading blanks. "0x10" gives a finite 16 and " 1"
    // gives 1, so both pass the checks above and are refused by their characters.
    for (char c : token)
        if (!(c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))) return false;
    *out = static_cast<float>(v);
    return true;
}

// The bounds lo and hi both belong to the range. On refusal *out keeps its old value, which
// WholeNumbersMatchStrtol relies on.
bool StrtolInt(const std::string& token, int lo, int hi, int* out) {
    if (token.empty() || token.size() > 12) return false;
    errno = 0;
    char* end = nullptr;
    // Base 10 keeps leading zeros decimal: "007" gives 7, and "0x10" stops at the x and is
    // refused.
    const long v = std::strtol(token.c_str(), &end, 10);
    // The range is checked on the long, before the cast. Where long has 64 bits, 2147483648 sets
    // no ERANGE and is stopped by hi.
    if (!end || *end != 0 || errno == ERANGE || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Comparing bits tells -0 from 0, which == treats as equal.
unsigned Bits(float f) {
    unsigned u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// A failed ASSERT returns from this helper alone, so the caller's loop goes on to its next token.
void ExpectSameFloat(const std::string& token) {
    float want = 12345.0f, got = 12345.0f;
    const bool wantOk = StrtodFloat(token, &want);
    const bool gotOk = CTextReader::ToFloat(token, &got);
    ASSERT_EQ(gotOk, wantOk) << "\"" << token << "\"";
    // Values are compared for accepted tokens; what ToFloat leaves in got after a refusal is not
    // tested here.
    if (wantOk) {
        EXPECT_EQ(Bits(got), Bits(want)) << "\"" << token << "\" gives " << got << ", strtod " << want;
    }
}
}  // namespace

// Every number the formats hold converts to the very bits strtod gives; every text strtod
// or the checks refuse is refused.
TEST(TextReaderNumbers, FloatsMatchStrtodBitForBit) {
    // Many entries sit on a rounding edge. 9007199254740993 is 2^53 + 1, the first whole number a
    // double cannot hold, and 16777217 is 2^24 + 1, the same for a float, so it ends as 16777216.
    const char* table[] = {
        "0", "-0", "+0", "0.0", "-0.0", "00012", "1", "-1", "+1.5", "1.", ".5", "-.5", "0.1", "0.3", "0.7",
        "3.14159265358979", "2.718281828459045235360287", "-123456.789", "1e0", "1E5", "1e-5", "-2.5e+3",
        "1e22", "1e23", "1e-22", "1e-23", "9007199254740992", "9007199254740993", "9007199254740991.5",
        "123456789012345678", "1234567890123456789", "12345678901234567890", "0.000000000000000000001",
        "1e30", "1.0000001e30", "-1e30", "1e31", "1e-30", "1e-45", "1e-46", "1e-400", "0e-400", "0e999",
        "1e400", "3.4028235e38", "16777217", "0.1000000000000000055511151231257827", "4.35",
        "1.17549435e-38", "5e-324", "2.2250738585072014e-308", "0.30000000000000004",
        "4.999999999999999999999e-1", "0.49999999999999994",
        // Refused: not numbers, or not the formats' numbers.
        "", ".", "-", "+", "e5", "1e", "1e+", "1e-", "1.2.3", "--1", "+-1", "1-", "1e5.5", "0x10", "0x1p3",
        "inf", "-inf", "nan", "infinity", "1,5", " 1", "1 ", "1f", "abc", "١",
        "00000000000000000000000000000000000000000000000000000000000000001",
    };
    for (const char* token : table) ExpectSameFloat(token);
    // Digits of every length, points anywhere, exponents across the range.
    std::mt19937 random(7);
    // The generator has a fixed seed, so a token that fails comes back on the next run.
    for (int i = 0; i < 20000; ++i) {
        std::string token;
        if (random() % 4 == 0) token += random() % 2 ? '-' : '+';
        const int digits = 1 + static_cast<int>(random() % 22);
        // The range is -1 to digits. Both ends mean no point, because d runs from 0 to digits - 1;
        // 0 puts the point in front, as in ".57".
        const int point = static_cast<int>(random() % (digits + 2)) - 1;
        for (int d = 0; d < digits; ++d) {
            if (d == point) token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        // Exponents run from -35 to 34, so long digit runs can pass the 1e30 limit and refusals
        // are compared too.
        if (random() % 3 == 0) token += (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 70) - 35);
        ExpectSameFloat(token);
    }
}

TEST(TextReaderNumbers, WholeNumbersMatchStrtol) {
    const char* table[] = {"0", "-0", "+7", "007", "42", "-42", "999999999", "1000000000", "2147483647",
                           "2147483648", "-2147483648", "-2147483649", "123456789012", "1234567890123",
                           "", "-", "+", "1.0", "1e3", " 5", "5 ", "0x10", "12a", "--1"};
    // The smallest int is written as a difference because 2147483648, read before its minus sign,
    // does not fit an int.
    const std::pair<int, int> ranges[] = {{-2147483647 - 1, 2147483647}, {0, 255}, {1, 1000000}};
    for (const auto& [lo, hi] : ranges) {
        for (const char* token : table) {
            int want = -99, got = -99;
            const bool wantOk = StrtolInt(token, lo, hi, &want);
            EXPECT_EQ(CTextReader::ToInt(token, lo, hi, &got), wantOk) << "\"" << token << "\" in " << lo << ".." << hi;
            // This runs after refusals too: want is then still -99, so ToInt must leave its output
            // alone when it returns false.
            EXPECT_EQ(got, want) << "\"" << token << "\"";
        }
    }
}

TEST(TextReaderNumbers, PlainDecimalAnswersOnlyWhatItReadsExactly) {
    double v = 0;
    // Each is a whole number up to 2^53 times or over a power of ten up to 1e22. A double holds
    // both parts exactly, so one operation rounds once: 0.0000001 is 1 / 1e7.
    const std::string exact[] = {"1.5", "-0.25", "1e22", "9007199254740992", "0.0000001"};
    for (const auto& t : exact) {
        ASSERT_TRUE(ReadPlainDecimal(t.data(), t.data() + t.size(), &v)) << t;
        EXPECT_EQ(v, std::strtod(t.c_str(), nullptr)) << t;
    }
    // False here does not mean a bad number. The first four are valid and stand in the float table
    // above, where ToFloat has to accept them.
    const std::string left[] = {"1e23", "9007199254740993", "1e-23", "12345678901234567890", "1x", "inf", ""};
    for (const auto& t : left) EXPECT_FALSE(ReadPlainDecimal(t.data(), t.data() + t.size(), &v)) << t;
}

// Lines, values, quotes and comments; the values of each line stay apart.
TEST(TextReaderParse, SplitsLinesIntoValues) {
    // The header, comment and blank lines give no entry but still count, so the four kept lines
    // are numbers 3, 5, 6 and 7. The last one has no line end and must be kept all the same.
    const std::string text =
        "J3D 1\n"
        "# a comment line\n"
        "part Body box min -1 -1 -1 max 1 1 1 # trailing\r\n"
        "\n"
        "  texture \"Data\\Art\\A B.tga\"\tsolid 1\n"
        "property \"\" x\n"
        "end";
    CTextReader reader;
    // The expected word is "j3d" and the text says "J3D", so case does not matter; 2 is the
    // highest version accepted, and version 1 passes.
    ASSERT_TRUE(reader.Parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), "j3d", 2)) << reader.GetError();
    EXPECT_EQ(reader.GetVersion(), 1);
    const auto& lines = reader.GetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].number, 3);
    ASSERT_EQ(lines[0].tokens.size(), 11u);
    EXPECT_EQ(lines[0].tokens[0], "part");
    EXPECT_EQ(lines[0].tokens[10], "1");
    EXPECT_EQ(lines[1].number, 5);
    ASSERT_EQ(lines[1].tokens.size(), 4u);
    EXPECT_EQ(lines[1].tokens[1], "Data\\Art\\A B.tga");
    // An empty pair of quotes is a value of its own; dropping it would move x into its place.
    ASSERT_EQ(lines[2].tokens.size(), 3u);
    EXPECT_EQ(lines[2].tokens[1], "");
    EXPECT_EQ(lines[3].number, 7);
    ASSERT_EQ(lines[3].tokens.size(), 1u);
    EXPECT_EQ(lines[3].tokens[0], "end");

    CTextReader::Attributes at;
    std::string error;
    // The 3 skips "part Body box", so attributes start at "min". Each name comes with its count of
    // values; "solid" is allowed but absent from this line.
    ASSERT_TRUE(at.Parse(lines[0], 3, {{"min", 3}, {"max", 3}, {"solid", 1}}, error)) << error;
    float f = 0;
    EXPECT_TRUE(at.Float("MAX", 2, 0, &f, error));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(at.Float("solid", 0, 5, &f, error));
    EXPECT_EQ(f, 5.0f);   // absent: the fallback
    EXPECT_FALSE(at.Has("solid"));
    EXPECT_EQ(at.Text("min", 1), "-1");
    // With two values for "max", its third value, 1, is read as the next attribute's name.
    EXPECT_FALSE(at.Parse(lines[0], 3, {{"min", 3}, {"max", 2}}, error));
    EXPECT_EQ(error, "unknown attribute \"1\" of \"part\"");
    // More attributes than the reader keeps at hand.
    const std::string many = "X 1\nk a 1 b 2 c 3 d 4 e 5 f 6 g 7 h 8 i 9 j 10 k 11 l 12 m 13 n 14 o 15 p 16 q 17 r 18\n";
    ASSERT_TRUE(reader.Parse(reinterpret_cast<const unsigned char*>(many.data()), many.size(), "X", 1));
    ASSERT_TRUE(at.Parse(reader.GetLines()[0], 1,
                         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1}, {"i", 1},
                          {"j", 1}, {"k", 1}, {"l", 1}, {"m", 1}, {"n", 1}, {"o", 1}, {"p", 1}, {"q", 1}, {"r", 1}},
                         error))
        << error;
    // Names were given in lower case and are asked for in upper case. The values count up from 1,
    // so 'r' expects 17 + 1 = 18.
    for (char c = 'a'; c <= 'r'; ++c) {
        const std::string name(1, static_cast<char>(c - 'a' + 'A'));
        EXPECT_TRUE(at.Float(name.c_str(), 0, 0, &f, error));
        EXPECT_EQ(f, static_cast<float>(c - 'a' + 1)) << name;
    }
    // "a" and "A" are one name, and the error quotes the second spelling.
    const std::string twice = "X 1\nk a 1 A 2\n";
    ASSERT_TRUE(reader.Parse(reinterpret_cast<const unsigned char*>(twice.data()), twice.size(), "X", 1));
    EXPECT_FALSE(at.Parse(reader.GetLines()[0], 1, {{"a", 1}}, error));
    EXPECT_EQ(error, "attribute \"A\" given twice");
}

TEST(TextReaderParse, BadTextGivesItsReasonAndLine) {
    // The two binary cases pass an explicit length, because a string built from a plain literal
    // would end at its zero byte. The last case loops up to and including MAX_TOKENS, which makes
    // one value too many.
    const struct {
        std::string text;
        const char* error;
        int line;
    } cases[] = {
        {"", "empty file", 0},
        {"# only a comment\n", "not a SKL file", 0},
        {"SKL\n", "not a SKL file", 1},
        {"J3D 1\n", "not a SKL file", 1},
        {"SKL 2\n", "version 2 is newer than this program reads", 1},
        {"SKL 0\n", "not a SKL file", 1},
        {"SKL 1\nkey \"bone\n", "unclosed quote", 2},
        {"SKL 1\nkey bo\"ne\n", "quote inside a value", 2},
        {"SKL 1\nframes 2\nkey a 0 rot 1 2 3\nkey \"b\n", "unclosed quote", 4},
        {std::string("SKL 1\n\nkey b\0ne\n", 16), "binary data", 3},
        {std::string("SKL 1\nkey \"b\0\"\n", 15), "binary data", 2},
        {"SKL 1\n" + std::string(CTextReader::MAX_LINE + 1, 'x') + "\n", "line too long", 2},
        {"SKL 1\n" + [] { std::string s; for (size_t i = 0; i <= CTextReader::MAX_TOKENS; ++i) s += "a "; return s; }(),
         "too many values on a line", 2},
    };
    for (const auto& c : cases) {
        CTextReader reader;
        EXPECT_FALSE(reader.Parse(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size(), "SKL", 1)) << c.error;
        EXPECT_EQ(reader.GetError(), c.error);
        EXPECT_EQ(reader.GetErrorLine(), c.line) << c.error;
        EXPECT_TRUE(reader.GetLines().empty());
    }
}
