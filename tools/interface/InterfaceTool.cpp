#include <cstdio>
#include <string>
#include "tools/interface/FontBuilder.h"
#include "tools/interface/GlyphRaster.h"
#include "tools/interface/InterfaceArt.h"
#include "tools/interface/InterfaceSounds.h"

// Writes the fonts and interface art of the bundled data: kminterface <recipes folder> <game folder>.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kminterface <recipes folder> <game folder>\n");
        return 2;
    }
    const std::string game = argv[2];
    const CGlyphRaster raster;
    int failures = 0;
    for (const tagFontLayout& font : INTERFACE_FONTS)
        if (!WriteFont(game, font, raster)) ++failures;
    failures += WriteInterfaceArt(game, raster);
    if (!WriteInterfaceSounds(game)) ++failures;
    return failures ? 1 : 0;
}
