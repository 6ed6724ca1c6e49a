/*
 * Drives the log through its public calls and compares what the text buffer and the log file then
 * hold. Lines() copies the buffer out under the log's lock, so most checks compare plain strings
 * after the lock is gone. The remaining tests hold the lock themselves, to look at line indices
 * after old lines drop out and to log from two threads at once.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "engine/Log.h"
#include "tests/support/TempUserFolder.h"

namespace {
std::vector<std::string> Lines(CLog& log) {
    std::vector<std::string> lines;
    CTextBuffer* text = log.LockText();
    // GetLine answers null for an index whose text is gone, and a std::string can't be built from
    // null, hence the placeholder.
    for (int i = 0; i < text->GetLineCount(); ++i) lines.push_back(text->GetLine(i) ? text->GetLine(i) : "<dropped>");
    log.UnlockText();
    return lines;
}
}

TEST(Log, LevelsAndOutputModes) {
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER | LOG_TO_FILE);
    log.Error("bad %d", 1);
    log.Warning("careful %s", "now");
    log.Normal("plain");
    log.Debug("hidden");   // mode 13 hides Debug
    log.SetOutputMode(LOG_TO_BUFFER | LOG_TO_FILE | LOG_DEBUG);
    log.Debug("shown %.1f", 2.5);
    const std::vector<std::string> expected = {"E: bad 1", "W: careful now", "N: plain", "D: shown 2.5"};
    EXPECT_EQ(Lines(log), expected);
    EXPECT_EQ(log.GetErrorCount(), 1);
    EXPECT_EQ(log.GetWarningCount(), 1);
    // Together these two pin a bit: 15 has it and 13 does not, so LOG_DEBUG includes the bit of
    // value 2.
    EXPECT_EQ(13 & LOG_DEBUG, 0);
    EXPECT_NE(15 & LOG_DEBUG, 0);
    EXPECT_NE(13 & LOG_TO_BUFFER, 0);
}

TEST(Log, LinesAreCleanAndTheFileHoldsThem) {
    CTempUserFolder user;
    CLog log;
    ASSERT_EQ(log.OpenFile(user.File("test.log").c_str()), 1);
    log.SetOutputMode(LOG_TO_BUFFER | LOG_TO_FILE);
    // A player text with line breaks and a terminal command cannot forge lines.
    log.Normal("%s", "Bob: hi\nE: fake error\x1b[2J");
    log.Normal("%s", "trailing break\n");
    log.Normal("%s", "%s %n");   // texts pass as arguments, never as the format
    // The first message becomes two entries, each with its own "N: ", and the escape byte becomes
    // a space. A break at the very end adds no empty entry.
    const std::vector<std::string> expected = {"N: Bob: hi", "N: E: fake error [2J", "N: trailing break", "N: %s %n"};
    EXPECT_EQ(Lines(log), expected);
    EXPECT_EQ(log.GetErrorCount(), 0);

    // The log is still open here, so its lines must reach the file without waiting for a close.
    std::ifstream in(user.File("test.log"));
    std::vector<std::string> fileLines;
    for (std::string line; std::getline(in, line);) fileLines.push_back(line);
    EXPECT_EQ(fileLines, expected);

    // Long messages are kept whole.
    const std::string longText(5000, 'x');
    log.Normal("%s", longText.c_str());
    EXPECT_EQ(Lines(log).back(), "N: " + longText);
}

TEST(Log, BufferKeepsIndicesWhenOldLinesGo) {
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    for (int i = 0; i < CTextBuffer::MAX_LINES + 10; ++i) log.Normal("line %d", i);
    CTextBuffer* text = log.LockText();
    EXPECT_EQ(text->GetLineCount(), CTextBuffer::MAX_LINES + 10);
    EXPECT_EQ(text->GetLine(9), nullptr);
    EXPECT_STREQ(text->GetLine(10), "N: line 10");
    EXPECT_STREQ(text->GetLine(CTextBuffer::MAX_LINES + 9), ("N: line " + std::to_string(CTextBuffer::MAX_LINES + 9)).c_str());
    EXPECT_EQ(text->GetLine(CTextBuffer::MAX_LINES + 10), nullptr);
    log.UnlockText();
}

TEST(Log, ReaderHoldingTheTextMayLogWhileOthersLog) {
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !stop; ++i) log.Normal("worker %d", i);
    });
    for (int i = 0; i < 200; ++i) {
        CTextBuffer* text = log.LockText();
        const int count = text->GetLineCount();
        log.Normal("console saw %d", count);   // logging while holding the text must not deadlock
        log.UnlockText();
    }
    // Ends the writer's loop early. The join must come before log goes out of scope, since the
    // thread uses it by reference.
    stop = true;
    writer.join();
    CMutex mutex;
    EXPECT_EQ(mutex.Wait(10), 1);
    mutex.Release();
}
