#include <cstdio>
#include "engine/Disk.h"

int main() {
    CDisk::InitRoots();
    std::printf("Kestrelmark\n");
    return 0;
}
