/*
 * Text helpers for comparing without regard to case, searching command lines, copying within a
 * limit and reading numbers. Case goes through AsciiLower, so the comparisons do not follow the
 * locale. The functions that take C strings mostly accept null and give it a fixed result, while
 * those on string_view go by length and need no terminator.
 */
#include "engine/Strings.h"
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {
// The fold as an unsigned value, for differences that order bytes 128..255 after ASCII.
inline int AsciiLowerU(char c) { return static_cast<unsigned char>(AsciiLower(c)); }


locale_t CLocale() {
    // Made on first use and kept for the whole process. newlocale can fail and give null, which
    // StrToDoubleC checks.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A prefix test: text may go on after the option, but text that ends first does not match.
bool OptionStartsAt(const char* text, const char* option) {
    while (*option && *text && AsciiLowerU(*text) == AsciiLowerU(*option)) { ++text; ++option; }
    return *option == 0;
}

// A quote opens a span where a word or an option's value starts (-name:"Bob -connect:x"
// holds no options) and the next quote closes it; inside a word it is only a character.
bool OpensQuote(const char* line, const char* p) {
    return *p == '"' && (p == line || IsBlank(p[-1]) || p[-1] == ':');
}

// Where the option stands in line: at the start or after a blank, outside quoted spans;
// null when absent.
const char* FindOption(const char* line, const char* option, bool asFlag) {
    if (!line || !option || !*option) return nullptr;
    const std::size_t len = std::strlen(option);
    for (const char* p = line; *p; ++p) {
        if (OpensQuote(line, p)) {
            const char* close = std::strchr(p + 1, '"');
            // A quote that is never closed hides the rest of the line.
            if (!close) return nullptr;
            p = close;
            continue;
        }
        if ((p != line && !IsBlank(p[-1])) || !OptionStartsAt(p, option)) continue;
        // Without asFlag whatever follows is taken as the value. A flag must end here, so "-win"
        // is not found in "-window".
        if (!asFlag) return p;
        const char end = p[len];
        if (end == 0 || IsBlank(end) || end == ':') return p;
    }
    return nullptr;
}
}

const char* stristr(const char* haystack, const char* needle) {
    if (!haystack || !needle) return nullptr;
    // An empty needle matches at the start, even in an empty haystack.
    if (!*needle) return haystack;
    for (const char* h = haystack; *h; ++h) {
        const char* a = h;
        const char* b = needle;
        while (*a && *b && AsciiLowerU(*a) == AsciiLowerU(*b)) { ++a; ++b; }
        if (!*b) return h;
    }
    return nullptr;
}

char* stristr(char* haystack, const char* needle) {
    // The cast is sound because the caller's text was not const to begin with.
    return const_cast<char*>(stristr(static_cast<const char*>(haystack), needle));
}

int GetStringParm(const char* commandLine, const char* option, char* buffer, int limit) {
    // Emptied first, so an absent option leaves an empty string.
    if (buffer && limit > 0) buffer[0] = 0;
    const char* p = FindOption(commandLine, option, false);
    if (!p) return 0;
    p += std::strlen(option);
    // Without a buffer the call only tells whether the option is there.
    if (!buffer || limit <= 0) return 1;
    int n = 0;
    // With option "-name:", the text -name:"Bob Lee" gives Bob Lee, while -name:Bob Lee gives Bob.
    // A limit of 4 cuts either to three characters and the zero.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"' && n < limit - 1) buffer[n++] = *p++;
    } else {
        while (*p && !IsBlank(*p) && n < limit - 1) buffer[n++] = *p++;
    }
    buffer[n] = 0;
    return 1;
}

int HasCommandLineFlag(const char* commandLine, const char* flag) {
    if (!commandLine || !flag || !*flag) return 0;
    return FindOption(commandLine, flag, true) ? 1 : 0;
}

void SafeCopy(char* destination, const char* source, std::size_t size) {
    if (!destination || size == 0) return;
    std::size_t n = 0;
    if (source)
        while (n + 1 < size && source[n]) { destination[n] = source[n]; ++n; }
    // Always terminated: "hello" into size 4 becomes "hel", and a null source becomes an empty
    // string.
    destination[n] = 0;
}

int StrICmp(const char* a, const char* b) {
    // Null equals null and sorts before any string.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // Testing a alone is enough: if b ends first, its zero differs from a's character and stops
    // the loop.
    while (*a && AsciiLowerU(*a) == AsciiLowerU(*b)) { ++a; ++b; }
    return AsciiLowerU(*a) - AsciiLowerU(*b);
}

char* StrLwr(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = AsciiLower(*p);
    return text;
}

// Up to 19 digits whose value is an integer of at most 2^53, scaled by a power of ten up to
// 10^22: both are exact doubles, so one multiplication or division rounds once, to the double
// nearest the decimal, which is what strtod answers.
bool ReadPlainDecimal(const char* p, const char* end, double* out) {
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    unsigned long long mantissa = 0;
    int digits = 0, scale = 0;
    bool any = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, any = true) {
        if (mantissa == 0 && *p == '0') continue;   // leading zeros count for nothing
        // Nineteen digits stay below 10^19 and so fit in 64 bits.
        if (++digits > 19) return false;
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, any = true) {
            // Counted for skipped zeros too: "0.05" gives mantissa 5 and scale -2, so 5 / 100.
            --scale;
            if (mantissa == 0 && *p == '0') continue;
            if (++digits > 19) return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    if (!any) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool minus = false;
        if (p < end && (*p == '-' || *p == '+')) minus = *p++ == '-';
        // Refuses an exponent without digits, such as "1e" or "1e+".
        if (p == end) return false;
        int exponent = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // Stops the exponent long before it could overflow an int.
            if (exponent > 1000) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        // "12.5e1" has mantissa 125 and scale -1 + 1 = 0, giving 125.
        scale += minus ? -exponent : exponent;
    }
    // False does not always mean bad text: 1e30 is refused too, as its scale is beyond the table.
    // out is then left untouched.
    if (p != end || mantissa > (1ull << 53)) return false;
    double v = static_cast<double>(mantissa);
    // Zero needs no scaling, so "0e500" is accepted as 0.
    if (mantissa != 0) {
        if (scale < -22 || scale > 22) return false;
        v = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
    }
    *out = negative ? -v : v;
    return true;
}

double StrToDoubleC(const char* text) {
    if (!text) return 0.0;
    const locale_t c = CLocale();
    // In the C locale the decimal point is a dot whatever the program's locale; plain strtod is
    // only the fallback.
    return c ? ::strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

int StrToLongC(const char* text) {
    if (!text) return 0;
    errno = 0;
    // strtoll stops at its own limits on overflow, so the two tests below also catch numbers too
    // long for it: "3000000000" gives INT_MAX.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int StrNICmp(const char* a, const char* b, std::size_t n) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (std::size_t i = 0; i < n; ++i) {
        const int d = AsciiLowerU(a[i]) - AsciiLowerU(b[i]);
        // A zero in a with no difference means that both strings ended, so nothing past the
        // terminators is read.
        if (d || !a[i]) return d;
    }
    return 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test must come first, or the subtraction would wrap and substr would throw.
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool LessNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = AsciiLowerU(a[i]), y = AsciiLowerU(b[i]);
        if (x != y) return x < y;
    }
    // Folded bytes decide first, then length, so "abc" comes before "ABCD".
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only in case are still ordered by their raw bytes, "ABC" before "abc", so
    // a sorted container keeps both although EqualNoCase calls them equal.
    return a < b;
}

std::string LowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}
