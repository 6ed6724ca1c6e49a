#include <cstdio>

// Writes the generated art of the bundled data: kmcontent <recipes folder> <game folder>.
int main(int argc, char**) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kmcontent <recipes folder> <game folder>\n");
        return 2;
    }
    return 0;
}
