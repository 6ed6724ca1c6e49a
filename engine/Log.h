#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

// Output mode bits of CLog::SetOutputMode. The game passes 13 normally and 15 with "-debug".
enum : int {
    LOG_TO_FILE = 0x01,     // the log file in the user folder
    LOG_DEBUG = 0x02,       // Debug lines are written too
    LOG_TO_STDERR = 0x04,
    LOG_TO_BUFFER = 0x08,   // the text buffer that the server console reads
};

// Lines kept for the dedicated-server console. Every line carries a 3-character level
// prefix ("E: ", "W: ", "N: ", "D: ") that readers skip.
// Line indices count every line ever added, so a reader can go on from the last index it
// saw. Only the newest MAX_LINES lines are kept: older indices answer null.
class CTextBuffer {
public:
    static constexpr int MAX_LINES = 4096;

    int GetLineCount() const;               // lines added so far
    const char* GetLine(int index) const;   // null out of range or no longer kept
    void AddLine(const std::string& line);
    void Clear();                           // forgets the kept lines; the count goes on
private:
    std::deque<std::string> lines;
    int dropped = 0;   // lines no longer kept at the front
};

class CMutex {
public:
    int Wait(unsigned int timeoutMs = 0xFFFFFFFFu);   // 1 when obtained
    void Release();
private:
    // Recursive, so that code holding the text may still log.
    std::recursive_timed_mutex mutex;
};

class CLog {
public:
    CLog();
    ~CLog();

    // printf-style; player texts only ever pass as arguments. A message holding line breaks
    // becomes several lines; other control characters are written as blanks, so that no text
    // can forge lines or send terminal commands.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Normal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetOutputMode(int mode);
    int GetOutputMode() const { return outputMode; }
    int OpenFile(const char* path);   // host path of the log file; 1 on success
    // Why the log file could not be opened or written (the system's reason); empty while it works.
    std::string GetFileProblem() const;

    CTextBuffer* LockText();   // waits on the log's mutex
    void UnlockText();

    // Count of Error lines since start, for tests that require a clean run.
    int GetErrorCount() const { return errorCount; }
    int GetWarningCount() const { return warningCount; }
private:
    void Write(char level, const char* format, va_list args);

    std::atomic<int> outputMode{13};
    std::FILE* file = nullptr;
    std::string fileProblem;   // under writeMutex
    CTextBuffer text;
    CMutex textMutex;
    mutable std::mutex writeMutex;
    std::atomic<int> errorCount{0};
    std::atomic<int> warningCount{0};
};
