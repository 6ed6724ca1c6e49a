#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Decodes a picture file (.tga, .pcx, .png, .jpg) held in memory into RGBA bytes, rows
// from the top. Works without a window.
class CPictureReader {
public:
    static constexpr int MAX_SIZE = 8192;   // pixels per side
    // extension: the file's, without the dot ("tga"). False with a reason on a bad picture.
    static bool Read(const unsigned char* data, size_t size, const char* extension,
                     int* width, int* height, std::vector<unsigned char>& rgba, std::string& error);
    // The size from the file's header alone, after the checks Read makes before it decodes.
    // size is the whole file's; of a type HeaderBytes names, only that many leading bytes
    // (or the whole file when shorter) need be in data.
    static bool ReadHeader(const unsigned char* data, size_t size, const char* extension, int* width, int* height,
                           std::string& error);
    // The leading bytes ReadHeader looks at in a file of that type; 0 when it may walk the whole file.
    static size_t HeaderBytes(const char* extension);
};
