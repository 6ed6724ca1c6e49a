/*
 * Turns recipe lines into models, animations, pictures and sounds under a game folder, then tests
 * the result by loading it again. One tagTool travels through the whole run: Write puts a file on
 * disk and notes its game path, and Check later reads the noted paths back. The order in main
 * matters: copied trees come first, then recipes, then LevelArt, which works on what is on disk by
 * then, and Check last. Problems in a recipe or file are logged or counted without ending the run,
 * so one pass can report several, and the count decides the exit code.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/OrvelResource.h"
#include "engine/SoundTable.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/EffectData.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/PictureReader.h"
#include "engine/scene/SceneSystem.h"
#include "engine/scene/TextReader.h"
#include "engine/scene/WaveReader.h"
#include "engine/Strings.h"
#include "tools/content/ArtMaker.h"
#include "tools/content/BodyPlans.h"

// Writes the generated art of the bundled data: kmcontent <recipes folder> <game folder>.
// The recipes are the *.kmc files in and below the recipes folder; every "files" folder
// there is copied into the game folder as it is. Every level found in the game folder gets its map pictures, and everything
// written is read back through the engine's readers: a file that would not load fails
// the build.

namespace fs = std::filesystem;

namespace {
// Lives in main for the whole run and is passed by reference, so the steps add to the same list
// and the same count.
struct tagTool {
    std::string game;
    CLog log;
    // Filled by Write after a successful write, so a file that could not be written is not
    // reported a second time by Check. A path may appear twice until Check removes duplicates.
    std::vector<std::string> written;   // game paths
    // Anything above zero makes the process return 1.
    int failures = 0;
};

// Takes the path by value because it edits the copy: with game "out", "Data\Levels\level.ter"
// becomes "out/Data/Levels/level.ter". The caller's string keeps its backslashes, which the log
// messages and the list of written paths use.
std::string HostPath(const tagTool& tool, std::string gamePath) {
    for (char& c : gamePath) if (c == '\\') c = '/';
    return tool.game + "/" + gamePath;
}

// Generated and copied files alike go through here, which is what puts them on the list for Check.
// A failure is logged and counted here, so callers can ignore the result.
bool Write(tagTool& tool, const std::string& gamePath, const std::vector<unsigned char>& bytes) {
    if (!CArtWriter::WriteFile(HostPath(tool, gamePath), bytes)) {
        tool.log.Error("Cannot write \"%s\".", gamePath.c_str());
        ++tool.failures;
        return false;
    }
    tool.written.push_back(gamePath);
    return true;
}

bool WriteText(tagTool& tool, const std::string& gamePath, const std::string& text) {
    return Write(tool, gamePath, std::vector<unsigned char>(text.begin(), text.end()));
}

// The caller passes s with its defaults set, because they serve as fallbacks for attributes the
// line leaves out. On false, error holds the reason and s may be partly filled. The name returned
// in kindOrPlan is not checked here; Recipe compares it with the names its keyword allows.
bool ReadPlan(const CTextReader::Line& line, size_t start, tagPlanSize& s, std::string& kindOrPlan, std::string& error) {
    CTextReader::Attributes at;
    if (!at.Parse(line, start, {{"plan", 1}, {"kind", 1}, {"part", 1}, {"length", 1}, {"height", 1}, {"width", 1}, {"colour", 3},
                                 {"antlers", 1}, {"horns", 1}, {"cameras", 1}, {"tail", 1}, {"texture", 1}, {"action", 1},
                                 {"rider", 1}},
                  error))
        return false;
    // The three spellings are tried in the order plan, kind, part, so "plan" wins if a line gives
    // more than one. The nested temporaries live until the whole expression ends, which keeps the
    // inner c_str() pointers valid.
    kindOrPlan = at.Text("plan", 0, at.Text("kind", 0, at.Text("part").c_str()).c_str());
    if (!at.Float("length", 0, s.length, &s.length, error) || !at.Float("height", 0, s.height, &s.height, error) ||
        !at.Float("width", 0, s.width, &s.width, error) || !at.Float("tail", 0, s.tail, &s.tail, error))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!at.Int("colour", i, s.colour[i], 0, 255, &s.colour[i], error)) return false;
    if (!at.Int("antlers", 0, 0, 0, 1, &s.antlers, error) || !at.Int("horns", 0, 0, 0, 1, &s.horns, error) ||
        !at.Int("cameras", 0, 0, 0, 8, &s.cameras, error) || !at.Int("rider", 0, 0, 0, 1, &s.rider, error))
        return false;
    s.texture = at.Text("texture");
    s.action = at.Text("action");
    // The length test is negated so that a NaN fails it too. Height and width may be 0; for width
    // that means it is taken from the length.
    if (!(s.length > 0 && s.length < 10000) || s.height < 0 || s.height > 10000 || s.width < 0) { error = "bad size"; return false; }
    return true;
}

bool ReadPicture(const CTextReader::Line& line, tagPictureRecipe& s, std::string& error) {
    CTextReader::Attributes at;
    // Attributes start at token 2, after the keyword and the file name.
    if (!at.Parse(line, 2, {{"size", 2}, {"colour", 3}, {"colour2", 3}, {"alpha", 1}, {"alpha2", 1}, {"pattern", 1}, {"seed", 1}}, error)) return false;
    if (!at.Int("size", 0, 64, 1, 4096, &s.width, error) || !at.Int("size", 1, 64, 1, 4096, &s.height, error)) return false;
    for (int i = 0; i < 3; ++i)
        if (!at.Int("colour", i, s.colour[i], 0, 255, &s.colour[i], error) || !at.Int("colour2", i, s.colour2[i], 0, 255, &s.colour2[i], error)) return false;
    // alpha has to be read first because it is the fallback for alpha2: a line with just alpha 0.5
    // gets 0.5 for both. colour2 differs, falling back to its own default and not to colour.
    if (!at.Float("alpha", 0, 1, &s.alpha, error) || !at.Float("alpha2", 0, s.alpha, &s.alpha2, error)) return false;
    int seed = 1;
    if (!at.Int("seed", 0, 1, 0, 1000000, &seed, error)) return false;
    s.seed = static_cast<unsigned int>(seed);
    s.pattern = at.Text("pattern", 0, "solid");
    // A pattern has to be listed here to be accepted, so one added to the picture maker needs an
    // entry as well.
    static const char* patterns[] = {"solid", "gradient", "checker", "ring", "spot", "noise", "cross", "frame", "arrows"};
    for (const char* p : patterns)
        if (s.pattern == p) return true;
    error = "unknown pattern \"" + s.pattern + "\"";
    return false;
}

bool ReadSound(const CTextReader::Line& line, tagSoundRecipe& s, std::string& error) {
    CTextReader::Attributes at;
    if (!at.Parse(line, 2, {{"length", 1}, {"freq", 1}, {"to", 1}, {"shape", 1}, {"volume", 1}, {"attack", 1}, {"decay", 1}, {"loop", 1}, {"rate", 1}, {"seed", 1}},
                  error))
        return false;
    int seed = 1;
    // Most values fall back to the defaults of tagSoundRecipe, but "to" and "decay" become 0 when
    // left out, whatever the struct holds.
    if (!at.Float("length", 0, s.length, &s.length, error) || !at.Float("freq", 0, s.freq, &s.freq, error) || !at.Float("to", 0, 0, &s.to, error) ||
        !at.Float("volume", 0, s.volume, &s.volume, error) || !at.Float("attack", 0, s.attack, &s.attack, error) ||
        !at.Float("decay", 0, 0, &s.decay, error) || !at.Int("loop", 0, 0, 0, 1, &s.loop, error) || !at.Int("rate", 0, 22050, 8000, 48000, &s.rate, error) ||
        !at.Int("seed", 0, 1, 0, 1000000, &seed, error))
        return false;
    s.seed = static_cast<unsigned int>(seed);
    s.shape = at.Text("shape", 0, "sine");
    // Length is in seconds, above 0 and up to 60 inclusive. The negated form also rejects a NaN.
    if (!(s.length > 0 && s.length <= 60)) { error = "length out of 0..60 seconds"; return false; }
    return true;
}

// Runs one line, which must hold at least one token because the keyword is taken before the token
// count is tested. A bad line is logged and counted, and the caller goes on with the next one.
// recipeFile is used for the messages alone.
void Recipe(tagTool& tool, const CTextReader::Line& line, const std::string& recipeFile) {
    const std::string& key = line.tokens[0];
    std::string error;
    // Returns void, so "return fail(...)" can report and leave Recipe in one statement.
    auto fail = [&](const std::string& why) {
        tool.log.Error("%s, line %d: %s.", recipeFile.c_str(), line.number, why.c_str());
        ++tool.failures;
    };
    if (line.tokens.size() < 2) return fail("\"" + key + "\" needs a file");
    const std::string& file = line.tokens[1];
    // A fresh plan per line, so sizes and colours from one recipe do not carry over to the next.
    tagPlanSize plan;
    std::string kind;
    if (key == "animal" || key == "hunter" || key == "item") {
        if (!ReadPlan(line, 2, plan, kind, error)) return fail(error);
        std::string text;
        if (key == "animal") {
            if (kind == "quadruped") text = CBodyPlans::Quadruped(plan);
            else if (kind == "bird") text = CBodyPlans::Bird(plan);
            else if (kind == "fish") text = CBodyPlans::Fish(plan);
            else return fail("unknown animal plan \"" + kind + "\"");
        } else if (key == "hunter") {
            if (kind == "body") text = CBodyPlans::HunterBody(plan);
            else if (kind == "hands") text = CBodyPlans::HunterHands(plan);
            else return fail("a hunter part is body or hands");
        } else {
            if (!CBodyPlans::IsItemKind(kind)) return fail("unknown item kind \"" + kind + "\"");
            text = CBodyPlans::Item(kind, plan);
        }
        WriteText(tool, file, text);
    } else if (key == "animations" || key == "animation") {
        if (!ReadPlan(line, 2, plan, kind, error)) return fail(error);
        std::map<std::string, std::string> set;
        if (kind == "quadruped") set = CBodyPlans::QuadrupedAnimations(plan);
        else if (kind == "bird") set = CBodyPlans::BirdAnimations(plan);
        else if (kind == "hunter") set = CBodyPlans::HunterAnimations(plan);
        else if (kind == "hands") set = CBodyPlans::HandsAnimations(plan);
        else return fail("unknown animation plan \"" + kind + "\"");
        // Here the second token is a complete file name, extension included, while the action is
        // looked up by its name without ".skl". The whole set is still generated first and one
        // entry picked from it.
        if (key == "animation") {
            // One action of the set, written under a name of its own.
            auto it = set.find(plan.action);
            if (it == set.end()) return fail("plan \"" + kind + "\" has no action \"" + plan.action + "\"");
            WriteText(tool, file, it->second);
            return;
        }
        // For "animations" the second token is a folder. "Data\Deer" gains a backslash, and an
        // entry named "walk" would go to "Data\Deer\walk.skl". An empty name is left alone, which
        // puts the files at the top of the game folder.
        std::string folder = file;
        if (!folder.empty() && folder.back() != '\\') folder += "\\";
        for (const auto& a : set) WriteText(tool, folder + a.first + ".skl", a.second);
    } else if (key == "picture") {
        tagPictureRecipe p;
        if (!ReadPicture(line, p, error)) return fail(error);
        Write(tool, file, CArtWriter::EncodeTga(p.width, p.height, CArtMaker::Picture(p)));
    } else if (key == "sound") {
        tagSoundRecipe s;
        if (!ReadSound(line, s, error)) return fail(error);
        Write(tool, file, CArtWriter::EncodeWav(s.rate, 1, CArtMaker::Sound(s), s.loop));
    } else {
        fail("unknown recipe \"" + key + "\"");
    }
}

// A path that is not a folder is skipped silently.
void CopyFiles(tagTool& tool, const fs::path& from) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order is unspecified, so sorting keeps the order of writes and messages the same
    // from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Paths are taken relative to the "files" folder itself, so "files/Data/a.tga" lands at
        // "Data\a.tga" in the game folder.
        std::string rel = fs::relative(f, from, ec).string();
        std::vector<unsigned char> bytes;
        if (std::FILE* in = std::fopen(f.c_str(), "rb")) {
            unsigned char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof(buf), in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(in);
        }
        // Game paths use backslashes; HostPath turns them back when the file is written.
        for (char& c : rel) if (c == '/') c = '\\';
        Write(tool, rel, bytes);
    }
}

// Map pictures and, when the folder has none, an ambient loop for every level.
void LevelArt(tagTool& tool) {
    CDisk disk;
    // The search covers the game folder, so levels left there by an earlier run get their pictures
    // too, not just those copied in this one.
    const int n = disk.FindAllFiles("Data\\Levels", "level.ter");
    for (int i = 0; i < n; ++i) {
        char buffer[1024];
        if (!disk.GetFoundFile(i, buffer, sizeof(buffer))) continue;
        std::string path = buffer;
        std::vector<unsigned char> bytes;
        if (!CDisk::ReadWholeFile(path.c_str(), bytes)) continue;
        auto level = CLevelData::Read(bytes.data(), bytes.size(), path.c_str(), &tool.log, nullptr);
        if (!level) { ++tool.failures; continue; }
        // Cuts the nine characters of "level.ter" and keeps the backslash before it, so file names
        // can be appended directly. A different search name above needs a different count here.
        const std::string folder = path.substr(0, path.size() - 9);
        Write(tool, folder + "GameMap.tga", CArtWriter::EncodeTga(256, 256, CArtMaker::LevelMap(*level, 256, 256)));
        Write(tool, folder + "GameMinimap.tga", CArtWriter::EncodeTga(128, 128, CArtMaker::LevelMap(*level, 128, 128)));
        Write(tool, folder + "InterfaceMap.tga", CArtWriter::EncodeTga(256, 256, CArtMaker::LevelMap(*level, 256, 256)));
        Write(tool, folder + "Scrshot.tga", CArtWriter::EncodeTga(256, 192, CArtMaker::LevelMap(*level, 256, 192)));
        // An existing loop is kept, whether it was copied, made by a recipe or left by an earlier
        // run. This is why LevelArt has to follow the copying and the recipes. The map pictures
        // above have no such test and are written on each run.
        if (!CDisk::Exists((folder + "Ambient.wav").c_str())) {
            tagSoundRecipe s;
            s.length = 4;
            s.shape = "rumble";
            s.volume = 0.5f;
            s.loop = 1;
            // The index makes the seeds differ between levels: the first found gets 7, the second
            // 8.
            s.seed = static_cast<unsigned int>(i + 7);
            Write(tool, folder + "Ambient.wav", CArtWriter::EncodeWav(s.rate, 1, CArtMaker::Sound(s), 1));
        }
    }
}

// Every file written is read back by the engine's own readers.
void Check(tagTool& tool) {
    // std::unique drops only neighbouring duplicates, so the list must be sorted first. A path
    // written twice is then checked once, in its final state.
    std::sort(tool.written.begin(), tool.written.end());
    tool.written.erase(std::unique(tool.written.begin(), tool.written.end()), tool.written.end());
    for (const auto& path : tool.written) {
        std::vector<unsigned char> bytes;
        if (!CDisk::ReadWholeFile(path.c_str(), bytes)) {
            tool.log.Error("\"%s\" was written but cannot be read back.", path.c_str());
            ++tool.failures;
            continue;
        }
        const size_t dot = path.find_last_of('.');
        // The extension is lowered so that "A.TGA" is tested like "a.tga". An extension with no
        // branch below, or none at all, passes once the file can be read.
        const std::string ext = LowerCopy(dot == std::string::npos ? "" : path.substr(dot + 1));
        std::string error;
        bool ok = true;
        if (ext == "tga" || ext == "pcx" || ext == "png" || ext == "jpg") {
            int w, h;
            std::vector<unsigned char> rgba;
            ok = CPictureReader::Read(bytes.data(), bytes.size(), ext.c_str(), &w, &h, rgba, error);
        } else if (ext == "wav") {
            tagSoundData s;
            ok = CWaveReader::Read(bytes.data(), bytes.size(), s, error);
        } else if (ext == "j3d") {
            auto m = CModelData::Read(bytes.data(), bytes.size(), path.c_str(), &tool.log);
            ok = m != nullptr;
            if (m) {
                // A texture name without a backslash is looked up beside the model: "skin.tga" in
                // "Data\Deer\deer.j3d" means "Data\Deer\skin.tga". For a model at the top of the
                // game folder npos + 1 wraps to 0, giving an empty folder.
                const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
                for (const auto& p : m->parts) {
                    if (p.texture.empty()) continue;
                    const std::string t = p.texture.find('\\') != std::string::npos ? p.texture : folder + p.texture;
                    if (!CDisk::Exists(t.c_str())) {
                        error = "texture \"" + t + "\" missing";
                        ok = false;
                    }
                }
            }
        } else if (ext == "skl") {
            ok = CAnimationData::Read(bytes.data(), bytes.size(), path.c_str(), &tool.log) != nullptr;
        } else if (ext == "ter") {
            ok = CLevelData::Read(bytes.data(), bytes.size(), path.c_str(), &tool.log, nullptr) != nullptr;
        } else if (ext == "lay" || ext == "par" || ext == "rfx" || ext == "fog") {
            const int type = ext == "lay" ? RES_LAYER : ext == "par" ? RES_PARTICLES : ext == "rfx" ? RES_RENDERFX : RES_FOG;
            auto e = CEffectData::Read(bytes.data(), bytes.size(), type, path.c_str(), &tool.log);
            ok = e != nullptr;
            if (e && !e->texture.empty()) {
                const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
                const std::string t = e->texture.find('\\') != std::string::npos ? e->texture : folder + e->texture;
                if (!CDisk::Exists(t.c_str())) {
                    error = "texture \"" + t + "\" missing";
                    ok = false;
                }
            }
        }
        if (!ok) {
            // The model, animation, level and effect readers are handed the log and return no
            // error text, so for them the failure is counted here without a further message.
            if (!error.empty()) tool.log.Error("\"%s\": %s.", path.c_str(), error.c_str());
            ++tool.failures;
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kmcontent <recipes folder> <game folder>\n");
        return 2;
    }
    tagTool tool;
    tool.game = argv[2];
    tool.log.SetOutputMode(LOG_TO_STDERR);
    // The scene system is given a pointer to a local object, so it is reset to null before main
    // returns.
    CSceneSystem::SetLog(&tool.log);
    std::error_code ec;
    fs::create_directories(tool.game, ec);
    // The game folder is the tool's only root: reads see what is there and what it wrote.
    CDisk::SetRoots(tool.game, tool.game);

    // Recipes come in groups: every folder below the recipes folder may hold *.kmc lists
    // and a "files" folder copied as it is.
    const fs::path recipes = argv[1];
    std::vector<fs::path> fileTrees, lists;
    if (fs::is_directory(recipes / "files", ec)) fileTrees.push_back(recipes / "files");
    for (auto it = fs::recursive_directory_iterator(recipes, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A "files" folder is collected but not entered, so a *.kmc inside it is copied as data
        // and not run as a recipe list. The one directly below the recipes folder was added above
        // and is skipped here to avoid copying it twice.
        if (it->is_directory(ec) && it->path().filename() == "files") {
            if (it->path() != recipes / "files") fileTrees.push_back(it->path());
            it.disable_recursion_pending();
        } else if (it->is_regular_file(ec) && it->path().extension() == ".kmc") {
            lists.push_back(it->path());
        }
    }
    // Sorted lists fix the order of work: where two trees or two recipes name the same path, the
    // later one in this order is written last.
    std::sort(fileTrees.begin(), fileTrees.end());
    std::sort(lists.begin(), lists.end());
    for (const auto& tree : fileTrees) CopyFiles(tool, tree);
    for (const auto& list : lists) {
        std::vector<unsigned char> bytes;
        if (std::FILE* in = std::fopen(list.c_str(), "rb")) {
            unsigned char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof(buf), in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(in);
        }
        CTextReader reader;
        // A list that does not parse is dropped whole: none of its lines run, and the next list is
        // tried.
        if (!reader.Parse(bytes.data(), bytes.size(), "RECIPES", 1)) {
            tool.log.Error("%s, line %d: %s.", fs::relative(list, recipes, ec).c_str(), reader.GetErrorLine(), reader.GetError().c_str());
            ++tool.failures;
            continue;
        }
        for (const auto& line : reader.GetLines()) Recipe(tool, line, fs::relative(list, recipes, ec).string());
    }
    LevelArt(tool);
    Check(tool);
    CSceneSystem::SetLog(nullptr);
    if (tool.failures) std::fprintf(stderr, "kmcontent: %d problem(s)\n", tool.failures);
    return tool.failures ? 1 : 0;
}
