// The dedicated server's console on any typed input: the bytes arrive on a pipe, the console
// splits them into chat lines and the server dialog runs each as a chat line or a command
// ("/players", "/kick NAME").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include "engine/Log.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "platform/ServerConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;   // fits in the pipe at once
    static CLog log;
    static std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    log.SetOutputMode(LOG_TO_BUFFER);
    g_pLog = &log;
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    if (size && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(ends[1]);
    {
        CServerConsole console(ends[0], sink, 0, &ServerDialogProc);
        console.Show();
        for (int i = 0; i < 32 && console.IsInputOpen() && !console.IsEnded(); ++i) console.Pump();
    }
    ::close(ends[0]);
    g_pLog = nullptr;
    return 0;
}
