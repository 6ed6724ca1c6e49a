/*
 * Turns a printf-style message into lines and sends them to the places the output mode selects: a
 * file, stderr and a bounded text in memory. The four level methods all go through Write, which
 * filters, counts, formats, splits and then delivers. writeMutex guards the file and its problem
 * text, and textMutex guards the text; Write lets go of the first before taking the second.
 * Readers of the text must bracket their use with LockText and UnlockText.
 */
#include "engine/Log.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

int CTextBuffer::GetLineCount() const { return dropped + static_cast<int>(lines.size()); }

const char* CTextBuffer::GetLine(int index) const {
    // Indexes count from the first line ever added, so a line keeps its index when older ones fall
    // out. With 5 lines dropped, index 5 is lines[0], and 0 to 4 give null.
    const int local = index - dropped;
    if (local < 0 || local >= static_cast<int>(lines.size())) return nullptr;
    return lines[local].c_str();
}

void CTextBuffer::AddLine(const std::string& line) {
    lines.push_back(line);
    while (static_cast<int>(lines.size()) > MAX_LINES) {
        lines.pop_front();
        ++dropped;
    }
}

void CTextBuffer::Clear() {
    // Cleared lines count as dropped, so their indexes are not given to later lines.
    dropped += static_cast<int>(lines.size());
    lines.clear();
}

int CMutex::Wait(unsigned int timeoutMs) {
    // The largest unsigned value means wait without limit; with other values, 0 reports that the
    // time ran out.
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
    // Cleared so that an open that fails without setting errno is reported as EIO, not as some
    // earlier error.
    errno = 0;
    file = path ? std::fopen(path, "w") : nullptr;
    fileProblem.clear();
    if (!file) fileProblem = path ? std::strerror(errno ? errno : EIO) : "no file named";
    return file ? 1 : 0;
}

std::string CLog::GetFileProblem() const {
    std::lock_guard<std::mutex> lock(writeMutex);
    return fileProblem;
}

void CLog::SetOutputMode(int mode) { outputMode = mode; }

CTextBuffer* CLog::LockText() {
    // Returns with the mutex held, so each call needs its UnlockText.
    textMutex.Wait();
    return &text;
}

void CLog::UnlockText() { textMutex.Release(); }

void CLog::Write(char level, const char* format, va_list args) {
    // Read once, so that the whole message follows one mode.
    const int mode = outputMode;
    if (level == 'D' && !(mode & LOG_DEBUG)) return;
    if (level == 'E') ++errorCount;
    if (level == 'W') ++warningCount;

    // Format into a stack buffer; fall back to the heap for long messages (bounded).
    constexpr int MAX_MESSAGE = 64 * 1024;
    char small[1024];
    std::vector<char> large;
    char* message = small;
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof(small), format ? format : "", args);
    // n leaves out the terminator: 1023 characters fit in small, 1024 do not.
    if (n >= static_cast<int>(sizeof(small))) {
        if (n > MAX_MESSAGE) n = MAX_MESSAGE;
        large.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(large.data(), large.size(), format ? format : "", again);
        message = large.data();
    } else if (n < 0) {
        small[0] = 0;
    }
    va_end(again);

    // One output line per line of the message; a trailing line break adds no empty line.
    std::vector<std::string> out;
    std::string current;
    for (const char* p = message; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') { out.push_back(current); current.clear(); continue; }
        if (c == '\r' && p[1] == '\n') continue;
        current += (c < 32 && c != '\t') || c == 127 ? ' ' : static_cast<char>(c);
    }
    // "a\n" gives one line, "a\n\n" gives "a" and an empty line, and an empty message still gives
    // one empty line.
    if (!current.empty() || out.empty()) out.push_back(current);

    const char prefix[4] = {level, ':', ' ', 0};
    {
        std::lock_guard<std::mutex> lock(writeMutex);
        bool fileFailed = false;
        for (const std::string& line : out) {
            if ((mode & LOG_TO_FILE) && file && std::fprintf(file, "%s%s\n", prefix, line.c_str()) < 0) fileFailed = true;
            if (mode & LOG_TO_STDERR) std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
        }
        if ((mode & LOG_TO_FILE) && file && std::fflush(file) != 0) fileFailed = true;
        if (fileFailed) {
            // Said once, on the terminal (the file is what fails); the file is not written again.
            const int error = errno ? errno : EIO;
            fileProblem = std::strerror(error);
            std::fclose(file);
            file = nullptr;
            std::fprintf(stderr, "E: The log file cannot be written any more (%s).\n",
                         fileProblem.c_str());
        }
    }
    // The text mutex is taken on its own: a reader holding the text may log without deadlock.
    if (mode & LOG_TO_BUFFER) {
        textMutex.Wait();
        for (const std::string& line : out) text.AddLine(prefix + line);
        textMutex.Release();
    }
}

#define KM_LOG_BODY(level) \
    va_list args; \
    va_start(args, format); \
    Write(level, format, args); \
    va_end(args)

void CLog::Error(const char* format, ...) { KM_LOG_BODY('E'); }
void CLog::Warning(const char* format, ...) { KM_LOG_BODY('W'); }
void CLog::Normal(const char* format, ...) { KM_LOG_BODY('N'); }
void CLog::Debug(const char* format, ...) { KM_LOG_BODY('D'); }
