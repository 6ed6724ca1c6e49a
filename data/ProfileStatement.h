#pragma once
#include <string>
#include "data/TextProfile.h"

// One statement as a profile's statement parser tries its keywords on it. Each Try answers
// true when the statement was this keyword: then Result() is the position after it, or null
// when the value was refused (the reader's error text then holds the statement and reason).
class CProfileStatement {
public:
    CProfileStatement(CTextProfileReader& reader, char* text) : reader(reader), text(text) {}

    bool Simple(const char* keyword) { return (next = ParseStatement(text, keyword, value)) != nullptr; }
    bool Indexed(const char* keyword) { return (next = ParseIndexedStatement(text, keyword, value, index)) != nullptr; }
    bool DoubleIndexed(const char* keyword) {
        return (next = ParseDoubleIndexedStatement(text, keyword, value, index, second)) != nullptr;
    }

    bool Real(const char* keyword, float* out) {
        if (!Simple(keyword)) return false;
        return RealValue(out);
    }
    // The matched statement's value as a real; refused when it is not a decimal number.
    bool RealValue(float* out) {
        if (!ParseReal(value, out)) Fail(PROFILE_REASON_NOT_DECIMAL);
        return true;
    }
    bool Integer(const char* keyword, int* out) {
        if (!Simple(keyword)) return false;
        *out = ParseInteger(value);
        return true;
    }
    bool String(const char* keyword, std::string* out) {
        if (!Simple(keyword)) return false;
        *out = value;
        return true;
    }
    bool Boolean(const char* keyword, int* out) {
        if (!Simple(keyword)) return false;
        if (!ParseBoolean(value, out)) Fail(" <- USE \"TRUE\" OR \"FALSE\".");
        return true;
    }

    // Refuses the matched statement with a reason; answers true for "handled".
    bool Fail(const char* reason) {
        reader.SetError(text, reason);
        failed = true;
        return true;
    }
    bool Fail(const std::string& reason) { return Fail(reason.c_str()); }

    char* Result() const { return failed ? nullptr : next; }
    char* Unknown() {
        reader.SetUnknownVariable(text);
        return nullptr;
    }

    char value[PROFILE_VALUE_MAX + 1] = {0};
    char index[PROFILE_NAME_MAX + 1] = {0};
    char second[PROFILE_NAME_MAX + 1] = {0};

private:
    CTextProfileReader& reader;
    char* text;
    char* next = nullptr;
    bool failed = false;
};
