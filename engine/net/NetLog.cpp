/*
 * Formats a message into one line and passes it to the log method for its level; the three public
 * functions differ only in that level.
 */
#include "engine/net/NetLog.h"
#include <cstdarg>
#include <cstdio>
#include "engine/Log.h"
#include "engine/Systems.h"

namespace {
// level: 0 debug, 1 warning, 2 error.
void Emit(int level, const char* format, va_list args) {
    if (!g_pLog) return;
    char line[512];
    // Longer text is cut to 511 characters.
    std::vsnprintf(line, sizeof line, format, args);
    // Passed through "%s" so percent signs in the text are not read as formats.
    if (level == 2) g_pLog->Error("%s", line);
    else if (level == 1) g_pLog->Warning("%s", line);
    else g_pLog->Debug("%s", line);
}
}

void NetLogDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(0, format, args);
    va_end(args);
}

void NetLogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(1, format, args);
    va_end(args);
}

void NetLogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(2, format, args);
    va_end(args);
}
