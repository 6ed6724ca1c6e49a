#pragma once
#include <string>
#include <vector>

class CDisk;
class CLog;

// The text-profile grammar shared by every profile reader: sections "Name { ... }" holding
// statements "key = value;", "key[i] = value;" and "key[i][j] = value;", with "//" and "/* */"
// comments. All routines work in place on a NUL-terminated text.
//
// Bytes are taken as signed characters: a blank is 1..32 or any byte of 128 and above;
// the delimiters are NUL, '=', '{', '}' and ';'; a line comment ends at any byte below 32
// or of 128 and above.

// Bounds of the grammar's fixed texts; a longer name, key or index, or value, is refused
// as a bad statement (the read fails and says so).
constexpr int PROFILE_NAME_MAX = 127;
constexpr int PROFILE_VALUE_MAX = 255;
constexpr int PROFILE_ERROR_MAX = 255;

// Reasons for a statement refused by those bounds.
extern const char* const PROFILE_REASON_VALUE_TOO_LONG;   // " <- VALUE TOO LONG (AT MOST 255 CHARACTERS)"
extern const char* const PROFILE_REASON_INDEX_TOO_LONG;   // " <- INDEX TOO LONG (AT MOST 127 CHARACTERS)"
// Reason for a real value that is not a decimal number of the float range.
extern const char* const PROFILE_REASON_NOT_DECIMAL;      // " <- ONLY DECIMAL NUMBERS ARE ALLOWED"

// Tokenizer.
char* SkipBlanks(char* text);
void TrimValue(char* text);
char* FindLineEnd(char* text);
char* FindWordEnd(char* text);                       // null when the word is empty
char* FindCharBeforeDelimiter(char* text, char c);   // null when a delimiter comes first
char* FindChar(char* text, char c);                  // null at the end of text
int StripComments(char* text);                       // 0 when a block comment has no end
void CopyErrorLine(char* destination, const char* statement);   // destination holds PROFILE_ERROR_MAX + 1
bool IsProfileBlank(char c);
bool IsProfileDelimiter(char c);
bool IsProfileLineEnd(char c);

// Statement forms. Each returns the position after the ';', or null when the text is not this
// statement. Outputs hold PROFILE_VALUE_MAX + 1 / PROFILE_NAME_MAX + 1 bytes.
// Keywords are compared without regard to case. A statement of the right form whose value or
// index exceeds its bound is refused (null) and remembered, so that the reader's error text
// for that statement names the bound instead of the parser's own reason.
char* ParseStatement(char* text, const char* keyword, char* value);
char* ParseIndexedStatement(char* text, const char* keyword, char* value, char* index);
char* ParseDoubleIndexedStatement(char* text, const char* keyword, char* value, char* first, char* second);

// Value kinds.
// A real: a decimal number read with atof rules in the "C" locale (the longest numeric prefix,
// 0.0 when there is none), stored as a float. false (out unchanged) for the forms that only the
// C library takes (nan, inf, hexadecimal) and for a number beyond the float range.
bool ParseReal(const char* value, float* out);
int ParseInteger(const char* value);     // atol rules, saturated at the int32 range
int ParseRealList(char* text, float* out, int minimum, int maximum);   // count, or -1 (also for a bad real)
int ParseStringList(char* text, std::vector<std::string>& out);        // count
int ParseBoolean(const char* value, int* out);                         // 0 when neither true nor false
// Case-insensitive lookup in a name table: the index, or -1.
int FindProfileName(const char* name, const char* const* names, int count);
// head + each name followed by ", ", the last by ")": the form of the reasons listing a table.
std::string MakeNameListReason(const char* head, const char* const* names, int count);

// One reader instance per profile kind, with its own context (error text, log, path).
// The reader walks the file's sections and hands each to the section parser.
class CTextProfileReader {
public:
    // Answers 1 when the section was parsed. sectionIndex is the position in the reader's
    // section table; for an indexed section ("ACTION[WALK]") indexName is the index as the
    // table names it (or as written when the section has no index table), otherwise null.
    using SectionParser = int (*)(CTextProfileReader& reader, void* record, char* sectionText,
                                  int sectionIndex, const char* indexName);

    struct Section {
        const char* name;
        int indexed;   // 1: only "name[index]" forms, written without blanks
        // Valid indices of an indexed section; the word must then be "%s[%s]" of one of them.
        // Without a table any non-empty index is accepted.
        const char* const* indexNames = nullptr;
        int indexCount = 0;
    };

    CTextProfileReader(const Section* sections, int sectionCount, SectionParser parser);

    // 1 when the whole file was read; every failure logged with the file's path (log may be null).
    int ReadFile(const char* path, void* record, CDisk* disk, CLog* log);
    // The same for a text already in memory; name stands for the path in the messages.
    int ReadBuffer(const char* name, const char* data, int size, void* record, CLog* log);

    // Walks the statements of a section: calls statement(reader, record, text) for each, which
    // answers the position after the statement, or null with the error text filled.
    using StatementParser = char* (*)(CTextProfileReader& reader, void* record, char* statement);
    int ParseSection(char* sectionText, void* record, StatementParser statement);

    // Error text for the current statement: the statement's text followed by the reason.
    // When the text would exceed PROFILE_ERROR_MAX, the statement is cut (ending in "...")
    // so that the reason stays whole.
    void SetError(const char* statement, const char* reason);
    void SetUnknownVariable(const char* statement) { SetError(statement, " <- UNKNOWN VARIABLE"); }
    const char* GetError() const { return error; }
    const char* GetPath() const { return path.c_str(); }
    CLog* GetLog() const { return log; }
    // The section being parsed: its name as written, and its position in the index table (-1 none).
    const char* GetSectionName() const { return sectionName; }
    int GetSectionSubIndex() const { return sectionSubIndex; }

private:
    // A read starts: the name shown in messages, the log, no error and no section yet.
    void StartRead(const char* name, CLog* log);
    // Parses size bytes read into text (size + 1 bytes, FastAlloc), NUL bytes as blanks; frees it.
    int ParseReadText(char* text, int size, void* record);
    int ParseText(char* text, void* record);
    // Section table entry matching word (length n); -1 when none. Fills the index outputs.
    int MatchSection(const char* word, int n, char* indexName, int* subIndex) const;

    const Section* sections;
    int sectionCount;
    SectionParser parser;
    CLog* log = nullptr;
    std::string path;
    char error[PROFILE_ERROR_MAX + 1] = {0};
    char sectionName[PROFILE_NAME_MAX + 1] = {0};
    int sectionSubIndex = -1;
};
