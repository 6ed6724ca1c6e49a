#pragma once
#include <string>
#include <vector>

// Writers of the two picture formats of the interface art. Paths are host paths; the folders
// are made as needed. Both answer false (with a message on stderr) when the file cannot be written.

// 8-bit PCX (version 5, run-length encoded) with a 256-entry palette of r, g, b bytes.
bool WritePcx8(const std::string& path, int width, int height, const std::vector<unsigned char>& indices,
               const unsigned char palette[768]);

// 32-bit TGA (run-length encoded true colour, top-left origin, 8 alpha bits) from RGBA rows.
bool WriteTga32(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);
