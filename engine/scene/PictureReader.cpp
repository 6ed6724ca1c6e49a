#include "engine/scene/PictureReader.h"
#include <cstdint>
#include <cstring>
#include "engine/Strings.h"
#include "engine/backend/BackendModule.h"

namespace {
// The file type of an extension, as the decoders name it; null when none.
const char* PictureType(const char* extension) {
    if (!extension) return nullptr;
    if (!StrICmp(extension, "tga")) return "TGA";
    if (!StrICmp(extension, "pcx")) return "PCX";
    if (!StrICmp(extension, "png")) return "PNG";
    if (!StrICmp(extension, "jpg") || !StrICmp(extension, "jpeg")) return "JPG";
    if (!StrICmp(extension, "bmp")) return "BMP";
    return nullptr;
}

unsigned int Be16(const unsigned char* p) { return (static_cast<unsigned int>(p[0]) << 8) | p[1]; }
unsigned int Le16(const unsigned char* p) { return p[0] | (static_cast<unsigned int>(p[1]) << 8); }
size_t Be32(const unsigned char* p) {
    return (static_cast<size_t>(p[0]) << 24) | (static_cast<size_t>(p[1]) << 16) | (static_cast<size_t>(p[2]) << 8) | p[3];
}
}  // namespace

size_t CPictureReader::HeaderBytes(const char* extension) {
    const char* type = PictureType(extension);
    if (!type) return 0;
    if (!strcmp(type, "TGA")) return 18;
    if (!strcmp(type, "PCX")) return 128;
    if (!strcmp(type, "BMP")) return 26;
    return 0;   // PNG and JPEG: chunks and segments are walked through the file
}

bool CPictureReader::ReadHeader(const unsigned char* data, size_t size, const char* extension, int* width,
                                int* height, std::string& error) {
    if (!data || size == 0) { error = "empty file"; return false; }
    if (size > (256u << 20)) { error = "file too large"; return false; }
    const char* type = PictureType(extension);
    if (!type) { error = "not a picture type this program reads"; return false; }
    long long w = 0, h = 0;
    if (!strcmp(type, "TGA")) {
        // TGA has no signature: its header is checked whole before a decoder sees it.
        if (size < 18) { error = "truncated TGA header"; return false; }
        const int imageType = data[2];
        w = Le16(data + 12);
        h = Le16(data + 14);
        const int bpp = data[16];
        if (!(imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11)) {
            error = "unsupported TGA image type";
            return false;
        }
        if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad TGA size"; return false; }
        if (!(bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32)) { error = "bad TGA pixel depth"; return false; }
        // An uncompressed picture must hold all its pixels.
        if (imageType == 2 || imageType == 3) {
            const size_t need = 18 + static_cast<size_t>(data[0]) + static_cast<size_t>(w) * h * ((bpp + 7) / 8);
            if (size < need) { error = "truncated TGA pixels"; return false; }
        }
    } else if (!strcmp(type, "PNG")) {
        // Chunk lengths are checked before the decoder trusts them (a wild length makes it
        // allocate and wait).
        static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (size < 8 + 25 || std::memcmp(data, sig, 8) != 0) { error = "not a PNG picture"; return false; }
        size_t pos = 8;
        bool first = true;
        while (pos + 12 <= size) {
            const size_t length = Be32(data + pos);
            if (length > size - pos - 12) { error = "PNG chunk runs past the end of the file"; return false; }
            if (first) {
                if (std::memcmp(data + pos + 4, "IHDR", 4) != 0 || length < 13) { error = "PNG without a header chunk"; return false; }
                const size_t pw = Be32(data + pos + 8), ph = Be32(data + pos + 12);
                if (pw == 0 || ph == 0 || pw > MAX_SIZE || ph > MAX_SIZE) { error = "bad PNG size"; return false; }
                w = static_cast<long long>(pw);
                h = static_cast<long long>(ph);
                first = false;
            }
            if (!std::memcmp(data + pos + 4, "IEND", 4)) break;
            pos += 12 + length;
        }
    } else if (!strcmp(type, "PCX")) {
        if (size < 128 || data[0] != 0x0A) { error = "not a PCX picture"; return false; }
        w = static_cast<long long>(Le16(data + 8)) - Le16(data + 4) + 1;
        h = static_cast<long long>(Le16(data + 10)) - Le16(data + 6) + 1;
        if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad PCX size"; return false; }
        // The decoder reads the line length as a signed number: from 0x8000 on it asks for a
        // negative size. A line must also hold the picture's width.
        const int bits = data[3], planes = data[65], lineBytes = static_cast<int>(Le16(data + 66));
        if (bits < 1 || bits > 8 || planes < 1 || planes > 4 || lineBytes <= 0 || lineBytes > 0x7FFF ||
            static_cast<long long>(lineBytes) * 8 < w * bits) {
            error = "bad PCX line length";
            return false;
        }
    } else if (!strcmp(type, "JPG")) {
        if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) { error = "not a JPEG picture"; return false; }
        // The size is in the first start-of-frame segment; segments are walked by their lengths.
        size_t pos = 2;
        while (w == 0) {
            while (pos < size && data[pos] == 0xFF && pos + 1 < size && data[pos + 1] == 0xFF) ++pos;   // fill bytes
            if (pos + 4 > size || data[pos] != 0xFF) { error = "JPEG without a frame header"; return false; }
            const int marker = data[pos + 1];
            const size_t length = Be16(data + pos + 2);
            if (length < 2 || length > size - pos - 2) { error = "JPEG segment runs past the end of the file"; return false; }
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (length < 7) { error = "JPEG frame header too short"; return false; }
                h = Be16(data + pos + 5);
                w = Be16(data + pos + 7);
                if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad JPEG size"; return false; }
            } else if (marker == 0xDA || marker == 0xD9) {
                error = "JPEG without a frame header";
                return false;
            }
            pos += 2 + length;
        }
    } else {
        if (size < 26 || data[0] != 'B' || data[1] != 'M') { error = "not a BMP picture"; return false; }
        const auto le32 = [&](size_t at) {
            return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                                        (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24));
        };
        const uint32_t infoSize = static_cast<uint32_t>(le32(14));
        if (infoSize == 12) {
            w = Le16(data + 18);
            h = Le16(data + 20);
        } else {
            w = le32(18);
            h = le32(22);
            if (h < 0) h = -h;   // rows from the top
        }
        if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad BMP size"; return false; }
    }
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return true;
}

namespace {
// Uncompressed true-colour TGA of 24 bits, or of 32 with 8 alpha bits, rows left to right
// (what the bundled art is): decoded straight into the caller's buffer, with no surface and
// no format conversion between. False for every other kind, which goes to the decoder.
bool ReadPlainTga(const unsigned char* data, size_t size, int w, int h, std::vector<unsigned char>& rgba) {
    const int bpp = data[16], descriptor = data[17];
    const bool plain = data[1] == 0 && data[2] == 2 && (descriptor & 0x10) == 0 &&
                       ((bpp == 32 && (descriptor & 0x0F) == 8) || (bpp == 24 && (descriptor & 0x0F) == 0));
    if (!plain) return false;
    const size_t bytes = static_cast<size_t>(bpp / 8);
    const size_t start = 18 + static_cast<size_t>(data[0]);
    if (size < start + static_cast<size_t>(w) * h * bytes) return false;   // ReadHeader refused it already
    rgba.resize(static_cast<size_t>(w) * h * 4);
    const bool topDown = (descriptor & 0x20) != 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = data + start + static_cast<size_t>(topDown ? y : h - 1 - y) * w * bytes;
        unsigned char* out = rgba.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, in += bytes, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = bytes == 4 ? in[3] : 255;
        }
    }
    return true;
}
}  // namespace

bool CPictureReader::Read(const unsigned char* data, size_t size, const char* extension,
                          int* width, int* height, std::vector<unsigned char>& rgba, std::string& error) {
    rgba.clear();
    int headerW = 0, headerH = 0;
    if (!ReadHeader(data, size, extension, &headerW, &headerH, error)) return false;
    const char* type = PictureType(extension);
    if (!strcmp(type, "TGA") && ReadPlainTga(data, size, headerW, headerH, rgba)) {
        *width = headerW;
        *height = headerH;
        return true;
    }
    // Every other kind is decoded by the window module's picture library, opened on first need.
    std::string why;
    const tagBackendModule* module = LoadBackendModule(&why);
    if (!module) { error = "cannot decode: " + why; return false; }
    int w = 0, h = 0;
    if (!module->decodePicture(data, size, type, &w, &h, rgba, error)) { rgba.clear(); return false; }
    // The header's size is what the game was told at load; a decoder that disagrees is not trusted.
    if (w != headerW || h != headerH) {
        rgba.clear();
        error = "bad picture size";
        return false;
    }
    *width = w;
    *height = h;
    return true;
}
