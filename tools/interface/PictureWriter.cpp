/*
 * Encodes pictures in memory and writes them to disk: palette indices become a PCX, RGBA rows
 * become a TGA. Each writer first checks the dimensions against the buffer size and returns false
 * on a mismatch before touching the disk. It then builds the complete file in one byte vector,
 * with the header, run-length packets row by row and a trailer, and passes it to WriteBytes.
 */
#include "tools/interface/PictureWriter.h"
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Stores the low byte first and overwrites two existing bytes, so the vector must already reach
// past at + 1.
void Put16(std::vector<unsigned char>& out, size_t at, int value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    // The error code is not read here: a folder that could not be made shows up as a failed open
    // just below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        std::fprintf(stderr, "kminterface: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "kminterface: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WritePcx8(const std::string& path, int width, int height, const std::vector<unsigned char>& indices,
               const unsigned char palette[768]) {
    // The cast makes the product a size_t, so large dimensions do not overflow int before the
    // comparison.
    if (width <= 0 || height <= 0 || indices.size() != static_cast<size_t>(width) * height) return false;
    // Rows are padded to an even byte count, as readers expect.
    const int bytesPerLine = (width + 1) & ~1;
    std::vector<unsigned char> out(128, 0);
    out[0] = 10;   // maker
    out[1] = 5;    // version with a 256-colour palette
    out[2] = 1;    // run-length encoded
    out[3] = 8;    // bits per pixel
    Put16(out, 4, 0);
    Put16(out, 6, 0);
    // PCX stores the last column and row, not the size: a picture 640 wide gets 639 here.
    Put16(out, 8, width - 1);
    Put16(out, 10, height - 1);
    Put16(out, 12, 72);
    Put16(out, 14, 72);
    out[65] = 1;   // planes
    Put16(out, 66, bytesPerLine);
    Put16(out, 68, 1);   // colour palette
    // With an odd width the row has one byte more than the picture, and it stays 0 because the
    // copy stops at width. A width of 5 gives 6 bytes.
    std::vector<unsigned char> row(bytesPerLine, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = indices[static_cast<size_t>(y) * width + x];
        for (int x = 0; x < bytesPerLine;) {
            const unsigned char value = row[x];
            int run = 1;
            while (x + run < bytesPerLine && run < 63 && row[x + run] == value) ++run;
            // A byte with its two top bits set is read as a count, so a lone value from 0xC0 up
            // needs a count of 1: 0xC5 becomes C1 C5, while a lone 0x20 goes out as it is. The
            // count has six bits, hence the limit of 63.
            if (run > 1 || value >= 0xC0) out.push_back(static_cast<unsigned char>(0xC0 | run));
            out.push_back(value);
            x += run;
        }
    }
    // Readers find the palette by this marker, 769 bytes before the end of the file.
    out.push_back(12);
    out.insert(out.end(), palette, palette + 768);
    return WriteBytes(path, out);
}

bool WriteTga32(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    // The header holds each dimension in 16 bits, so larger ones are refused.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    std::vector<unsigned char> out(18, 0);
    out[2] = 10;   // run-length encoded true colour
    Put16(out, 12, width);
    Put16(out, 14, height);
    out[16] = 32;
    out[17] = 0x28;   // 8 alpha bits, rows from the top
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; };
    auto same = [](const unsigned char* a, const unsigned char* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    };
    // TGA keeps its pixels as blue, green, red, alpha, so the first three bytes swap ends.
    auto emit = [&](const unsigned char* p) {
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        out.push_back(p[3]);
    };
    // Packets never cross a row, which every reader accepts.
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 128 && same(pixel(x + run, y), pixel(x, y))) ++run;
            if (run > 1) {
                // The top bit marks a run and the low seven bits hold its length less one: three
                // equal pixels become 0x82 and one pixel.
                out.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
                emit(pixel(x, y));
                x += run;
                continue;
            }
            int raw = 1;
            // A literal packet ends before a pixel that equals its successor, so that pixel can
            // open the next run. A B C C gives a literal of two, A B, and then a run of two C.
            while (x + raw < width && raw < 128 &&
                   !(x + raw + 1 < width && same(pixel(x + raw, y), pixel(x + raw + 1, y))))
                ++raw;
            out.push_back(static_cast<unsigned char>(raw - 1));
            for (int i = 0; i < raw; ++i) emit(pixel(x + i, y));
            x += raw;
        }
    }
    // TGA 2.0 footer, so that readers need not guess.
    out.insert(out.end(), 8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // The array size includes the terminating zero, which the footer needs as the last of its 26
    // bytes.
    out.insert(out.end(), signature, signature + sizeof(signature));
    return WriteBytes(path, out);
}
