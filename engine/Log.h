#pragma once
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// Output mode bits of CLog::SetOutputMode. The game passes 13 normally and 15 with "-debug".
enum : int {
    LOG_TO_FILE = 0x01,     // the log file in the user folder
    LOG_DEBUG = 0x02,       // Debug lines are written too
    LOG_TO_STDERR = 0x04,
    LOG_TO_BUFFER = 0x08,   // the text buffer that the server console reads
};

// Lines kept for the dedicated-server console. Every line carries a 3-character level
// prefix ("E: ", "W: ", "N: ", "D: ") that readers skip.
class CTextBuffer {
public:
    int GetLineCount() const;
    const char* GetLine(int index) const;   // null out of range
    void AddLine(const std::string& line);
    void Clear();
private:
    std::vector<std::string> lines;
};

class CMutex {
public:
    int Wait(unsigned int timeoutMs = 0xFFFFFFFFu);   // 1 when obtained
    void Release();
private:
    std::timed_mutex mutex;
};

class CLog {
public:
    CLog();
    ~CLog();

    // printf-style; player texts only ever pass as arguments.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Normal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetOutputMode(int mode);
    int GetOutputMode() const { return outputMode; }
    int OpenFile(const char* path);   // host path of the log file; 1 on success

    CTextBuffer* LockText();   // waits on the log's mutex
    void UnlockText();

    // Count of Error lines since start, for tests that require a clean run.
    int GetErrorCount() const { return errorCount; }
    int GetWarningCount() const { return warningCount; }
private:
    void Write(char level, const char* format, va_list args);

    int outputMode = 13;
    std::FILE* file = nullptr;
    CTextBuffer text;
    CMutex textMutex;
    std::mutex writeMutex;
    int errorCount = 0;
    int warningCount = 0;
};
