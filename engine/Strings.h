#pragma once
#include <cstddef>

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

// Numbers read as the C library's atof/atol do in the "C" locale, whatever locale the process
// runs in: leading blanks skipped, the longest numeric prefix used, 0 when there is none.
// StrToLongC saturates at the int32 range (the original platform's long).
double StrToDoubleC(const char* text);
int StrToLongC(const char* text);
