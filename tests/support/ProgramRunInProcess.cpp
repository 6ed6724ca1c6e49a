/*
 * Runs the start-up inside the test process by calling WinMain, whose return value becomes the
 * exit code.
 */
#include "tests/support/ProgramRun.h"
#include <unistd.h>
#include "app/WinMain.h"
#include "tests/support/ProgramRunDetail.h"

// Only test programs that link the start-up (tests/app) call this.
tagProgramRun RunStartUpInProcess(const std::string& userFolder, const std::string& commandLine,
                                  const std::string& script) {
    const programrun::CScriptFile scriptFile(script);
    tagProgramRun run;
    {
        // WinMain shares this process's environment, so the block puts the old values back before
        // the log is read and later tests run.
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_VIDEO", "null");
        env.Set("KESTRELMARK_SCRIPT", scriptFile.Path());
        env.Set("XDG_CONFIG_HOME", userFolder + "/config");
        run.exitCode = WinMain(nullptr, nullptr, commandLine.c_str(), 1);
    }
    run.log = ReadTextFile(userFolder + "/kestrelmark.log");
    return run;
}
