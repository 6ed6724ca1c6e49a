#include "app/WinMain.h"
#include "engine/Disk.h"

int main(int argc, char** argv) {
    CDisk::InitRoots();
    const std::string commandLine = BuildCommandLine(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
