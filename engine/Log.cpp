/*
 * Formats printf-style messages and hands each to the log file, stderr and the in-memory text, as
 * the output mode bits select. The four level methods all end in Write, which counts errors and
 * warnings and holds writeMutex while it outputs. The in-memory text has its own mutex, so a
 * reader must pair LockText with UnlockText around its use of the lines.
 */
#include "engine/Log.h"
#include <chrono>
#include <cstring>

int CTextBuffer::GetLineCount() const { return static_cast<int>(lines.size()); }

const char* CTextBuffer::GetLine(int index) const {
    if (index < 0 || index >= static_cast<int>(lines.size())) return nullptr;
    return lines[index].c_str();
}

void CTextBuffer::AddLine(const std::string& line) { lines.push_back(line); }

void CTextBuffer::Clear() { lines.clear(); }

int CMutex::Wait(unsigned int timeoutMs) {
    // The all-ones timeout waits without limit; with any other value, 0 means the lock was not
    // obtained and must not be released.
    if (timeoutMs == 0xFFFFFFFFu) { mutex.lock(); return 1; }
    return mutex.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? 1 : 0;
}

void CMutex::Release() { mutex.unlock(); }

CLog::CLog() = default;

CLog::~CLog() {
    if (file) std::fclose(file);
}

int CLog::OpenFile(const char* path) {
    std::lock_guard<std::mutex> lock(writeMutex);
    if (file) std::fclose(file);
    // Mode "w" empties an existing file; after a failed open the null pointer makes Write skip
    // file output.
    file = std::fopen(path, "w");
    return file ? 1 : 0;
}

void CLog::SetOutputMode(int mode) { outputMode = mode; }

CTextBuffer* CLog::LockText() {
    textMutex.Wait();
    return &text;
}

void CLog::UnlockText() { textMutex.Release(); }

void CLog::Write(char level, const char* format, va_list args) {
    if (level == 'D' && !(outputMode & LOG_DEBUG)) return;
    char line[2048];
    // Cuts a message to 2047 characters plus the NUL.
    std::vsnprintf(line, sizeof(line), format ? format : "", args);
    std::lock_guard<std::mutex> lock(writeMutex);
    if (level == 'E') ++errorCount;
    if (level == 'W') ++warningCount;
    // Flushed per line, so a crash loses little.
    if ((outputMode & LOG_TO_FILE) && file) { std::fprintf(file, "%c: %s\n", level, line); std::fflush(file); }
    if (outputMode & LOG_TO_STDERR) std::fprintf(stderr, "%c: %s\n", level, line);
    if (outputMode & LOG_TO_BUFFER) {
        char prefixed[2056];
        std::snprintf(prefixed, sizeof(prefixed), "%c: %s", level, line);
        textMutex.Wait();
        text.AddLine(prefixed);
        textMutex.Release();
    }
}

// A macro because va_start must run in the variadic function itself.
#define KM_LOG_BODY(level) \
    va_list args; \
    va_start(args, format); \
    Write(level, format, args); \
    va_end(args)

void CLog::Error(const char* format, ...) { KM_LOG_BODY('E'); }
void CLog::Warning(const char* format, ...) { KM_LOG_BODY('W'); }
void CLog::Normal(const char* format, ...) { KM_LOG_BODY('N'); }
void CLog::Debug(const char* format, ...) { KM_LOG_BODY('D'); }
