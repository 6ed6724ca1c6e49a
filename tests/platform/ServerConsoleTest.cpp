/*
 * Drives the dedicated server's text console from both ends. Bytes written into a pipe are its
 * keyboard, and a memory stream collects what it prints. Pump reads the pipe and hands whole lines
 * and quit requests to the dialog procedure, here RecordingProc, which stores each call for the
 * tests to compare. Field and log changes go the other way, straight to the output, once Show has
 * been called. The quit request is a static flag set by a signal, so it outlives a console and has
 * to be cleared between tests.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/ServerConsole.h"
#include "platform/Window.h"

namespace {
// What the dialog procedure was handed: message, control, notification and the chat text.
struct tagCall {
    unsigned int message;
    int id;
    unsigned int notification;
    std::string chat;
};
// Global because the dialog procedure is a plain function with no place for a pointer to the
// fixture.
std::vector<tagCall> calls;

int RecordingProc(CDialogWindow* dialog, unsigned int message, long wParam, long) {
    char text[300];
    dialog->GetItemText(IDC_SERVER_CHAT, text, sizeof(text));
    // wParam packs two 16-bit numbers: the control in the low half and the notification in the
    // high half. 0x00020005 would be control 5 with notification 2.
    calls.push_back({message, static_cast<int>(wParam & 0xFFFF), static_cast<unsigned int>((wParam >> 16) & 0xFFFF), text});
    if (message == WM_COMMAND && (wParam & 0xFFFF) == IDC_SERVER_QUIT) static_cast<CServerConsole*>(dialog)->End();
    return 1;
}

// A console fed through a pipe and writing into memory.
class ServerConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        CServerConsole::ClearQuitRequest();
        ASSERT_EQ(::pipe(fds), 0);
        // The stream owns buffer and size and brings them up to date only on a flush or close,
        // which is why Output flushes before it reads them.
        output = open_memstream(&buffer, &size);
        ASSERT_NE(output, nullptr);
    }
    void TearDown() override {
        // The console goes first, as it still refers to the pipe and the stream. The stream must
        // be closed before its buffer is freed.
        console.reset();
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        std::fclose(output);
        std::free(buffer);
        CServerConsole::ClearQuitRequest();
    }
    void Open(int terminal = 0) { console = std::make_unique<CServerConsole>(fds[0], output, terminal, &RecordingProc); }
    // The same thread writes and later pumps, so the text must fit into the pipe's buffer; a
    // larger write would block for good.
    void Type(const std::string& bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void CloseInput() {
        ::close(fds[1]);
        // Marks the end as closed, so TearDown does not close the same number twice.
        fds[1] = -1;
    }
    std::string Output() {
        std::fflush(output);
        return std::string(buffer, size);
    }
    std::vector<std::string> ChatLines() const {
        std::vector<std::string> lines;
        for (const tagCall& c : calls)
            if (c.message == WM_COMMAND && c.id == IDC_SERVER_CHAT && c.notification == EN_VSCROLL) lines.push_back(c.chat);
        return lines;
    }

    int fds[2] = {-1, -1};
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* output = nullptr;
    std::unique_ptr<CServerConsole> console;
};
}

TEST_F(ServerConsoleTest, CompleteInputLinesBecomeEnterInTheChatLine) {
    Open();
    console->Pump();   // nothing typed: returns at once
    EXPECT_TRUE(calls.empty());

    // The carriage return is dropped with the line feed. "hello wor" has no line end yet, so it is
    // held back until the next write completes it to "hello world"; the second line feed there
    // then gives an empty line.
    Type("/players\r\nhello wor");
    console->Pump();
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"/players"}));
    Type("ld\n\n");
    console->Pump();
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"/players", "hello world", ""}));

    // A line longer than the chat line holds is cut; what follows it is a new line.
    calls.clear();
    // The x's beyond MAX_INPUT_LINE are dropped up to the line feed and do not come back as a
    // second line.
    Type(std::string(400, 'x') + "\nnext\n");
    console->Pump();
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{std::string(CServerConsole::MAX_INPUT_LINE, 'x'), "next"}));
}

TEST_F(ServerConsoleTest, EndOfInputDoesNotStopTheServer) {
    Open();
    Type("/kick Bob");
    CloseInput();
    console->Pump();
    // The last line counts without its line feed; then the input is done, the console goes on.
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"/kick Bob"}));
    EXPECT_EQ(console->IsInputOpen(), 0);
    EXPECT_EQ(console->IsEnded(), 0);
    console->Pump();
    // The unfinished line was delivered once, and pumping a finished input does not deliver it
    // again.
    EXPECT_EQ(calls.size(), 1u);

    // Without any input at all.
    CServerConsole noInput(-1, output, 0, &RecordingProc);
    noInput.Pump();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ServerConsoleTest, QuitSignalsPressQuit) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        calls.clear();
        Open();
        // Must come before the raise: the default action of both signals would end the test
        // program.
        CServerConsole::InstallQuitSignals();
        ASSERT_EQ(CServerConsole::QuitRequested(), 0);
        std::raise(signalNumber);
        EXPECT_EQ(CServerConsole::QuitRequested(), 1);
        // A typed line and a quit request now wait together. Only the quit is recorded, so it is
        // handled first and the line is never passed on.
        Type("/players\n");
        console->Pump();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, static_cast<unsigned int>(WM_COMMAND));
        EXPECT_EQ(calls[0].id, IDC_SERVER_QUIT);
        EXPECT_EQ(console->IsEnded(), 1);
        console->Pump();   // ended: no more input is taken
        EXPECT_EQ(calls.size(), 1u);
        CServerConsole::ClearQuitRequest();
    }
}

TEST_F(ServerConsoleTest, PlainOutputShowsFieldsAndLogLinesAsTheyChange) {
    Open();
    console->AddListLine(IDC_SERVER_LOG, "Server started.");
    console->SetItemText(IDC_SERVER_NAME, "Deer Camp");
    console->SetItemText(IDC_SERVER_LOCATION, "Pine Ridge");
    console->SetItemText(IDC_SERVER_GAME_TYPE, "Most Points Hunt");
    console->SetItemText(IDC_SERVER_PLAYERS, "0 / 8");
    console->SetItemText(IDC_MATCH_PROGRESS, "0min / 20min");
    EXPECT_EQ(Output(), "");   // nothing before the console is shown
    console->Show();
    EXPECT_EQ(Output(),
              "Kestrelmark 2003 - Dedicated Server\n"
              "Server started.\n"
              "Server name: Deer Camp\n"
              "Location: Pine Ridge\n"
              "Game type: Most Points Hunt\n"
              "Connected players: 0 / 8\n"
              "Match progress: 0min / 20min\n");

    // Remembers the length so far, so that the comparison below sees only the new output.
    const size_t before = Output().size();
    console->SetItemText(IDC_SERVER_NAME, "Deer Camp");   // the same text: not written again
    console->SetItemText(IDC_SERVER_PLAYERS, "1 / 8");
    // The escape byte comes out as a space, which leaves the rest of the sequence as harmless
    // text.
    console->AddListLine(IDC_SERVER_LOG, "[Bob] hi\x1b[2J");   // no byte may steer the terminal
    console->SetItemText(IDC_SERVER_WARNING, "WARNING: Low performance.");
    // Clearing the warning prints nothing; an empty line would only clutter a log.
    console->SetItemText(IDC_SERVER_WARNING, "");
    console->SetItemText(IDC_SERVER_CHAT, "typed");            // the chat line is not a field
    console->SetItemText(IDC_MATCH_PROGRESS, "1min / 20min");
    console->SetItemText(IDC_MATCH_PROGRESS, "2min / 20min");
    EXPECT_EQ(Output().substr(before),
              "Connected players: 1 / 8\n"
              "[Bob] hi [2J\n"
              "WARNING: Low performance.\n"
              "Match progress: 1min / 20min\n"
              "Match progress: 2min / 20min\n");
}

TEST_F(ServerConsoleTest, ATerminalKeepsTheProgressOnOneLine) {
    Open(1);
    console->Show();
    const size_t before = Output().size();
    console->SetItemText(IDC_MATCH_PROGRESS, "waiting for players... (42)");
    console->SetItemText(IDC_MATCH_PROGRESS, "waiting for players... (41)");
    // After a log line the progress is no longer the last line on the screen, so the next change
    // is written as a new line without moving the cursor up. In the earlier changes, \033[A goes
    // up one line, \r to its start, and \033[K erases it.
    console->AddListLine(IDC_SERVER_LOG, "a log line");
    console->SetItemText(IDC_MATCH_PROGRESS, "0min / 20min");
    // Show ended on the progress line, so already the first change takes its place.
    EXPECT_EQ(Output().substr(before),
              "\033[A\r\033[K\033[1mMatch progress:\033[0m waiting for players... (42)\n"
              "\033[A\r\033[K\033[1mMatch progress:\033[0m waiting for players... (41)\n"
              "a log line\n"
              "\033[1mMatch progress:\033[0m 0min / 20min\n");
}

TEST_F(ServerConsoleTest, AClosedOutputStopsOnlyTheOutput) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    // The reading end is already closed, so whatever is flushed into this stream fails with EPIPE.
    std::FILE* gone = ::fdopen(out[1], "w");
    ASSERT_NE(gone, nullptr);
    CServerConsole::InstallQuitSignals();   // SIGPIPE ignored
    {
        // The block destroys the console before its stream is closed below.
        CServerConsole closed(fds[0], gone, 0, &RecordingProc);
        closed.Show();
        closed.AddListLine(IDC_SERVER_LOG, "nobody reads this");
        Type("/players\n");
        closed.Pump();
    }
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"/players"}));
    std::fclose(gone);
}
