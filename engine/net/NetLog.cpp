#include "engine/net/NetLog.h"
#include <cstdarg>
#include <cstdio>
#include "engine/Log.h"
#include "engine/Systems.h"

namespace {
void Emit(int warning, const char* format, va_list args) {
    if (!g_pLog) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    if (warning) g_pLog->Warning("%s", line);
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
