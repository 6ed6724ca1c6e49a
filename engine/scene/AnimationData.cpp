/*
 * Turns a text animation into a dense table of rotations and translations, one entry per frame and
 * track, and samples it at fractional frames. Read parses the file, feeds its lines to the
 * builder's Statement, which collects sparse keys, and then calls Finish, which fills in the
 * frames between them. Afterwards Pick turns a time into two frames and a weight, and SampleAt
 * blends the stored entries, so sampling never searches keys.
 */
#include "engine/scene/AnimationData.h"
#include <algorithm>
#include <cmath>
#include "engine/Log.h"
#include "engine/scene/SceneMath.h"
#include "engine/Strings.h"

using namespace scenemath;

namespace {
unsigned int g_animationSerial = 0;
}

// Ignores case. The -1 for a null or unknown name can go straight to SampleAt, which then gives
// the rest pose.
int CAnimationData::FindTrack(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!StrICmp(tracks[i].c_str(), name)) return static_cast<int>(i);
    return -1;
}

// Pick does not depend on the track, so one pick can serve SampleAt for many tracks of the same
// frame.
void CAnimationData::Sample(int track, float frame, float q[4], float m[3]) const { SampleAt(track, Pick(frame), q, m); }

// With 10 frames, 3.25 gives frames 3 and 4 with weight 0.25, and 12 is held at frame 9 with
// weight 0. Negative, NaN and infinite input all go to frame 0. The none flag is cleared only once
// the frames are valid.
CAnimationData::tagFramePick CAnimationData::Pick(float frame) const {
    tagFramePick at;
    if (frames <= 0) return at;
    if (!std::isfinite(frame) || frame < 0) frame = 0;
    const float last = static_cast<float>(frames - 1);
    if (frame > last) frame = last;
    at.a = static_cast<int>(frame);
    at.b = at.a + 1 < frames ? at.a + 1 : at.a;
    at.t = frame - at.a;
    at.none = false;
    return at;
}

// The identity rotation and zero translation are set first, so a bad track or an empty pick still
// leaves usable output.
void CAnimationData::SampleAt(int track, const tagFramePick& at, float q[4], float m[3]) const {
    q[0] = q[1] = q[2] = 0; q[3] = 1;
    m[0] = m[1] = m[2] = 0;
    const int n = GetTrackCount();
    if (track < 0 || track >= n || at.none) return;
    // Tracks lie side by side within a frame: with 3 tracks, frame 2 and track 1 start at (2 * 3 +
    // 1) * 4 = 28 in rot and at 21 in move.
    const float* qa = &rot[(static_cast<size_t>(at.a) * n + track) * 4];
    const float* qb = &rot[(static_cast<size_t>(at.b) * n + track) * 4];
    const float* ma = &move[(static_cast<size_t>(at.a) * n + track) * 3];
    const float* mb = &move[(static_cast<size_t>(at.b) * n + track) * 3];
    if (at.t <= 0.0f) {
        for (int i = 0; i < 4; ++i) q[i] = qa[i];
        Copy3(ma, m);
        return;
    }
    QuatBlend(qa, qb, at.t, q);
    for (int i = 0; i < 3; ++i) m[i] = ma[i] + (mb[i] - ma[i]) * at.t;
}

// Returns 1 when the line was used, 0 when it is not one of the builder's statements and -1 with
// error set when it is malformed.
int CAnimationData::CBuilder::Statement(const CTextReader::Line& line, std::string& error) {
    const std::string& key = line.tokens[0];
    // Only "frames", "rate" and "key" are the builder's; most lines of a file are keys.
    const char lead = AsciiLower(key[0]);
    if (lead != 'f' && lead != 'r' && lead != 'k') return 0;
    if (lead == 'f' && !StrICmp(key.c_str(), "frames")) {
        if (line.tokens.size() < 2 || !CTextReader::ToInt(line.tokens[1], 1, MAX_FRAMES, &frames)) {
            error = "\"frames\" needs a count of 1.." + std::to_string(MAX_FRAMES);
            return -1;
        }
        if (line.tokens.size() == 4 && !StrICmp(line.tokens[2].c_str(), "rate")) {
            if (!CTextReader::ToFloat(line.tokens[3], &rate) || rate <= 0 || rate > 1000) { error = "bad rate"; return -1; }
        } else if (line.tokens.size() != 2) {
            error = "\"frames\" takes a count and optionally \"rate\" and a number";
            return -1;
        }
        return 1;
    }
    if (lead == 'r' && !StrICmp(key.c_str(), "rate")) {
        if (line.tokens.size() != 2 || !CTextReader::ToFloat(line.tokens[1], &rate) || rate <= 0 || rate > 1000) { error = "bad rate"; return -1; }
        return 1;
    }
    if (lead == 'k' && !StrICmp(key.c_str(), "key")) {
        // key <bone> <frame> rot <x> <y> <z> [move <x> <y> <z>]
        if (line.tokens.size() < 3) { error = "\"key\" needs a bone and a frame"; return -1; }
        tagKey k{};
        // Only the general limit can be tested here, because "frames" may follow the keys; Finish
        // compares with the real count.
        if (!CTextReader::ToInt(line.tokens[2], 0, MAX_FRAMES - 1, &k.frame)) { error = "bad key frame"; return -1; }
        CTextReader::Attributes at;
        if (!at.Parse(line, 3, {{"rot", 3}, {"move", 3}}, error)) return -1;
        float r[3];
        for (int i = 0; i < 3; ++i) {
            if (!at.Float("rot", i, 0.0f, &r[i], error)) return -1;
            if (!at.Float("move", i, 0.0f, &k.move[i], error)) return -1;
            if (std::fabs(r[i]) > 100000 || std::fabs(k.move[i]) > 1e6f) { error = "key value out of range"; return -1; }
        }
        k.hasMove = at.Has("move");
        QuatEuler(r[0], r[1], r[2], k.rot);
        const std::string& bone = line.tokens[1];
        // Track names differ without regard to case, so at most one matches. Files give their
        // keys bone by bone or frame by frame (the bones in the same order each frame), so the
        // last key's track and the one after it are tried first.
        int track = -1;
        if (!keys.empty()) {
            const size_t last = static_cast<size_t>(keys.back().track);
            for (size_t i = last; track < 0 && i <= last + 1 && i < tracks.size(); ++i)
                if (!StrICmp(tracks[i].c_str(), bone.c_str())) track = static_cast<int>(i);
        }
        // The full search catches the jump back to the first bone when a new frame begins, and
        // bones given in another order.
        for (size_t i = 0; track < 0 && i < tracks.size(); ++i)
            if (!StrICmp(tracks[i].c_str(), bone.c_str())) track = static_cast<int>(i);
        if (track < 0) {
            if (static_cast<int>(tracks.size()) >= MAX_TRACKS) { error = "too many animated bones"; return -1; }
            if (bone.empty() || bone.size() > 63) { error = "bad bone name"; return -1; }
            // Tracks are numbered by first appearance, and that number becomes the column in the
            // finished table.
            tracks.push_back(bone);
            track = static_cast<int>(tracks.size() - 1);
        }
        k.track = track;
        if (keys.size() >= MAX_SAMPLES) { error = "too many keys"; return -1; }
        keys.push_back(k);
        return 1;
    }
    return 0;
}

bool CAnimationData::CBuilder::Finish(CAnimationData& out, std::string& error) {
    if (frames <= 0) {
        if (!keys.empty()) { error = "keys without \"frames\""; return false; }
        error = "no \"frames\"";
        return false;
    }
    const size_t n = tracks.size();
    // Without tracks the frame count alone is held to the limit. The product is taken in size_t,
    // and the check stands before the tables are allocated.
    if (static_cast<size_t>(frames) * (n ? n : 1) > MAX_SAMPLES) { error = "animation too large"; return false; }
    for (const auto& k : keys)
        if (k.frame >= frames) { error = "key frame " + std::to_string(k.frame) + " beyond the frame count"; return false; }
    out.serial = ++g_animationSerial;
    out.frames = frames;
    out.rate = rate;
    out.tracks = tracks;
    out.rot.assign(static_cast<size_t>(frames) * n * 4, 0.0f);
    out.move.assign(static_cast<size_t>(frames) * n * 3, 0.0f);
    // The keys by track and frame, in file order within one frame: a later key of the same
    // frame wins.
    std::vector<const tagKey*> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys) sorted.push_back(&k);
    std::stable_sort(sorted.begin(), sorted.end(), [](const tagKey* a, const tagKey* b) {
        return a->track != b->track ? a->track < b->track : a->frame < b->frame;
    });
    std::vector<const tagKey*> uniq;
    uniq.reserve(sorted.size());
    size_t from = 0;
    // sorted holds one run of keys per track, so from moves on through it and no track searches
    // the whole list.
    for (size_t t = 0; t < n; ++t) {
        uniq.clear();
        for (; from < sorted.size() && sorted[from]->track == static_cast<int>(t); ++from) {
            const tagKey* k = sorted[from];
            // Replacing the earlier key leaves strictly rising frames in uniq, which the division
            // further down needs.
            if (!uniq.empty() && uniq.back()->frame == k->frame) uniq.back() = k;
            else uniq.push_back(k);
        }
        size_t next = 0;
        // next only moves forward as f rises, so a track costs its frames plus its keys. After the
        // skip it points at the first key at or after f.
        for (int f = 0; f < frames; ++f) {
            while (next < uniq.size() && uniq[next]->frame < f) ++next;
            float* q = &out.rot[(static_cast<size_t>(f) * n + t) * 4];
            float* m = &out.move[(static_cast<size_t>(f) * n + t) * 3];
            const tagKey* after = next < uniq.size() ? uniq[next] : nullptr;
            const tagKey* before = nullptr;
            if (after && after->frame == f) before = after;
            else if (next > 0) before = uniq[next - 1];
            // The table starts as zeros, so setting w alone makes the identity rotation.
            if (!before && !after) { q[3] = 1; continue; }
            // Outside the keyed range the nearest key is held: with keys at 4 and 8, frames 0 to 3
            // copy key 4 and frames after 8 copy key 8.
            if (!before) before = after;
            if (!after) after = before;
            if (before == after) {
                for (int i = 0; i < 4; ++i) q[i] = before->rot[i];
                Copy3(before->move, m);
                continue;
            }
            // With keys at 4 and 8, frame 5 gets s = 1 / 4 = 0.25. The two frames differ here, so
            // the divisor is never zero.
            const float s = static_cast<float>(f - before->frame) / static_cast<float>(after->frame - before->frame);
            QuatBlend(before->rot, after->rot, s, q);
            for (int i = 0; i < 3; ++i) m[i] = before->move[i] + (after->move[i] - before->move[i]) * s;
        }
    }
    return true;
}

// The first bad line ends the read with null. The log may be null, but name is printed with %s and
// must be a string when a log is given.
std::shared_ptr<CAnimationData> CAnimationData::Read(const unsigned char* data, size_t size, const char* name, CLog* log) {
    CTextReader reader;
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<CAnimationData> {
        if (log) {
            if (line > 0) log->Error("Bad animation \"%s\", line %d: %s.", name, line, why.c_str());
            else log->Error("Bad animation \"%s\": %s.", name, why.c_str());
        }
        return nullptr;
    };
    if (!reader.Parse(data, size, "SKL", 1)) return fail(reader.GetErrorLine(), reader.GetError());
    CBuilder builder;
    std::string error;
    for (const auto& line : reader.GetLines()) {
        const int r = builder.Statement(line, error);
        if (r < 0) return fail(line.number, error);
        if (r == 0) return fail(line.number, "unknown statement \"" + line.tokens[0] + "\"");
    }
    auto out = std::make_shared<CAnimationData>();
    if (!builder.Finish(*out, error)) return fail(0, error);
    // Replaces the counter value set by Finish with a digest of the bytes, so reading the same
    // data again gives the same serial.
    out->serial = CTextReader::Digest(data, size);
    return out;
}
