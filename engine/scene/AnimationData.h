#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "engine/scene/TextReader.h"

class CLog;

// A keyed bone animation (.skl, or the own timeline of a model): per track (a bone name)
// a rotation and an optional move for every frame, sampled from the keys at load time.
//
//   SKL 1
//   frames 20 rate 15
//   key Head 0 rot 0 0 0
//   key Head 10 rot -20 0 0 move 0 1 0
class CAnimationData {
public:
    static constexpr int MAX_FRAMES = 10000;
    static constexpr int MAX_TRACKS = 256;
    static constexpr size_t MAX_SAMPLES = 1u << 22;   // frames x tracks

    unsigned int serial = 0;
    int frames = 0;
    float rate = 30.0f;                    // frames per second
    std::vector<std::string> tracks;       // bone names
    std::vector<float> rot;                // (frame * tracks + track) * 4, quaternions
    std::vector<float> move;               // (frame * tracks + track) * 3

    int FindTrack(const char* name) const;
    int GetTrackCount() const { return static_cast<int>(tracks.size()); }
    // Rotation and move of a track at a frame (fractional frames blend; clamped to the range).
    void Sample(int track, float frame, float q[4], float m[3]) const;
    // Sample in two steps, for many tracks at one frame: where the frame falls (the stored
    // frames either side and how far between), then each track there.
    struct tagFramePick {
        int a = 0, b = 0;
        float t = 0.0f;
        bool none = true;   // no frames: every track at rest
    };
    tagFramePick Pick(float frame) const;
    void SampleAt(int track, const tagFramePick& at, float q[4], float m[3]) const;

    // Reads a .skl file. Null (reason logged) on a bad file.
    static std::shared_ptr<CAnimationData> Read(const unsigned char* data, size_t size, const char* name, CLog* log);

    // Statement reader shared with the model format: "frames", "rate" and "key" lines.
    class CBuilder {
    public:
        // 1 handled, 0 not an animation statement, -1 bad (error set).
        int Statement(const CTextReader::Line& line, std::string& error);
        // Samples the keys. False (error set) when keys were given without frames.
        bool Finish(CAnimationData& out, std::string& error);
        bool Empty() const { return keys.empty() && frames == 0; }
    private:
        struct tagKey { int track; int frame; float rot[4]; float move[3]; int hasMove; };
        std::vector<std::string> tracks;
        std::vector<tagKey> keys;
        int frames = 0;
        float rate = 30.0f;
    };
};
