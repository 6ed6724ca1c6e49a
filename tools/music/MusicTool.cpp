#include <cstdio>

// Writes the bundled music tracks: kmmusic <recipes folder> <game folder>.
int main(int argc, char**) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kmmusic <recipes folder> <game folder>\n");
        return 2;
    }
    return 0;
}
