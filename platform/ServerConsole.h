#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "platform/DialogWindow.h"

// Control ids of the dedicated-server dialog; the console shows the same fields.
enum : int {
    IDC_SERVER_LOG = 1001,        // list: the engine log's lines
    IDC_SERVER_CHAT = 1002,       // edit: the chat and command line
    IDC_SERVER_QUIT = 1003,       // button: ends the program
    IDC_SET_SERVER_NAME = 1004,   // hidden buttons, no action
    IDC_CHANGE_LOCATION = 1006,
    IDC_CHANGE_GAME_MODE = 1007,
    IDC_SERVER_NAME = 1005,       // statics
    IDC_SERVER_LOCATION = 1008,
    IDC_SERVER_GAME_TYPE = 1009,
    IDC_SERVER_PLAYERS = 1010,
    IDC_MATCH_PROGRESS = 1011,
    IDC_SERVER_WARNING = 1015,    // the low-performance warning
};

// Dialog messages and the notifications of a WM_COMMAND (high word of wParam; the low
// word is the control id).
enum : unsigned int { WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111 };
enum : unsigned int { BN_CLICKED = 0, EN_VSCROLL = 0x0602 };
inline long MakeCommandParam(int id, unsigned int notification) {
    return static_cast<long>((static_cast<unsigned long>(notification & 0xFFFFu) << 16) | (id & 0xFFFF));
}

using ServerDialogProcedure = int (*)(CDialogWindow* dialog, unsigned int message, long wParam, long lParam);

// The dedicated server's dialog as a console: the fields and the log lines are written to
// an output stream as they change (a terminal gets labels in bold and the match progress
// kept on one line; anything else plain lines), and the chat line is read from an input
// descriptor without ever waiting. Each complete input line is handed to the dialog
// procedure as Enter in the chat line; SIGINT and SIGTERM press QUIT.
class CServerConsole : public CDialogWindow {
public:
    static constexpr int MAX_INPUT_LINE = 255;   // what the chat line holds; the rest is dropped

    // input: -1 for none. terminal: the output is a terminal.
    CServerConsole(int input, std::FILE* output, int terminal, ServerDialogProcedure procedure);
    ~CServerConsole() override;
    CServerConsole(const CServerConsole&) = delete;
    CServerConsole& operator=(const CServerConsole&) = delete;

    // On standard input and output; null without memory.
    static CServerConsole* Create(ServerDialogProcedure procedure);

    void Show();   // writes the title, the log lines so far and the fields; later changes follow as they come
    // One frame of the dialog's messages: a pending quit signal, then every complete line
    // waiting on the input. Never waits.
    void Pump();
    void End();   // QUIT or close: no more input is taken
    int IsEnded() const { return ended; }
    int IsInputOpen() const { return input >= 0; }

    // SIGINT and SIGTERM ask to quit (a second one ends the process as usual); SIGPIPE is
    // ignored, so that a closed output only stops the output.
    static void InstallQuitSignals();
    static int QuitRequested();
    static void ClearQuitRequest();

protected:
    void OnItemTextChanged(int id, const std::string& text) override;
    void OnListLineAdded(int id, const std::string& text) override;

private:
    void ReadInput();
    void TakeInputBytes(const char* bytes, long count);
    void EndInputLine();
    void RunChatLine(const std::string& line);
    void WriteField(int id, const std::string& text);
    void WriteLine(const std::string& label, const std::string& text, int kind);
    void Flush();

    int input;
    int inputIsTerminal;
    std::FILE* output;
    int terminal;
    ServerDialogProcedure procedure;
    int shown = 0;
    int ended = 0;
    int lastWasProgress = 0;   // the last line written is the match progress (a terminal rewrites it)
    std::string pendingLine;
    int pendingTooLong = 0;
    std::vector<std::string> queued;   // log lines that came before the console was shown
    std::vector<std::string> lines;    // complete input lines of this frame
};
