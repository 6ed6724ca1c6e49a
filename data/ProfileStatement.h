#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include "data/TextProfile.h"
#include "engine/Strings.h"

// One statement as a profile's statement parser tries its keywords on it. Each Try answers
// true when the statement was this keyword: then Result() is the position after it, or null
// when the value was refused (the reader's error text then holds the statement and reason).
class CProfileStatement {
public:
    // The statement's first word is found once: a parser tries dozens of keywords on it,
    // and a keyword that is not that word needs no parse.
    CProfileStatement(CTextProfileReader& reader, char* text) : reader(reader), text(text) {
        value[0] = index[0] = second[0] = 0;
        word = SkipBlanks(text);
        wordEnd = FindWordEnd(word);
        if (wordEnd) bracket = static_cast<char*>(std::memchr(word, '[', static_cast<size_t>(wordEnd - word)));
    }

    bool Simple(const char* keyword) {
        next = Names(wordEnd, keyword) ? ParseStatement(text, keyword, value) : nullptr;
        return next != nullptr;
    }
    bool Indexed(const char* keyword) {
        next = Names(bracket, keyword) ? ParseIndexedStatement(text, keyword, value, index) : nullptr;
        return next != nullptr;
    }
    bool DoubleIndexed(const char* keyword) {
        next = Names(bracket, keyword) ? ParseDoubleIndexedStatement(text, keyword, value, index, second) : nullptr;
        return next != nullptr;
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
    // The statement's first letter folded to lower case; 0 when it does not begin with a word.
    char Lead() const { return wordEnd ? AsciiLower(*word) : 0; }
    char* Unknown() {
        reader.SetUnknownVariable(text);
        return nullptr;
    }

    // Texts, set by the statement that matched (empty until then; left unfilled past their end).
    char value[PROFILE_VALUE_MAX + 1];
    char index[PROFILE_NAME_MAX + 1];
    char second[PROFILE_NAME_MAX + 1];

private:
    // The statement's key up to end (the word's end, or its '[') is keyword, ignoring case.
    bool Names(const char* end, const char* keyword) const {
        if (!end || !keyword || AsciiLower(*word) != AsciiLower(*keyword)) return false;
        return EqualNoCase(std::string_view(word, static_cast<size_t>(end - word)), keyword);
    }

    CTextProfileReader& reader;
    char* text;
    char* word = nullptr;
    char* wordEnd = nullptr;   // null when the statement does not begin with a word
    char* bracket = nullptr;   // the first '[' inside the word, or null
    char* next = nullptr;
    bool failed = false;
};

// One keyword of a section and the function that reads its statement into a record: true when
// the statement was this keyword (then its value is stored, or the statement was refused).
template <class Record>
struct CProfileKeyword {
    const char* keyword;
    bool (*read)(CProfileStatement& st, const char* keyword, Record& record);
};

// Tries a section's keywords in table order (the first that matches decides) and answers what
// the section parser answers: the position after the statement, or null.
// A keyword whose first letter is not the statement's is passed over without a call: every
// reader takes its statement only by its own keyword (an empty keyword: a reader of many names).
template <class Record, size_t N>
char* ParseKeywords(CProfileStatement& st, const CProfileKeyword<Record> (&table)[N], Record& record) {
    const char lead = st.Lead();
    for (const CProfileKeyword<Record>& k : table) {
        if (k.keyword[0] && AsciiLower(k.keyword[0]) != lead) continue;
        if (k.read(st, k.keyword, record)) return st.Result();
    }
    return st.Unknown();
}

// Readers of one plain field, for the tables: RealField<&CRecord::field> and so on.
template <class T>
struct CProfileMember;
template <class R, class F>
struct CProfileMember<F R::*> {
    using Record = R;
};
template <auto Field>
bool RealField(CProfileStatement& st, const char* keyword, typename CProfileMember<decltype(Field)>::Record& r) {
    return st.Real(keyword, &(r.*Field));
}
template <auto Field>
bool IntegerField(CProfileStatement& st, const char* keyword, typename CProfileMember<decltype(Field)>::Record& r) {
    return st.Integer(keyword, &(r.*Field));
}
template <auto Field>
bool StringField(CProfileStatement& st, const char* keyword, typename CProfileMember<decltype(Field)>::Record& r) {
    return st.String(keyword, &(r.*Field));
}
template <auto Field>
bool BooleanField(CProfileStatement& st, const char* keyword, typename CProfileMember<decltype(Field)>::Record& r) {
    return st.Boolean(keyword, &(r.*Field));
}
// "key = a, b, ...;" replacing a list that needs at least one element, refused with reason.
template <auto Field, const char* Reason>
bool NameListField(CProfileStatement& st, const char* keyword, typename CProfileMember<decltype(Field)>::Record& r) {
    if (!st.Simple(keyword)) return false;
    if (ParseStringList(st.value, r.*Field) < 1) st.Fail(Reason);
    return true;
}
