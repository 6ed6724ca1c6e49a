/*
 * Turns profile text into calls on a section parser, and gives that parser the routines to take
 * statements apart. A read works on a buffer of its own: it strips the comments in place, matches
 * each section word against the table and cuts the section at its '}' before handing it on. The
 * section parser can then walk its statements through ParseSection, whose callback tries statement
 * forms and converts values. A form that refuses an overlong text leaves a per-thread note, which
 * SetError prefers to the caller's reason; ParseSection clears that note around each statement.
 */
#include "data/TextProfile.h"
#include <cmath>
#include <cstring>
#include <string>
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Strings.h"

// The reasons begin with a blank because SetError appends them directly to the statement's text.
// The numbers written in them must follow PROFILE_VALUE_MAX and PROFILE_NAME_MAX.
const char* const PROFILE_REASON_VALUE_TOO_LONG = " <- VALUE TOO LONG (AT MOST 255 CHARACTERS)";
const char* const PROFILE_REASON_INDEX_TOO_LONG = " <- INDEX TOO LONG (AT MOST 127 CHARACTERS)";
const char* const PROFILE_REASON_NOT_DECIMAL = " <- ONLY DECIMAL NUMBERS ARE ALLOWED";

namespace {
// Plain char may be signed or unsigned depending on the platform; the cast makes bytes from 128
// negative everywhere.
inline signed char S(char c) { return static_cast<signed char>(c); }

// The text [begin, begin + n) equals keyword without regard to case.
bool SameWord(const char* begin, size_t n, const char* keyword) {
    return keyword && EqualNoCase(std::string_view(begin, n), keyword);
}

// End of the text [begin, end) once trailing blanks are dropped; the first byte is never dropped.
const char* TrimmedEnd(const char* begin, const char* end) {
    while (end - begin > 1 && IsProfileBlank(end[-1])) --end;
    return end;
}

// The statement that a form refused for its length, and why; read by SetError.
thread_local const char* refusedStatement = nullptr;
// Per thread because the statement forms are free functions with no reader at hand. All readers on
// one thread share the pair.
thread_local const char* refusedReason = nullptr;

// Keeps the pointers, not the texts: statement must be the position after leading blanks, since
// SetError compares addresses to tell whether the note belongs to its statement.
void Refuse(const char* statement, const char* reason) {
    refusedStatement = statement;
    refusedReason = reason;
}

// Copies [begin, end) into out (bound + 1 bytes); false when longer than bound.
bool CopyBounded(const char* begin, const char* end, char* out, int bound) {
    // Needs begin <= end. The terminator is not counted in n, so a text of exactly bound bytes
    // still fits.
    const size_t n = static_cast<size_t>(end - begin);
    if (n > static_cast<size_t>(bound)) return false;
    std::memcpy(out, begin, n);
    out[n] = 0;
    return true;
}

// The value after "=": leading blanks skipped, up to the first ';', trailing blanks removed.
// Answers the position after the ';', or null when there is none.
char* TakeValue(char* afterEquals, const char** begin, const char** end) {
    // With the blanks gone first, "= ;" gives an empty value and "= a b ;" gives "a b". Only ';'
    // or the end of the text stops the search, so a value may span lines and contain '='.
    char* v = SkipBlanks(afterEquals);
    char* semicolon = FindChar(v, ';');
    if (!semicolon) return nullptr;
    *begin = v;
    *end = TrimmedEnd(v, semicolon);
    return semicolon + 1;
}

// The value of the '=' that follows from before any delimiter (see TakeValue); null when none.
char* TakeAssignedValue(char* from, const char** begin, const char** end) {
    char* equals = FindCharBeforeDelimiter(from, '=');
    return equals ? TakeValue(equals + 1, begin, end) : nullptr;
}

// An index from begin to the next ']': its end once trailing blanks are dropped. Answers the
// ']', or null when there is none.
char* TakeIndex(char* begin, const char** end) {
    // Delimiters do not stop this search; only ']' or the end of the text does. *end is set only
    // when a ']' was found.
    char* close = FindChar(begin, ']');
    if (close) *end = TrimmedEnd(begin, close);
    return close;
}

// False, with the statement refused, when a value is longer than PROFILE_VALUE_MAX.
bool ValueFits(const char* statement, const char* begin, const char* end) {
    // A value of 255 bytes passes and one of 256 is refused; the bound leaves room for the NUL in
    // the caller's buffer.
    if (end - begin <= PROFILE_VALUE_MAX) return true;
    Refuse(statement, PROFILE_REASON_VALUE_TOO_LONG);
    return false;
}

// True when a word (anything but blanks and delimiters) stands anywhere in text.
bool WordFollows(const char* text) {
    // Serves the stray-delimiter warnings: leftovers such as ";;" or blank lines hold no word and
    // are not worth a message.
    for (; *text; ++text)
        if (!IsProfileBlank(*text) && !IsProfileDelimiter(*text)) return true;
    return false;
}

// Key of an indexed form: the word at p cut at its first '['; answers the '[' or null.
char* IndexedKey(char* p, const char* keyword) {
    // The '[' must touch the key: "key[ i ]" matches although its word ends at the blank after
    // '[', while "key [i]" does not, because its word is just "key".
    char* end = FindWordEnd(p);
    if (!end) return nullptr;
    char* bracket = static_cast<char*>(std::memchr(p, '[', static_cast<size_t>(end - p)));
    if (!bracket) return nullptr;
    if (!SameWord(p, static_cast<size_t>(bracket - p), keyword)) return nullptr;
    return bracket;
}
}

namespace {
// Each byte's kind for the scanners: blank (1..32 and every byte from 128), delimiter.
enum : unsigned char { BLANK = 1, DELIMITER = 2 };
// A byte left at 0 belongs to a word, so a nonzero kind is what ends one. The table is built at
// compile time and indexed by the unsigned byte value.
struct CharKinds {
    unsigned char kind[256] = {};
    constexpr CharKinds() {
        for (int c = 1; c <= 32; ++c) kind[c] = BLANK;
        for (int c = 128; c < 256; ++c) kind[c] = BLANK;
        // NUL counts as a delimiter, so the scanners that stop at delimiters also stop at the end
        // of the text without a test of their own.
        kind[0] = kind[static_cast<unsigned char>('=')] = kind[static_cast<unsigned char>('{')] = DELIMITER;
        kind[static_cast<unsigned char>('}')] = kind[static_cast<unsigned char>(';')] = DELIMITER;
    }
};
constexpr CharKinds KINDS;
inline unsigned char Kind(char c) { return KINDS.kind[static_cast<unsigned char>(c)]; }
}

bool IsProfileBlank(char c) { return Kind(c) == BLANK; }

bool IsProfileDelimiter(char c) { return Kind(c) == DELIMITER; }

// The signed comparison takes in bytes from 128 as well as control bytes. NUL is among them, which
// bounds FindLineEnd, and so is the tab.
bool IsProfileLineEnd(char c) { return S(c) < 32; }

char* SkipBlanks(char* text) {
    while (Kind(*text) == BLANK) ++text;
    return text;
}

// Shortens the text in place. One byte is left even when it is a blank, so "  " becomes " " and
// not an empty text.
void TrimValue(char* text) {
    size_t n = std::strlen(text);
    while (n > 1 && IsProfileBlank(text[n - 1])) text[--n] = 0;
}

char* FindLineEnd(char* text) {
    while (!IsProfileLineEnd(*text)) ++text;
    return text;
}

// A text that starts with a blank is answered with null, so callers skip blanks first.
char* FindWordEnd(char* text) {
    if (Kind(*text)) return nullptr;
    while (!Kind(*text)) ++text;
    return text;
}

// c is tested before the delimiters, which lets callers look for '=' or '{', themselves
// delimiters. Other word text on the way is passed over: from " x = 1" the '=' is found, from " ;
// a = 1" the answer is null.
char* FindCharBeforeDelimiter(char* text, char c) {
    for (;; ++text) {
        if (*text == c) return text;
        if (IsProfileDelimiter(*text)) return nullptr;
    }
}

char* FindChar(char* text, char c) {
    for (;; ++text) {
        if (*text == c) return text;
        if (*text == 0) return nullptr;
    }
}

// Compacts the text in place with two positions. write never gets ahead of read, so no unread byte
// is overwritten.
int StripComments(char* text) {
    char* write = text;
    char* read = text;
    for (;;) {
        // The text up to the next '/' stays as it is.
        char* slash = std::strchr(read, '/');
        const size_t n = slash ? static_cast<size_t>(slash - read) : std::strlen(read);
        // Source and target can overlap once a comment has been dropped, hence memmove. Until the
        // first comment both positions are equal and nothing needs moving.
        if (write != read) std::memmove(write, read, n);
        write += n;
        read += n;
        if (!slash) break;
        if (read[1] == '/') {
            // The byte that ends the line stays in the text, where it still separates the words on
            // either side of the comment.
            read = FindLineEnd(read + 2);
        } else if (read[1] == '*') {
            char* close = std::strstr(read + 2, "*/");
            if (!close) {
                *write = 0;
                return 0;
            }
            read = close + 2;
        } else {
            *write++ = *read++;
        }
    }
    *write = 0;
    return 1;
}

// Copies up to and including the first ';', and stops at a line break or another byte outside
// 32..127, so the message stays on one line. A null statement gives an empty text.
void CopyErrorLine(char* destination, const char* statement) {
    int n = 0;
    if (statement) {
        while (n < PROFILE_ERROR_MAX) {
            const unsigned char c = static_cast<unsigned char>(statement[n]);
            if (c < 32 || c > 127) break;
            destination[n++] = static_cast<char>(c);
            if (c == ';') break;
        }
    }
    destination[n] = 0;
}

// Null can mean another keyword, a missing '=' or ';', or a value too long; only the last leaves a
// note for SetError. value is written only on success.
char* ParseStatement(char* text, const char* keyword, char* value) {
    char* p = SkipBlanks(text);
    char* end = FindWordEnd(p);
    if (!end || !SameWord(p, static_cast<size_t>(end - p), keyword)) return nullptr;
    const char *vBegin, *vEnd;
    char* after = TakeAssignedValue(end, &vBegin, &vEnd);
    if (!after || !ValueFits(p, vBegin, vEnd)) return nullptr;
    // The result can be ignored because ValueFits has already checked the length.
    CopyBounded(vBegin, vEnd, value, PROFILE_VALUE_MAX);
    return after;
}

// Works through "key[index] = value;" from left to right and copies nothing until the whole form
// and both lengths have passed, so value and index stay as they were on null.
char* ParseIndexedStatement(char* text, const char* keyword, char* value, char* index) {
    char* p = SkipBlanks(text);
    char* bracket = IndexedKey(p, keyword);
    if (!bracket) return nullptr;
    char* iBegin = SkipBlanks(bracket + 1);
    const char* iEnd;
    char* close = TakeIndex(iBegin, &iEnd);
    if (!close) return nullptr;
    const char *vBegin, *vEnd;
    char* after = TakeAssignedValue(close + 1, &vBegin, &vEnd);
    if (!after) return nullptr;
    // Lengths are checked after the form is complete, so that text which is not an indexed
    // statement at all is not reported as having too long an index.
    if (iEnd - iBegin > PROFILE_NAME_MAX) {
        Refuse(p, PROFILE_REASON_INDEX_TOO_LONG);
        return nullptr;
    }
    if (!ValueFits(p, vBegin, vEnd)) return nullptr;
    CopyBounded(iBegin, iEnd, index, PROFILE_NAME_MAX);
    CopyBounded(vBegin, vEnd, value, PROFILE_VALUE_MAX);
    return after;
}

char* ParseDoubleIndexedStatement(char* text, const char* keyword, char* value, char* first, char* second) {
    char* p = SkipBlanks(text);
    char* bracket = IndexedKey(p, keyword);
    if (!bracket) return nullptr;
    char* iBegin = SkipBlanks(bracket + 1);
    const char* iEnd;
    char* close = TakeIndex(iBegin, &iEnd);
    if (!close) return nullptr;
    // Text between the two index pairs is passed over unless it holds a delimiter; "key[a] = 1;"
    // therefore stops at '=' and is not this form.
    char* open2 = FindCharBeforeDelimiter(close + 1, '[');
    if (!open2) return nullptr;
    char* jBegin = open2 + 1;   // leading blanks stay part of the second index
    const char* jEnd;
    char* close2 = TakeIndex(jBegin, &jEnd);
    if (!close2) return nullptr;
    const char *vBegin, *vEnd;
    char* after = TakeAssignedValue(close2 + 1, &vBegin, &vEnd);
    if (!after) return nullptr;
    // Either index being too long refuses the statement with the same reason, and this is tested
    // before the value's length, so it is the reason given when both are exceeded.
    if (iEnd - iBegin > PROFILE_NAME_MAX || jEnd - jBegin > PROFILE_NAME_MAX) {
        Refuse(p, PROFILE_REASON_INDEX_TOO_LONG);
        return nullptr;
    }
    if (!ValueFits(p, vBegin, vEnd)) return nullptr;
    CopyBounded(iBegin, iEnd, first, PROFILE_NAME_MAX);
    CopyBounded(jBegin, jEnd, second, PROFILE_NAME_MAX);
    CopyBounded(vBegin, vEnd, value, PROFILE_VALUE_MAX);
    return after;
}

// Marks out the longest decimal prefix itself and has only that converted, so text after the
// number is ignored: "12.5abc" gives 12.5. False leaves out untouched.
bool ParseReal(const char* value, float* out) {
    if (!value || !out) return false;
    // The blanks and sign that strtod skips.
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* number = p;
    if (*p == '+' || *p == '-') ++p;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto hexDigit = [&](char c) { return digit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f'); };
    if (AsciiLower(p[0]) == 'n' || AsciiLower(p[0]) == 'i') {
        // "nan" and "inf" are numbers to strtod only.
        if ((AsciiLower(p[0]) == 'n' && AsciiLower(p[1]) == 'a' && AsciiLower(p[2]) == 'n') ||
            (AsciiLower(p[0]) == 'i' && AsciiLower(p[1]) == 'n' && AsciiLower(p[2]) == 'f'))
            return false;
    }
    // Refused only when a hexadecimal digit really follows: "0x1F" and "0x.8" are, while "0x"
    // alone goes on and reads as 0 followed by ignored text.
    if (p[0] == '0' && AsciiLower(p[1]) == 'x' && (hexDigit(p[2]) || (p[2] == '.' && hexDigit(p[3])))) return false;
    // The decimal prefix: digits, a point, digits, and an exponent only when it has digits.
    const char* end = p;
    bool digits = false;
    while (digit(*end)) { ++end; digits = true; }
    if (*end == '.') {
        ++end;
        while (digit(*end)) { ++end; digits = true; }
    }
    // Also reached by an empty value, a lone sign or a lone point.
    if (!digits) {
        *out = 0.0f;   // no number: 0.0, as atof gives
        return true;
    }
    if (AsciiLower(*end) == 'e') {
        const char* e = end + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent joins the number only once a digit is seen, so "2e3" gives 2000 while "2e+"
        // gives 2.
        if (digit(*e)) {
            while (digit(*e)) ++e;
            end = e;
        }
    }
    double v = 0.0;
    // The range starts at number, not p, so that the sign is included. The copy gives StrToDoubleC
    // a NUL-terminated text that ends exactly at the prefix.
    if (!ReadPlainDecimal(number, end, &v)) v = StrToDoubleC(std::string(number, static_cast<size_t>(end - number)).c_str());
    // Half a step above the largest float rounds to infinity.
    if (!(std::fabs(v) < 0x1.ffffffp127)) return false;
    *out = static_cast<float>(v);
    return true;
}

int ParseInteger(const char* value) { return StrToLongC(value); }

// Splits text in place by overwriting its commas, so the list cannot be read from it again. An
// empty element counts as 0.0, and a comma at the very end adds none: "1,,2," gives 1, 0, 2. On
// -1, out may already hold some elements.
int ParseRealList(char* text, float* out, int minimum, int maximum) {
    int count = 0;
    char* p = text;
    while (*p) {
        char* comma = FindChar(p, ',');
        if (comma) *comma = 0;
        // Tested before the store, so out needs room for maximum values and no more.
        if (count >= maximum) return -1;
        if (!ParseReal(p, &out[count++])) return -1;
        if (!comma) break;
        p = comma + 1;
    }
    return count < minimum ? -1 : count;
}

// Replaces the contents of out and leaves text unchanged. Each element loses its outer blanks but
// is kept when empty: "a, b,,c," gives "a", "b", "" and "c", with nothing added for the final
// comma. An empty text gives 0.
int ParseStringList(char* text, std::vector<std::string>& out) {
    out.clear();
    char* p = text;
    while (*p) {
        char* comma = FindChar(p, ',');
        char* end = comma ? comma : p + std::strlen(p);
        char* begin = p;
        while (begin < end && IsProfileBlank(*begin)) ++begin;
        char* last = end;
        while (last > begin && IsProfileBlank(last[-1])) --last;
        out.emplace_back(begin, static_cast<size_t>(last - begin));
        if (!comma) break;
        p = comma + 1;
    }
    return static_cast<int>(out.size());
}

// The whole value must be the word, in either case; on 0 out keeps what it held.
int ParseBoolean(const char* value, int* out) {
    if (!value) return 0;
    if (StrICmp(value, "true") == 0) { *out = 1; return 1; }
    if (StrICmp(value, "false") == 0) { *out = 0; return 1; }
    return 0;
}

// Null entries are passed over, and with equal names the lowest index wins. The first letters are
// compared before StrICmp to spare most of the calls.
int FindProfileName(const char* name, const char* const* names, int count) {
    if (!name || !names) return -1;
    const char lead = AsciiLower(*name);
    for (int i = 0; i < count; ++i)
        if (names[i] && AsciiLower(names[i][0]) == lead && StrICmp(name, names[i]) == 0) return i;
    return -1;
}

// The opening parenthesis is expected in head: " <- USE (" with A and B gives " <- USE (A, B)".
// With a count of 0 no ")" is added.
std::string MakeNameListReason(const char* head, const char* const* names, int count) {
    std::string reason = head ? head : "";
    for (int i = 0; i < count; ++i) {
        reason += names[i] ? names[i] : "";
        reason += i + 1 < count ? ", " : ")";
    }
    return reason;
}

// The table is kept by pointer, so it must outlive the reader. A null table counts as empty, and
// then any section word is unknown.
CTextProfileReader::CTextProfileReader(const Section* sections, int sectionCount, SectionParser parser)
    : sections(sections), sectionCount(sections ? sectionCount : 0), parser(parser) {}

// Builds the text from a copy of the statement and the reason, which together stay within
// PROFILE_ERROR_MAX.
void CTextProfileReader::SetError(const char* statement, const char* reason) {
    // Leading blanks are skipped here because the forms note the statement's first word; a caller
    // may pass either position.
    if (statement && refusedStatement && refusedReason && SkipBlanks(const_cast<char*>(statement)) == refusedStatement)
        reason = refusedReason;
    if (!reason) reason = "";
    char copy[PROFILE_ERROR_MAX + 1];
    CopyErrorLine(copy, statement);
    size_t reasonLength = std::strlen(reason);
    if (reasonLength > static_cast<size_t>(PROFILE_ERROR_MAX)) reasonLength = PROFILE_ERROR_MAX;
    const size_t room = PROFILE_ERROR_MAX - reasonLength;
    size_t copyLength = std::strlen(copy);
    // With a reason of 55 bytes, room is 200: a statement of 230 bytes keeps its first 197, then
    // "..." fills the room and the total is 255. With a room below 3, only as many dots as fit are
    // written.
    if (copyLength > room) {
        // Keep the reason whole; the statement shows where it was cut.
        copyLength = room >= 3 ? room - 3 : 0;
        std::memcpy(error, copy, copyLength);
        std::memcpy(error + copyLength, "...", room - copyLength);
        copyLength = room;
    } else {
        std::memcpy(error, copy, copyLength);
    }
    std::memcpy(error + copyLength, reason, reasonLength);
    error[copyLength + reasonLength] = 0;
}

// Stops at the first statement that is refused, with 0; what earlier statements stored in the
// record stays there.
int CTextProfileReader::ParseSection(char* sectionText, void* record, StatementParser statement) {
    if (!sectionText || !statement) return 0;
    char* p = sectionText;
    for (;;) {
        p = SkipBlanks(p);
        if (!FindWordEnd(p)) {
            // A stray delimiter ends the section; say so when statements are left unread.
            if (*p && log && WordFollows(p + 1))
                log->Warning("READING(%s): Stray \"%c\" in section \"%s\"; the statements after it were not read.",
                             path.c_str(), *p, sectionName);
            return 1;
        }
        // Cleared before and after the call, since a leftover address could equal that of a later
        // statement in a reused buffer and give it the wrong reason.
        refusedStatement = nullptr;
        refusedReason = nullptr;
        char* next = statement(*this, record, p);
        refusedStatement = nullptr;
        refusedReason = nullptr;
        if (!next) return 0;
        if (next <= p) {   // a parser that does not move on would loop for ever
            SetUnknownVariable(p);
            return 0;
        }
        p = next;
    }
}

// Takes the first entry that fits. For "ACTION[WALK]" against "ACTION", n is 12 and nameLength 6,
// so the index starts at byte 7 and has 12 - 6 - 2 = 4 letters. The "+ 3" asks for both brackets
// and at least one letter.
int CTextProfileReader::MatchSection(const char* word, int n, char* indexName, int* subIndex) const {
    *subIndex = -1;
    indexName[0] = 0;
    for (int s = 0; s < sectionCount; ++s) {
        const Section& section = sections[s];
        if (!section.name) continue;
        const size_t nameLength = std::strlen(section.name);
        if (!section.indexed) {
            if (SameWord(word, static_cast<size_t>(n), section.name)) return s;
            continue;
        }
        // "name[index]" written without blanks.
        if (static_cast<size_t>(n) < nameLength + 3 || !SameWord(word, nameLength, section.name)) continue;
        if (word[nameLength] != '[' || word[n - 1] != ']') continue;
        const char* index = word + nameLength + 1;
        const size_t indexLength = static_cast<size_t>(n) - nameLength - 2;
        if (section.indexNames) {
            for (int i = 0; i < section.indexCount; ++i) {
                if (section.indexNames[i] && SameWord(index, indexLength, section.indexNames[i])) {
                    // The table's spelling is handed out, not the text's, so the section parser
                    // can compare it without regard to how the profile wrote it.
                    CopyBounded(section.indexNames[i], section.indexNames[i] + std::strlen(section.indexNames[i]),
                                indexName, PROFILE_NAME_MAX);
                    *subIndex = i;
                    return s;
                }
            }
        } else if (indexLength > 0 && !std::memchr(index, '[', indexLength) && !std::memchr(index, ']', indexLength)) {
            // Without a table the index must be free of brackets: "A[x][y]" also ends in ']', but
            // its index would be "x][y". One longer than PROFILE_NAME_MAX does not match either.
            if (CopyBounded(index, index + indexLength, indexName, PROFILE_NAME_MAX)) return s;
        }
    }
    return -1;
}

// Needs a writable, NUL-terminated text. Sections are handed over as they are met, so the record
// can already hold earlier ones when a later one fails.
int CTextProfileReader::ParseText(char* text, void* record) {
    if (!StripComments(text)) {
        if (log) log->Error("READING(%s): Syntax error on comments!", path.c_str());
        return 0;
    }
    char* p = text;
    for (;;) {
        p = SkipBlanks(p);
        char* wordEnd = FindWordEnd(p);
        if (!wordEnd) {
            // The end of the text, or a stray delimiter: the read ends with success. A stray
            // delimiter that leaves sections unread is reported, so that nothing is lost unseen.
            if (*p && log && WordFollows(p + 1))
                log->Warning("READING(%s): Stray \"%c\" where a section name was expected; "
                             "the sections after it were not read.",
                             path.c_str(), *p);
            return 1;
        }
        const int n = static_cast<int>(wordEnd - p);
        // Only the name kept for messages and GetSectionName is cut; matching uses the full word.
        const int shown = n > PROFILE_NAME_MAX ? PROFILE_NAME_MAX : n;
        std::memcpy(sectionName, p, static_cast<size_t>(shown));
        sectionName[shown] = 0;
        char indexName[PROFILE_NAME_MAX + 1];
        const int section = MatchSection(p, n, indexName, &sectionSubIndex);
        if (section < 0) {
            if (log) log->Error("READING(%s): Unknown section \"%s\".", path.c_str(), sectionName);
            return 0;
        }
        char* open = FindCharBeforeDelimiter(wordEnd, '{');
        if (!open) {
            if (log) log->Error("READING(%s): Missing \"{\" to open section \"%s\".", path.c_str(), sectionName);
            return 0;
        }
        // The first '}' closes the section, wherever it stands, so values cannot contain one.
        // Writing NUL over it confines the section parser's searches to its own section.
        char* close = FindChar(open + 1, '}');
        if (!close) {
            if (log) log->Error("READING(%s): Missing \"}\" to close section \"%s\".", path.c_str(), sectionName);
            return 0;
        }
        *close = 0;
        // A reader without a parser fails at its first known section. indexName is a local buffer,
        // so the parser must copy it to keep it beyond the call.
        const int ok = parser ? parser(*this, record, open + 1, section, sections[section].indexed ? indexName : nullptr) : 0;
        if (!ok) {
            if (log) {
                if (error[0]) {
                    log->Error("READING(%s): Error found at section \"%s\":", path.c_str(), sectionName);
                    log->Error("-> %s", error);
                } else {
                    log->Error("READING(%s): Error found at section \"%s\".", path.c_str(), sectionName);
                }
            }
            return 0;
        }
        p = close + 1;
    }
}

// Both read functions call this first, so an error or section name from an earlier read cannot
// show up in this one. The log is borrowed, not owned.
void CTextProfileReader::StartRead(const char* name, CLog* log) {
    this->log = log;
    path = name ? name : "";
    error[0] = 0;
    sectionName[0] = 0;
    sectionSubIndex = -1;
}

// Owns text from here on and frees it on success and failure alike; callers must not touch it
// afterwards. NUL bytes inside the data would otherwise end the parse early.
int CTextProfileReader::ParseReadText(char* text, int size, void* record) {
    for (int i = 0; i < size; ++i)
        if (text[i] == 0) text[i] = ' ';
    text[size] = 0;
    const int result = ParseText(text, record);
    FastFree(text);
    return result;
}

int CTextProfileReader::ReadBuffer(const char* name, const char* data, int size, void* record, CLog* log) {
    StartRead(name, log);
    if (!data || size < 1) {
        if (log) log->Error("READING(%s): Profile is empty!", path.c_str());
        return 0;
    }
    // Parsing writes into its text, so it runs on a copy and the caller's data stays unchanged.
    // The extra byte is for the terminator.
    char* text = static_cast<char*>(FastAlloc(static_cast<size_t>(size) + 1));
    if (!text) {
        if (log) log->Error("READING(%s): Not enough memory to parse this profile!", path.c_str());
        return 0;
    }
    std::memcpy(text, data, static_cast<size_t>(size));
    return ParseReadText(text, size, record);
}

int CTextProfileReader::ReadFile(const char* path, void* record, CDisk* disk, CLog* log) {
    StartRead(path, log);
    const char* shown = this->path.c_str();
    // A null disk or path takes the same way out as a file that cannot be opened.
    const int handle = disk && path ? disk->Open(path, CDisk::MODE_READ) : -1;
    if (handle < 0) {
        if (log) log->Error("READING(%s): Profile not found!", shown);
        return 0;
    }
    const int size = disk->GetSize(handle);
    if (size < 1) {
        disk->Close(handle);
        if (log) log->Error("READING(%s): Profile is empty!", shown);
        return 0;
    }
    char* text = static_cast<char*>(FastAlloc(static_cast<size_t>(size) + 1));
    if (!text) {
        disk->Close(handle);
        if (log) log->Error("READING(%s): Not enough memory to parse this profile!", shown);
        return 0;
    }
    // Each way out from here has both the handle to close and the buffer to free.
    if (!disk->Read(handle, text, size)) {
        disk->Close(handle);
        if (log) log->Error("READING(%s): Error while loading this profile!", shown);
        FastFree(text);
        return 0;
    }
    // The file is closed before parsing starts, so no handle is held while the section parser
    // runs.
    disk->Close(handle);
    return ParseReadText(text, size, record);
}
