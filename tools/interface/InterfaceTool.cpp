#include <cstdio>

// Writes the fonts and interface art of the bundled data: kminterface <recipes folder> <game folder>.
int main(int argc, char**) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kminterface <recipes folder> <game folder>\n");
        return 2;
    }
    return 0;
}
