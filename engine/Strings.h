#pragma once
#include <cstddef>

// First case-insensitive occurrence of needle in haystack, or null.
const char* stristr(const char* haystack, const char* needle);
char* stristr(char* haystack, const char* needle);

// Finds an option such as "-name:" in a command line and copies its value into buffer
// (at most limit - 1 characters, always terminated). The option must stand at the start
// of the line or after a blank, and is matched without regard to case. The value runs up
// to the next blank; a value in double quotes may hold blanks.
// Returns 1 when the option is present (buffer may then be empty), 0 when absent
// (buffer left empty).
int GetStringParm(const char* commandLine, const char* option, char* buffer, int limit);

// True when flag (such as "-windowed") stands in the line at the start or after a blank,
// followed by a blank, ':' or the end. Case-insensitive.
int HasCommandLineFlag(const char* commandLine, const char* flag);

// Bounded copy that always terminates (size is the destination's byte size).
void SafeCopy(char* destination, const char* source, std::size_t size);

// Case-insensitive comparison of whole strings (0 when equal).
int StrICmp(const char* a, const char* b);
