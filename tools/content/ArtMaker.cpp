/*
 * Pictures, sounds and level maps are computed from recipes and level data and returned as plain
 * arrays, with no file access. Pictures and maps are rows of four bytes per pixel, top row first
 * and alpha last; sounds are one channel of 16-bit samples. The random parts come from a hash of
 * seed and index instead of a running generator, so a value does not depend on the order in which
 * pixels are computed.
 */
#include "tools/content/ArtMaker.h"
#include <algorithm>
#include <cmath>
#include "engine/scene/LevelData.h"
#include "engine/scene/SceneMath.h"

namespace {
const float kPi = 3.14159265358979f;
float Unit(unsigned int seed, unsigned int i) { return scenemath::HashUnit(seed, i); }

// Values hashed at the four surrounding grid points are blended, first along x and then along y.
// The weight 3f² - 2f³ is flat at both ends, so no creases show along the grid lines: a fraction
// of 0.5 stays 0.5, and 0.25 becomes about 0.156.
float SmoothNoise(unsigned int seed, float x, float y) {
    // Floor is needed because a plain cast rounds towards zero: -0.3 must fall in cell -1 with the
    // fraction 0.7.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    auto at = [&](int a, int b) { return Unit(seed, static_cast<unsigned int>(a * 7919 + b * 104729)); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const float bot = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bot - top) * sy;
}
}  // namespace

// An unknown pattern name matches no branch and gives an even area of the first colour and alpha.
std::vector<unsigned char> CArtMaker::Picture(const tagPictureRecipe& s) {
    std::vector<unsigned char> px(static_cast<size_t>(s.width) * s.height * 4);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // Samples are taken at pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and
            // 0.875, which is symmetric about the middle.
            const float u = (x + 0.5f) / s.width, v = (y + 0.5f) / s.height;
            const float dx = u - 0.5f, dy = v - 0.5f, d = std::sqrt(dx * dx + dy * dy) * 2;   // 0 centre, 1 edge
            float k = 0;          // 0 colour, 1 colour2
            float a = s.alpha;
            if (s.pattern == "gradient") k = v;
            else if (s.pattern == "checker") k = ((x / 8 + y / 8) % 2) ? 1.0f : 0.0f;
            else if (s.pattern == "ring") { k = std::fabs(d - 0.8f) < 0.1f ? 0.0f : 1.0f; a = k > 0.5f ? s.alpha2 : s.alpha; }
            else if (s.pattern == "spot") {
                // The noise moves the rim of the spot between 0.75 and 1 of the full radius, so
                // its outline is uneven.
                const float n = 0.75f + 0.25f * SmoothNoise(s.seed, u * 6, v * 6);
                k = std::clamp(d / n, 0.0f, 1.0f);
                // Squaring k keeps the alpha near its centre value for longer: halfway out it has
                // changed by only a quarter.
                a = s.alpha + (s.alpha2 - s.alpha) * k * k;
            } else if (s.pattern == "noise") k = SmoothNoise(s.seed, u * 8, v * 8) * 0.6f + SmoothNoise(s.seed + 1, u * 32, v * 32) * 0.4f;
            else if (s.pattern == "cross") {
                // The limit on d leaves a gap in the middle, so the lines do not cover the centre
                // point.
                const bool line = (std::fabs(dx) < 0.02f || std::fabs(dy) < 0.02f) && d > 0.15f;
                k = line ? 0.0f : 1.0f;
                a = line ? s.alpha : s.alpha2;
            } else if (s.pattern == "arrows") {
                // A 4 x 4 sheet: frame k points (12 - k) x 22.5 degrees clockwise from up.
                const int cell = (y * 4 / s.height) * 4 + x * 4 / s.width;
                // These are coordinates within one cell from -1 to 1, with cv growing upwards
                // although picture rows grow downwards.
                const float cu = (u * 4 - std::floor(u * 4)) * 2 - 1, cv = 1 - (v * 4 - std::floor(v * 4)) * 2;
                const float turn = (12 - cell) * 22.5f * kPi / 180.0f;
                // The sample point is turned counterclockwise, which makes the arrow appear turned
                // clockwise. Cell 12 has no turn and points up; cell 8 has 4 * 22.5 = 90 degrees
                // and points right.
                const float rx = cu * std::cos(turn) - cv * std::sin(turn), ry = cu * std::sin(turn) + cv * std::cos(turn);
                const bool shaft = std::fabs(rx) < 0.1f && ry > -0.7f && ry < 0.25f;
                // The head narrows from a half width of 0.44 at its base to 0 at the tip, where ry
                // is 0.8.
                const bool head = ry >= 0.25f && ry < 0.8f && std::fabs(rx) < (0.8f - ry) * 0.8f;
                k = shaft || head ? 0.0f : 1.0f;
                a = shaft || head ? s.alpha : s.alpha2;
            } else if (s.pattern == "frame") {
                const bool edge = x < 2 || y < 2 || x >= s.width - 2 || y >= s.height - 2;
                k = edge ? 0.0f : 1.0f;
            }
            unsigned char* p = &px[(static_cast<size_t>(y) * s.width + x) * 4];
            for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(s.colour[i] + (s.colour2[i] - s.colour[i]) * k));
            p[3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    }
    return px;
}

std::vector<short> CArtMaker::Sound(const tagSoundRecipe& s) {
    // At least one sample is made, so a length of zero still gives a usable array and p never
    // divides by zero.
    const int n = std::max(1, static_cast<int>(s.length * s.rate));
    std::vector<short> out(n);
    float phase = 0, low = 0, low2 = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / s.rate, p = static_cast<float>(i) / n;
        const float f = s.to > 0 ? s.freq + (s.to - s.freq) * p : s.freq;
        // The phase is summed step by step because the frequency may glide. Computing it from the
        // time and the current frequency would make the wave jump. Only the fraction is kept, so
        // precision does not fade in long sounds.
        phase += f / s.rate;
        phase -= std::floor(phase);
        const float white = Unit(s.seed, static_cast<unsigned int>(i)) * 2 - 1;
        float v;
        if (s.shape == "square") v = phase < 0.5f ? 0.6f : -0.6f;
        else if (s.shape == "saw") v = phase * 2 - 1;
        else if (s.shape == "noise") v = white;
        else if (s.shape == "rumble") {
            // Two low-pass steps in a row leave only the slow part of the noise, and the factor 12
            // makes up for the level lost. Both filter values must carry over from sample to
            // sample.
            low += (white - low) * 0.02f;
            low2 += (low - low2) * 0.05f;
            v = low2 * 12;
        } else if (s.shape == "chirp") v = std::sin(2 * kPi * phase) * (0.5f + 0.5f * std::sin(2 * kPi * 12 * t));
        else v = std::sin(2 * kPi * phase);
        float env = 1;
        if (s.attack > 0 && t < s.attack) env = t / s.attack;
        if (!s.loop) {
            const float rest = s.length - t;
            const float decay = s.decay > 0 ? s.decay : s.length;
            // The fade covers the last part of the sound only: with a length of 1 s and a decay of
            // 0.25 s, the level at 0.9 s is 0.1 / 0.25 = 0.4. Without a decay time it runs over
            // the whole length.
            if (rest < decay) env *= std::max(0.0f, rest / decay);
        } else {
            // Loops fade at both ends over a few milliseconds so the seam does not click.
            const float edge = 0.005f;
            env = std::min({1.0f, t / edge, (s.length - t) / edge});
        }
        // The clamp comes before the scaling, so a loud recipe is cut off at 32000 and cannot wrap
        // around in 16 bits.
        const float x = std::clamp(v * env * s.volume, -1.0f, 1.0f);
        out[i] = static_cast<short>(std::lround(x * 32000));
    }
    return out;
}

std::vector<unsigned char> CArtMaker::LevelMap(const CLevelData& L, int width, int height) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 4);
    // The lower limit of 1 keeps a flat level from dividing by zero in the height tint.
    const float span = std::max(L.maxHeight - L.minHeight, 1.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Top row is the north edge (+z).
            const float wx = ((x + 0.5f) / width - 0.5f) * 2 * L.HalfX();
            const float wz = (0.5f - (y + 0.5f) / height) * 2 * L.HalfZ();
            // The clamp keeps a point on the far edge, or a rounding error there, inside the cell
            // arrays.
            const int cx = std::clamp(static_cast<int>((wx + L.HalfX()) / L.cellSize), 0, L.cellsX - 1);
            const int cz = std::clamp(static_cast<int>((wz + L.HalfZ()) / L.cellSize), 0, L.cellsZ - 1);
            const size_t idx = static_cast<size_t>(cz) * L.cellsX + cx;
            float c[3] = {0.45f, 0.55f, 0.3f};
            for (size_t li = 0; li < L.layers.size(); ++li) {
                // Layers are laid over each other in order: a weight of 255 hides all below it and
                // 0 changes nothing, so their order matters.
                const float k = L.layerMaps[li][idx] / 255.0f;
                for (int i = 0; i < 3; ++i) c[i] += (L.layers[li].colour[i] / 255.0f - c[i]) * k;
            }
            float n[3];
            L.Normal(wx, wz, n);
            const float light[3] = {-0.5f, 0.75f, 0.43f};
            // Level ground with the normal (0, 1, 0) gives 0.55 + 0.6 * 0.75 = 1.0 and keeps its
            // colour. Slopes turned to the light get brighter, the others darker.
            const float shade = std::clamp(0.55f + 0.6f * scenemath::Dot3(n, light), 0.3f, 1.2f);
            const float h = L.Height(wx, wz);
            const float tint = 0.85f + 0.3f * (h - L.minHeight) / span;
            for (int i = 0; i < 3; ++i) c[i] *= shade * tint;
            const float p[3] = {wx, h, wz};
            const int w = L.FindWater(p, 0);
            if (w >= 0) {
                // Water replaces the ground colour and darkens with depth, from a factor of 1.1 at
                // the shore to 0.7 at 40 units and below.
                const float depth = std::clamp((L.waters[w].surface - h) / 40.0f, 0.0f, 1.0f);
                for (int i = 0; i < 3; ++i) c[i] = (L.waters[w].colour[i] / 255.0f) * (1.1f - 0.4f * depth);
            }
            unsigned char* o = &px[(static_cast<size_t>(y) * width + x) * 4];
            // Shade and tint together can reach 1.2 * 1.15 = 1.38, so the colour is clamped before
            // it becomes a byte.
            for (int i = 0; i < 3; ++i) o[i] = static_cast<unsigned char>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255));
            o[3] = 255;
        }
    }
    // Terrain objects as dark dots.
    for (const auto& obj : L.objects) {
        // This reverses the mapping from pixel to world used above, so an object at the origin
        // lands in the middle of the map.
        const int x = static_cast<int>((obj.pos[0] / (2 * L.HalfX()) + 0.5f) * width);
        const int y = static_cast<int>((0.5f - obj.pos[2] / (2 * L.HalfZ())) * height);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        unsigned char* o = &px[(static_cast<size_t>(y) * width + x) * 4];
        // The dot darkens what is already there, so objects that share a pixel make it darker
        // still. Alpha stays at 255.
        for (int i = 0; i < 3; ++i) o[i] = static_cast<unsigned char>(o[i] * 0.45f);
    }
    return px;
}
