/*
 * Runs the dedicated server's dialog on an input descriptor and an output stream. Text set on the
 * dialog's items and list arrives in the two change hooks and goes out through WriteField and
 * WriteLine, while Pump turns input bytes into lines and hands them to the dialog procedure as
 * commands. Before Show, log lines wait in a queue and field changes are not written, since Show
 * reads the current texts itself. The signal handler only stores a number in a shared flag, which
 * the next Pump turns into a press of the quit button. After End no input is taken, though output
 * still goes out.
 */
#include "platform/ServerConsole.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <unistd.h>

namespace {
// volatile sig_atomic_t lets the handler store it while the main flow reads it; 0 means no signal
// is pending.
volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int signalNumber) { quitSignal = signalNumber; }

const char* const TITLE = "Kestrelmark 2003 - Dedicated Server";

struct tagField {
    int id;
    const char* label;
};
const tagField FIELDS[] = {
    {IDC_SERVER_NAME, "Server name:"},
    {IDC_SERVER_LOCATION, "Location:"},
    {IDC_SERVER_GAME_TYPE, "Game type:"},
    {IDC_SERVER_PLAYERS, "Connected players:"},
    {IDC_MATCH_PROGRESS, "Match progress:"},
};

const char* LabelOf(int id) {
    for (const tagField& field : FIELDS)
        if (field.id == id) return field.label;
    return nullptr;
}

enum : int { LINE_PLAIN, LINE_TITLE, LINE_FIELD, LINE_PROGRESS, LINE_WARNING };

// Texts reach the console from the network and the data: no byte may steer the terminal.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Without the cast, a signed char would make bytes from 128 up negative, so the letters of
        // UTF-8 names would be blanked as control codes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = ' ';
    }
    return out;
}

constexpr int MAX_READS_PER_FRAME = 16;   // bounds the work of one frame when input floods in
}

CServerConsole::CServerConsole(int inputDescriptor, std::FILE* outputStream, int isTerminal,
                               ServerDialogProcedure dialogProcedure)
    : input(inputDescriptor), inputIsTerminal(inputDescriptor >= 0 && ::isatty(inputDescriptor)),
      output(outputStream), terminal(isTerminal), procedure(dialogProcedure) {}

CServerConsole::~CServerConsole() { Flush(); }

CServerConsole* CServerConsole::Create(ServerDialogProcedure dialogProcedure) {
    // F_GETFD fails on a descriptor that is not open, so a server started with standard input
    // closed gets -1 and never polls it.
    const int in = ::fcntl(STDIN_FILENO, F_GETFD) == -1 ? -1 : STDIN_FILENO;
    return new (std::nothrow) CServerConsole(in, stdout, ::isatty(STDOUT_FILENO), dialogProcedure);
}

void CServerConsole::InstallQuitSignals() {
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;   // a second signal ends a server that hangs on its way out
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int CServerConsole::QuitRequested() { return quitSignal != 0; }

void CServerConsole::ClearQuitRequest() { quitSignal = 0; }

void CServerConsole::Show() {
    if (shown) return;
    shown = 1;
    WriteLine("", TITLE, LINE_TITLE);
    for (const std::string& line : queued) WriteLine("", line, LINE_PLAIN);
    queued.clear();
    char text[256];
    for (const tagField& field : FIELDS) {
        GetItemText(field.id, text, sizeof(text));
        WriteField(field.id, text);
    }
    GetItemText(IDC_SERVER_WARNING, text, sizeof(text));
    WriteField(IDC_SERVER_WARNING, text);
}

void CServerConsole::End() {
    if (ended) return;
    ended = 1;
    // The descriptor is only forgotten, not closed, as the console does not own it.
    input = -1;
    WriteLine("", "Stopping the server.", LINE_PLAIN);
}

void CServerConsole::Pump() {
    if (ended || !procedure) return;
    if (QuitRequested()) {
        // The flag stays set, so later calls press the button again until End or ClearQuitRequest
        // is called. Waiting input is left unread meanwhile.
        procedure(this, WM_COMMAND, MakeCommandParam(IDC_SERVER_QUIT, BN_CLICKED), 0);
        return;
    }
    ReadInput();
    std::vector<std::string> ready;
    // The batch leaves the member before any line runs, so nothing the dialog procedure sets off
    // can change the vector being walked. A line that ends the server leaves those after it unrun.
    ready.swap(lines);
    for (const std::string& line : ready) {
        if (ended) break;
        RunChatLine(line);
    }
}

void CServerConsole::ReadInput() {
    // Sixteen rounds of up to 512 bytes take at most 8192 bytes a frame; the rest waits for the
    // next one. An interrupted poll or read uses up a round too.
    for (int round = 0; round < MAX_READS_PER_FRAME && input >= 0; ++round) {
        pollfd entry = {input, POLLIN, 0};
        // A timeout of 0 makes poll answer at once, and reading only after it reports an event
        // keeps a blocking descriptor from stalling the frame.
        const int ready = ::poll(&entry, 1, 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            input = -1;
            break;
        }
        if (ready == 0) break;
        if (entry.revents & POLLNVAL) {
            input = -1;
            break;
        }
        char bytes[512];
        const ssize_t count = ::read(input, bytes, sizeof(bytes));
        if (count < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            EndInputLine();
            input = -1;
            break;
        }
        if (count == 0) {
            // End of input: the last line counts even without its line feed. The server goes
            // on; a terminal may be typed on again after Ctrl-D, a pipe or file is done.
            if (!pendingLine.empty() || pendingTooLong) EndInputLine();
            if (!inputIsTerminal || (entry.revents & POLLHUP)) input = -1;
            break;
        }
        TakeInputBytes(bytes, count);
    }
}

void CServerConsole::TakeInputBytes(const char* bytes, long count) {
    for (long i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            EndInputLine();
        } else if (c == '\r') {
            // Dropping carriage returns makes a line ending in CR LF give the same text as one
            // ending in LF.
            continue;
        } else if (static_cast<int>(pendingLine.size()) < MAX_INPUT_LINE) {
            pendingLine += c;
        } else {
            // Bytes past the limit are thrown away up to the next line feed: 300 typed bytes
            // become one line of the first 255, not two lines.
            pendingTooLong = 1;
        }
    }
}

void CServerConsole::EndInputLine() {
    lines.push_back(pendingLine);
    pendingLine.clear();
    pendingTooLong = 0;
}

void CServerConsole::RunChatLine(const std::string& line) {
    // The text goes into the chat item first, because the command that follows carries only the
    // control id and the notification.
    SetItemText(IDC_SERVER_CHAT, line.c_str());
    procedure(this, WM_COMMAND, MakeCommandParam(IDC_SERVER_CHAT, EN_VSCROLL), 0);
}

void CServerConsole::OnItemTextChanged(int id, const std::string& text) {
    if (shown) WriteField(id, text);
}

void CServerConsole::OnListLineAdded(int id, const std::string& text) {
    if (id != IDC_SERVER_LOG) return;
    if (shown) WriteLine("", text, LINE_PLAIN);
    else queued.push_back(text);
}

void CServerConsole::WriteField(int id, const std::string& text) {
    // An empty warning writes nothing, so clearing it adds no blank line. Ids without a label in
    // the table, the chat line among them, are not shown.
    if (id == IDC_SERVER_WARNING) {
        if (!text.empty()) WriteLine("", text, LINE_WARNING);
        return;
    }
    if (const char* label = LabelOf(id))
        WriteLine(label, text, id == IDC_MATCH_PROGRESS ? LINE_PROGRESS : LINE_FIELD);
}

void CServerConsole::WriteLine(const std::string& label, const std::string& text, int kind) {
    if (!output) return;
    const std::string value = Printable(text);
    if (!terminal) {
        if (!label.empty()) std::fprintf(output, "%s %s\n", label.c_str(), value.c_str());
        else std::fprintf(output, "%s\n", value.c_str());
    } else {
        // The match progress changes every second of a warm-up: a terminal keeps it on one line.
        if (kind == LINE_PROGRESS && lastWasProgress) std::fputs("\033[A\r\033[K", output);
        switch (kind) {
        case LINE_TITLE:
            std::fprintf(output, "\033[1m%s\033[0m\n", value.c_str());
            break;
        case LINE_WARNING:
            std::fprintf(output, "\033[1;33m%s\033[0m\n", value.c_str());
            break;
        default:
            if (!label.empty()) std::fprintf(output, "\033[1m%s\033[0m %s\n", label.c_str(), value.c_str());
            else std::fprintf(output, "%s\n", value.c_str());
            break;
        }
    }
    // The cursor may go up a line only when two progress lines follow each other; otherwise the
    // rewrite would wipe out a log line or another field.
    lastWasProgress = kind == LINE_PROGRESS;
    Flush();
}

void CServerConsole::Flush() {
    if (!output) return;
    // A closed output (the reader went away) stops the output, never the server.
    if (std::fflush(output) != 0 || std::ferror(output)) output = nullptr;
}
