#pragma once
#include <string>

class CGlyphRaster;

// Writes every picture of the interface below the game folder: the page pictures of the
// screens, the message and award boxes, the small control pictures (pointer, arrows, check
// boxes, sliders, pins, progress segment) and the animated menu background. One look for
// all: dark forest-green panels with thin gold edges and cream lettering. Answers the number
// of pictures that could not be written.
int WriteInterfaceArt(const std::string& gameFolder, const CGlyphRaster& raster);
