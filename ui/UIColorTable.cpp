/*
 * Keeps the built-in interface colours and reads a text of KEY {r, g, b, a} entries over the
 * current ones. LoadUIColors fetches the bytes and hands them to ParseUIColors, which strips the
 * comments, finds the index of each key and collects the colours in a work copy. That copy reaches
 * the table after the last entry has been read, so a bad entry spoils nothing that was there
 * before.
 */
#include "ui/UIColorTable.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "engine/Systems.h"

namespace {

struct tagColorKey {
    const char* key;
    tagUIColor value;
};

// The position is the UICOLOR_ value: FindKey returns it and the table is filled by it, so the
// order must match the enum in the header.
const tagColorKey BUILT_IN[UICOLOR_COUNT] = {
    {"BUTTON_FOCUSED", {0, 255, 0, 255}},
    {"BUTTON_NON_FOCUSED", {47, 117, 39, 255}},
    {"BUTTON_DISABLED", {0, 0, 0, 255}},
    {"STATIC_TEXT", {0, 255, 0, 255}},
    {"INPUT_FOCUSED", {255, 255, 0, 255}},
    {"INPUT_NON_FOCUSED", {180, 180, 32, 255}},
    {"INPUT_DISABLED", {90, 90, 16, 255}},
    {"SKILL_FOCUSED", {0, 255, 0, 255}},
    {"SKILL_NON_FOCUSED", {45, 117, 39, 255}},
    {"SKILL_DISABLED", {45, 117, 39, 255}},
    {"MOUSE", {255, 255, 0, 255}},
    {"FADE", {0, 0, 0, 255}},
    {"LIST_FOCUSED", {0, 192, 0, 255}},
    {"LIST_NON_FOCUSED", {47, 117, 39, 255}},
    {"LIST_DISABLED", {47, 117, 39, 255}},
    {"LIST_SEL_FOCUSED", {255, 255, 0, 255}},
    {"LIST_SEL_NON_FOCUSED", {180, 180, 32, 255}},
    {"CHECK_BOX_FOCUSED", {0, 255, 0, 255}},
    {"CHECK_BOX_NON_FOCUSED", {47, 117, 39, 255}},
    {"CHECK_BOX_DISABLED", {0, 0, 0, 255}},
    {"IMAGE_GLOW_FOCUSED", {0, 255, 0, 255}},
    {"IMAGE_GLOW_ACTIVE", {255, 255, 255, 255}},
    {"ARROW", {0, 255, 0, 128}},
    {"SPLASH_PROGRESS_BG", {0, 0, 128, 128}},
    {"SPLASH_PROGRESS_FG", {0, 0, 255, 128}},
    {"TIPS_TEXT", {255, 255, 255, 255}},
};

// Bytes below 33 and from 128 up separate words (the terminating zero excepted).
bool IsBlank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Zero is not a blank, so the loop in ParseFour that skips blanks stops at the end of its
    // string.
    return u != 0 && (u < 33 || u >= 128);
}

bool IsDelimiter(char c) { return c == '=' || c == '{' || c == '}' || c == ';'; }

// Removes "//" comments (to the end of the line) and "/* */" comments; false when a block
// comment has no end.
bool StripComments(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) return false;
            i = end + 2;
        } else {
            out.push_back(text[i++]);
        }
    }
    text.swap(out);
    return true;
}

int FindKey(const std::string& key) {
    // Upper and lower case count as equal here.
    for (int i = 0; i < UICOLOR_COUNT; ++i)
        if (!StrICmp(BUILT_IN[i].key, key.c_str())) return i;
    return -1;
}

// The four numbers of an entry's braces: split at commas, each read as a decimal real and
// taken to the nearest integer; the low 8 bits are stored. False unless there are exactly four.
bool ParseFour(const std::string& value, tagUIColor& out) {
    // Starting with one empty piece, three commas make four pieces. "1,2,3," therefore passes, and
    // its empty last piece is read as 0.
    std::vector<std::string> pieces(1);
    for (char c : value) {
        if (c == ',') pieces.emplace_back();
        else pieces.back().push_back(c);
    }
    if (pieces.size() != 4) return false;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) {
        const char* p = pieces[i].c_str();
        while (IsBlank(*p)) ++p;
        // strtod stops at the first character that does not fit and gives 0 when there is no
        // number: "12x" is read as 12.
        const float real = static_cast<float>(std::strtod(p, nullptr));
        // Values outside 0..255 wrap instead of being limited: 256 is stored as 0, 300 as 44 and
        // -1 as 255.
        bytes[i] = static_cast<unsigned char>(static_cast<unsigned int>(FloatToInt(real)) & 0xFFu);
    }
    out.r = bytes[0];
    out.g = bytes[1];
    out.b = bytes[2];
    out.a = bytes[3];
    return true;
}

}  // namespace

// A new UICOLOR_ entry needs its initializer here too; without one it would start as all zeros,
// which is transparent.
tagUIColor UIColorTable[UICOLOR_COUNT] = {
    BUILT_IN[0].value,  BUILT_IN[1].value,  BUILT_IN[2].value,  BUILT_IN[3].value,  BUILT_IN[4].value,
    BUILT_IN[5].value,  BUILT_IN[6].value,  BUILT_IN[7].value,  BUILT_IN[8].value,  BUILT_IN[9].value,
    BUILT_IN[10].value, BUILT_IN[11].value, BUILT_IN[12].value, BUILT_IN[13].value, BUILT_IN[14].value,
    BUILT_IN[15].value, BUILT_IN[16].value, BUILT_IN[17].value, BUILT_IN[18].value, BUILT_IN[19].value,
    BUILT_IN[20].value, BUILT_IN[21].value, BUILT_IN[22].value, BUILT_IN[23].value, BUILT_IN[24].value,
    BUILT_IN[25].value,
};

const char* GetUIColorKey(int index) { return index >= 0 && index < UICOLOR_COUNT ? BUILT_IN[index].key : nullptr; }

const tagUIColor& GetBuiltInUIColor(int index) {
    // Static because a reference to it is returned; an index out of range gets this transparent
    // black.
    static const tagUIColor none{};
    return index >= 0 && index < UICOLOR_COUNT ? BUILT_IN[index].value : none;
}

void ResetUIColors() {
    for (int i = 0; i < UICOLOR_COUNT; ++i) UIColorTable[i] = BUILT_IN[i].value;
}

int ParseUIColors(const char* data, size_t size, tagUIColor table[UICOLOR_COUNT], const char** error) {
    const char* dummy = nullptr;
    // Refers to the caller's pointer or to the local one, so the failure paths can set a reason
    // without testing error for null.
    const char*& why = error ? *error : dummy;
    why = nullptr;
    if (!data || size < 1) {
        why = "the file is empty";
        return 0;
    }
    std::string text(data, size);
    // A zero byte is neither blank nor delimiter and would otherwise become part of a key.
    for (char& c : text)
        if (c == 0) c = ' ';
    if (!StripComments(text)) {
        why = "a \"/*\" comment has no end";
        return 0;
    }
    // Starting from the given table lets colours that the text does not name keep their values. A
    // key that occurs twice takes its last value.
    tagUIColor work[UICOLOR_COUNT];
    for (int i = 0; i < UICOLOR_COUNT; ++i) work[i] = table[i];
    size_t at = 0;
    const size_t end = text.size();
    for (;;) {
        while (at < end && IsBlank(text[at])) ++at;
        size_t keyEnd = at;
        while (keyEnd < end && !IsBlank(text[keyEnd]) && !IsDelimiter(text[keyEnd])) ++keyEnd;
        // The end of the text ends the list; so does a stray delimiter where a key should
        // stand (what follows it is not read).
        if (keyEnd == at) break;
        if (keyEnd - at > static_cast<size_t>(UICOLORS_TEXT_MAX)) {
            why = "a key is too long";
            return 0;
        }
        const int index = FindKey(text.substr(at, keyEnd - at));
        if (index < 0) {
            why = "unknown colour key";
            return 0;
        }
        // Text between the key and the first delimiter is skipped, but that delimiter must be the
        // brace: "MOUSE {" is accepted, "MOUSE = {" fails.
        size_t open = keyEnd;
        while (open < end && !IsDelimiter(text[open])) ++open;
        if (open >= end || text[open] != '{') {
            why = "a key is not followed by \"{\"";
            return 0;
        }
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos) {
            why = "a \"{\" has no closing \"}\"";
            return 0;
        }
        size_t valueStart = open + 1;
        while (valueStart < close && IsBlank(text[valueStart])) ++valueStart;
        // Leading blanks do not count towards the limit, trailing ones do.
        if (close - valueStart > static_cast<size_t>(UICOLORS_TEXT_MAX)) {
            why = "a value is too long";
            return 0;
        }
        if (!ParseFour(text.substr(valueStart, close - valueStart), work[index])) {
            why = "a colour does not hold exactly four numbers";
            return 0;
        }
        at = close + 1;
    }
    for (int i = 0; i < UICOLOR_COUNT; ++i) table[i] = work[i];
    return 1;
}

int LoadUIColors(const char* path) {
    std::vector<unsigned char> bytes;
    const char* why = nullptr;
    if (!CDisk::ReadWholeFile(path, bytes)) why = "the file cannot be read";
    else if (bytes.empty()) why = "the file is empty";
    else ParseUIColors(reinterpret_cast<const char*>(bytes.data()), bytes.size(), UIColorTable, &why);
    // The result of ParseUIColors is not needed: it leaves why null on success and sets it on
    // failure.
    if (why) {
        if (g_pLog) g_pLog->Error("Could not read the interface colours \"%s\": %s.", path, why);
        return 0;
    }
    return 1;
}
