#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// First case-insensitive occurrence of needle in haystack, or null.
const char* stristr(const char* haystack, const char* needle);
char* stristr(char* haystack, const char* needle);

// Finds an option such as "-name:" in a command line and copies its value into buffer
// (at most limit - 1 characters, always terminated). The option must stand at the start
// of the line or after a blank, outside double-quoted spans, and is matched without regard to
// case. The value runs up to the next blank; a value in double quotes may hold blanks.
// Returns 1 when the option is present (buffer may then be empty), 0 when absent
// (buffer left empty).
int GetStringParm(const char* commandLine, const char* option, char* buffer, int limit);

// True when flag (such as "-windowed") stands in the line at the start or after a blank,
// outside double-quoted spans, followed by a blank, ':' or the end. Case-insensitive.
int HasCommandLineFlag(const char* commandLine, const char* flag);

// Bounded copy that always terminates (size is the destination's byte size).
void SafeCopy(char* destination, const char* source, std::size_t size);

// Case-insensitive comparison of whole strings (0 when equal). Only A..Z and a..z are folded,
// whatever the process locale.
int StrICmp(const char* a, const char* b);
char* StrLwr(char* text);   // A..Z to a..z in place; answers text
// The case fold behind every comparison above and below: A..Z to a..z, other bytes unchanged.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
// As StrICmp on at most n characters.
int StrNICmp(const char* a, const char* b, std::size_t n);
// The same comparison for texts that carry their length (bytes after a NUL count too).
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Sorting order without regard to case; texts that differ only in case follow their bytes.
bool LessNoCase(std::string_view a, std::string_view b);
std::string LowerCopy(std::string_view text);

// Numbers read as the C library's atof/atol do in the "C" locale, whatever locale the process
// runs in: leading blanks skipped, the longest numeric prefix used, 0 when there is none.
// StrToLongC saturates at the int32 range (the original platform's long).
double StrToDoubleC(const char* text);
// The whole of [begin, end) as a plain decimal ("-12.5", "3e-4": sign, digits, point, exponent)
// whose digits and power of ten are small enough to give strtod's double at once; false for
// every other text, which strtod must read (or refuse).
bool ReadPlainDecimal(const char* begin, const char* end, double* out);
int StrToLongC(const char* text);
