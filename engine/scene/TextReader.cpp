/*
 * Turns the bytes of a line-based text format into numbered lines of string values, then converts
 * those values for the code that loads a format. Parse checks the header line and splits
 * everything after it; the line records point into one shared list of strings, so they are good
 * only until the reader parses again. ToFloat and ToInt are the strict conversions beneath both
 * Floats, for values at fixed positions, and Attributes, for named ones. Attributes::Parse must
 * run on a line before its getters are asked, and it keeps references into that line rather than
 * copies.
 */
#include "engine/scene/TextReader.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "engine/Strings.h"

// Splits in one pass, noting for each line only where its values start and how many there are. On
// failure error says why, and errorLine gives the line, or stays 0 when the fault belongs to no
// single line.
bool CTextReader::Parse(const unsigned char* data, size_t size, const char* magic, int maxVersion) {
    values.clear();
    starts.clear();
    lines.clear();
    version = 0;
    error.clear();
    errorLine = 0;
    if (!data || size == 0) { error = "empty file"; return false; }
    if (size > MAX_FILE) { error = "file too large"; return false; }
    // A failed read keeps no lines: they would point into a list not yet whole.
    auto fail = [&](const char* why, int number) {
        lines.clear();
        error = why;
        errorLine = number;
        return false;
    };
    // About what the formats hold (a value every few bytes); the list grows past it.
    values.reserve(std::min<size_t>(size / 3 + 8, 1u << 16));
    size_t pos = 0;
    int number = 0;
    bool sawMagic = false;
    while (pos < size) {
        ++number;
        const unsigned char* lineEnd = static_cast<const unsigned char*>(std::memchr(data + pos, '\n', size - pos));
        const size_t end = lineEnd ? static_cast<size_t>(lineEnd - data) : size;
        // The length leaves out the newline but counts a carriage return, which the splitting
        // below then treats as a blank.
        if (end - pos > MAX_LINE) return fail("line too long", number);
        const size_t first = values.size();
        size_t i = pos;
        while (i < end) {
            const unsigned char c = data[i];
            if (c == '#') break;
            if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
            if (c == 0) return fail("binary data", number);
            size_t from = i, to = i;
            // A quoted value may hold blanks and #, and may be empty. There are no escapes, and
            // the quote must close on its own line.
            if (c == '"') {
                from = ++i;
                while (i < end && data[i] != '"') {
                    if (data[i] == 0) return fail("binary data", number);
                    ++i;
                }
                if (i >= end) return fail("unclosed quote", number);
                to = i++;
            } else {
                // A # ends a bare value even without a blank before it: 12#note gives 12, and the
                // outer loop then drops the rest.
                while (i < end && data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '#') {
                    if (data[i] == 0) return fail("binary data", number);
                    if (data[i] == '"') return fail("quote inside a value", number);
                    ++i;
                }
                to = i;
            }
            if (values.size() - first >= MAX_TOKENS) return fail("too many values on a line", number);
            values.emplace_back(reinterpret_cast<const char*>(data + from), to - from);
        }
        pos = end + 1;
        // Blank and comment-only lines leave no record but were counted, so reported numbers match
        // the file as an editor shows it.
        if (values.size() == first) continue;
        // The first line with content must be the magic word, in any case, and a version from 1
        // up. Its values are removed again, so the first kept line starts at index 0.
        if (!sawMagic) {
            sawMagic = true;
            int v = 0;
            if (values.size() - first != 2 || StrICmp(values[first].c_str(), magic) != 0 ||
                !ToInt(values[first + 1], 1, 1000000, &v)) {
                error = std::string("not a ") + magic + " file";
                errorLine = number;
                return false;
            }
            if (v > maxVersion) {
                error = "version " + values[first + 1] + " is newer than this program reads";
                errorLine = number;
                return false;
            }
            version = v;
            values.resize(first);
            continue;
        }
        Line line;
        line.number = number;
        line.tokens.count = values.size() - first;
        lines.push_back(line);
        starts.push_back(first);
    }
    if (!sawMagic) { error = std::string("not a ") + magic + " file"; return false; }
    // The list no longer grows: the lines may point into it now.
    for (size_t l = 0; l < lines.size(); ++l) lines[l].tokens.first = values.data() + starts[l];
    return true;
}

// 32-bit FNV-1a over the bytes. A result of 0 becomes 1, so 0 is never returned.
unsigned int CTextReader::Digest(const unsigned char* data, size_t size) {
    unsigned int h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h ? h : 1u;
}


bool CTextReader::ToFloat(const std::string& token, float* out) {
    if (token.empty() || token.size() > 64) return false;
    double v = 0.0;
    // The direct reader goes first; what it declines gets strtod, whose wider syntax is then
    // narrowed to plain decimal characters.
    if (!ReadPlainDecimal(token.data(), token.data() + token.size(), &v)) {
        errno = 0;
        char* end = nullptr;
        v = std::strtod(token.c_str(), &end);
        if (!end || *end != 0 || errno == ERANGE || !std::isfinite(v)) return false;
        // Hex floats and the like are not part of the formats.
        for (char c : token)
            if (!(c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))) return false;
    }
    // Applies to both paths and keeps the value well inside float range, so the cast cannot
    // overflow.
    if (std::fabs(v) > 1e30) return false;
    *out = static_cast<float>(v);
    return true;
}

bool CTextReader::ToInt(const std::string& token, int lo, int hi, int* out) {
    if (token.empty() || token.size() > 12) return false;
    // Plain whole numbers of up to 9 digits directly; the rest as strtol reads them.
    const char* p = token.c_str();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long v = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 9) v = v * 10 + (*p++ - '0');
    // Reached with text left over or no digits at all. For 1234567890 the loop stops after nine
    // digits, so strtol reads the whole token afresh, sign included; -42 is used up and only needs
    // negating below.
    if (*p != 0 || p == digits) {
        errno = 0;
        char* end = nullptr;
        v = std::strtol(token.c_str(), &end, 10);
        if (!end || *end != 0 || errno == ERANGE) return false;
    } else if (negative) {
        v = -v;
    }
    if (v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Every parsed line has at least one value, so tokens[0] can name the keyword in the message. When
// a later number is bad, the earlier ones are already written to out.
bool CTextReader::Floats(const Line& line, size_t start, int count, float* out, std::string& err) {
    if (line.tokens.size() < start + count) { err = "\"" + line.tokens[0] + "\" needs " + std::to_string(count) + " numbers"; return false; }
    for (int i = 0; i < count; ++i) {
        if (!ToFloat(line.tokens[start + i], &out[i])) { err = "bad number \"" + line.tokens[start + i] + "\""; return false; }
    }
    return true;
}

// Reads a name followed by as many values as wanted gives for it, until the line ends. With start
// 1 and a first attribute of 3 values, the name is at 1, its values at 2 to 4, and the next name
// is expected at 5. The names in wanted are kept by pointer, so they must outlive this object.
bool CTextReader::Attributes::Parse(const Line& line, size_t start, std::initializer_list<std::pair<const char*, int>> wanted, std::string& err) {
    count = 0;
    more.clear();
    size_t i = start;
    while (i < line.tokens.size()) {
        const std::string& name = line.tokens[i];
        const char lead = AsciiLower(name.empty() ? '\0' : name[0]);
        int arity = -1;
        const char* canonical = nullptr;
        for (const auto& s : wanted) {
            if (AsciiLower(s.first[0]) == lead && StrICmp(s.first, name.c_str()) == 0) {
                arity = s.second;
                canonical = s.first;
                break;
            }
        }
        if (arity < 0) { err = "unknown attribute \"" + name + "\" of \"" + line.tokens[0] + "\""; return false; }
        // Searches only the attributes stored so far, which is why count goes up after the store.
        if (Find(canonical)) { err = "attribute \"" + name + "\" given twice"; return false; }
        if (i + 1 + arity > line.tokens.size()) { err = "attribute \"" + name + "\" needs " + std::to_string(arity) + " values"; return false; }
        const Given g{canonical, line.tokens.begin() + i + 1, arity};
        if (count < FIXED) fixed[count] = g;
        else more.push_back(g);
        ++count;
        i += 1 + arity;
    }
    return true;
}

const CTextReader::Attributes::Given* CTextReader::Attributes::Find(const char* name) const {
    const char lead = AsciiLower(*name);
    for (size_t i = 0; i < count; ++i) {
        // Entries past the fixed array continue in more, so the two together act as one list of
        // count entries.
        const Given& g = i < FIXED ? fixed[i] : more[i - FIXED];
        if (g.name == name || (AsciiLower(g.name[0]) == lead && StrICmp(g.name, name) == 0)) return &g;
    }
    return nullptr;
}

bool CTextReader::Attributes::Has(const char* name) const { return Find(name) != nullptr; }

// Only an absent attribute gives the fallback; one that is present with a bad number, or with no
// value at index i, is an error.
bool CTextReader::Attributes::Float(const char* name, int i, float fallback, float* out, std::string& err) const {
    const Given* g = Find(name);
    if (!g) { *out = fallback; return true; }
    if (i < 0 || i >= g->count || !ToFloat(g->values[i], out)) {
        err = std::string("bad number in attribute \"") + name + "\"";
        return false;
    }
    return true;
}

// The fallback is not held to lo and hi, so a caller can pass one outside the range to recognise
// an absent attribute.
bool CTextReader::Attributes::Int(const char* name, int i, int fallback, int lo, int hi, int* out, std::string& err) const {
    const Given* g = Find(name);
    if (!g) { *out = fallback; return true; }
    if (i < 0 || i >= g->count || !ToInt(g->values[i], lo, hi, out)) {
        err = std::string("bad whole number in attribute \"") + name + "\" (" + std::to_string(lo) + ".." + std::to_string(hi) + ")";
        return false;
    }
    return true;
}

// Unlike the number getters, an index out of range also gives the fallback, which must not be null
// because it becomes a std::string.
std::string CTextReader::Attributes::Text(const char* name, int i, const char* fallback) const {
    const Given* g = Find(name);
    if (!g || i < 0 || i >= g->count) return fallback;
    return g->values[i];
}
