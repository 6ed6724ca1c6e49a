/*
 * Starts the built executable as a child process, waits for it to end and returns its exit code
 * with the text of its log. Script and settings reach the child through environment variables, so
 * both are in place before the spawn.
 */
#include "tests/support/ProgramRun.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "engine/Disk.h"

extern char** environ;

#include "tests/support/ProgramRunDetail.h"

std::string ReadTextFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

tagProgramRun RunProgramBinary(const std::string& userFolder, const std::vector<std::string>& arguments,
                               const std::string& script, const std::string& gameFolder) {
    const programrun::CScriptFile scriptFile(script);
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_VIDEO", "null");
        env.Set("KESTRELMARK_SCRIPT", scriptFile.Path());
        env.Set("KESTRELMARK_HOME", userFolder);
        env.Set("KESTRELMARK_GAME", gameFolder.empty() ? std::string(KM_GAME_DATA_DIR) : gameFolder);
        env.Set("XDG_CONFIG_HOME", userFolder + "/config");
        const std::string binary = std::string(KM_BINARY_DIR) + "/kestrelmark";
        std::vector<std::string> args = {binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of args, so args must not change after this loop.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // A failed spawn or a child ended by a signal leaves exitCode at -1.
            if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        }
    }
    run.log = ReadTextFile(userFolder + "/kestrelmark.log");
    return run;
}
