/*
 * Answers --help before anything is set up; otherwise readies the disk roots, joins the arguments
 * into one line and returns WinMain's exit code.
 */
#include "app/WinMain.h"
#include "engine/Disk.h"
#include "game/StartSettings.h"
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--help") == 0) {
            std::fputs(CommandLineHelp(), stdout);
            return 0;
        }
    }
    CDisk::InitRoots();
    const std::string commandLine = BuildCommandLine(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
