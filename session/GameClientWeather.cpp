// The client's wind and rain loops, cloud layers, rain and snow, and the ground material
// under a point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/WeatherSettings.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"

namespace {
const char* const WIND_LOOP = "Data\\Sounds\\EnvSounds\\WindLoop.wav";
const char* const RAIN_LOOP = "Data\\Sounds\\EnvSounds\\RainLoop.wav";
constexpr float EFFECT_HEIGHT = 150.0f;
// GetGroundMaterial tries these in order and returns the first match, so the order decides when a
// layer is listed under two materials.
const char* const MATERIALS[6] = {"GRASS", "SAND", "GRAVEL", "ROCK", "WATER", "SNOW"};

// The eighth root makes the loudness curve steep near silence. v is held to 0..1: wind values
// from a server beyond their range must not give a root of a negative number or a volume
// above full.
int LoudnessToVolume(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Full loudness gives 0, one half gives about -830, and silence gives -10000.
    const float root = std::sqrt(std::sqrt(std::sqrt(v)));
    return static_cast<int>((1.0f - root) * -10000.0f);
}

// Reads the channel's settings first and changes only the volume and, on request, the frequency,
// so the loop flag and the rest survive. A negative channel is ignored, which lets callers pass
// loops that were never started.
void SetLoopVolume(int channel, int volume, unsigned int frequency, int setFrequency) {
    tagPlaybackSettings settings{};
    if (channel < 0 || !g_pSndfx || !g_pSndfx->GetPlaybackSettings(channel, &settings)) return;
    settings.volume = std::clamp(volume, -10000, 0);
    if (setFrequency) settings.frequency = frequency;
    g_pSndfx->SetPlaybackSettings(channel, &settings);
}

float AmbientPercent() { return static_cast<float>(g_Config.ambientVolume); }
}  // namespace

// How far the loops are up: 0 silent at the start of the fade-in and the end of the fade-out,
// 1 in steady play. (Adding 1 - fade-in to 1 - fade-out would be 1 or more through both fades,
// so neither would ever be heard.)
float WindFadeShare(float fadeIn, float fadeOut) { return std::clamp(1.0f - fadeIn - fadeOut, 0.0f, 1.0f); }

// A missing or unknown text means rain; only "SNOW" and "NONE", in any letter case, change that.
int WeatherKindFromText(const char* text) {
    if (!text) return WEATHER_RAIN;
    if (StrICmp(text, "SNOW") == 0) return WEATHER_SNOW;
    if (StrICmp(text, "NONE") == 0) return WEATHER_NONE;
    return WEATHER_RAIN;
}

// Turns the gust g into alphas for three pairs of cloud layers. Each band rises and hands over to
// the next as g grows, and the second layer of a pair gets half the alpha of the first. A g of
// 0.25 gives about 0.75 and 0.375 for the first pair and 0 for the others.
void CloudLayerAlphas(float g, float out[6]) {
    float band1 = 0.0f, band2 = 0.0f, band3 = 0.0f;
    // The first band peaks at 0.333 and is gone at 0.5; the second peaks at 0.666 and is gone at
    // 0.833; the third grows until g is 1.
    if (g <= 0.333f) band1 = g / 0.333f;
    else if (g <= 0.5f) band1 = 1.0f - (g - 0.333f) / 0.166f;
    if (g < 0.333f) band2 = 0.0f;
    else if (g <= 0.666f) band2 = (g - 0.333f) / 0.333f;
    else if (g <= 0.833f) band2 = 1.0f - (g - 0.666f) / 0.166f;
    if (g >= 0.666f) band3 = (g - 0.666f) / 0.333f;
    // The rounded thirds overshoot slightly: at g = 0.5 the first band comes out near -0.006, and
    // at g = 1 the third near 1.003.
    const float bands[3] = {std::clamp(band1, 0.0f, 1.0f), std::clamp(band2, 0.0f, 1.0f), std::clamp(band3, 0.0f, 1.0f)};
    for (int b = 0; b < 3; ++b) {
        out[b * 2] = bands[b];
        out[b * 2 + 1] = bands[b] * 0.5f;
    }
}

// The facing share moves the loudness between half and full. At 100 percent and intensity 1, a
// facing of 0 gives about -830 and a facing of 1 gives 0.
int WindLoopVolume(float ambientPercent, float intensity, float facing) {
    return LoudnessToVolume(ambientPercent / 100.0f * intensity * (0.5f + 0.5f * std::clamp(facing, 0.0f, 1.0f)));
}

// The ambience yields to the wind but does not vanish: at intensity 1 a quarter of the loudness is
// left, which is about -1591 at 100 percent.
int AmbienceVolume(float ambientPercent, float intensity) {
    return LoudnessToVolume(ambientPercent / 100.0f * (1.0f - 0.75f * intensity));
}

// At 100 % the ambience follows the fade exactly as the wind does; a lower setting takes its
// own steady attenuation off on top, so it never plays louder than the setting.
int FadingAmbienceVolume(float ambientPercent, float s) {
    // Half way through a fade at 50 percent, -5000 from the fade and about -830 from the setting
    // add up to about -5830.
    const int fade = static_cast<int>((1.0f - std::clamp(s, 0.0f, 1.0f)) * -10000.0f);
    return std::clamp(fade + LoudnessToVolume(ambientPercent / 100.0f), -10000, 0);
}

// Linear, without the root used for the wind: -10000 at a gust of 0.5, -5000 at 0.75 and 0 at 1.
int RainLoopVolume(float g) { return std::clamp(static_cast<int>((1.0f - (g - 0.5f) * 2.0f) * -10000.0f), -10000, 0); }

// ---------------------------------------------------------------------------------------------

void CGameClient::UpdateWindSound() {
    if (!g_pGame || !g_pRender) return;
    const float s = WindFadeShare(fadeIn, fadeOut);
    const float ambient = AmbientPercent();
    const float intensity = g_pGame->GetWindIntensity();
    // The exact comparison holds because 1 - 0 - 0 is exactly 1 once both fades have ended.
    if (s == 1.0f) {
        float m[9];
        g_pRender->GetCameraOrientation(m);
        // The height part is dropped, so looking up or down does not alter how far the camera
        // faces the wind.
        float forward[3] = {m[6], 0.0f, m[8]};
        const float length = std::sqrt(forward[0] * forward[0] + forward[2] * forward[2]);
        // A camera pointing straight up or down has no ground direction; the vector then stays
        // zero and facing becomes 0 instead of a division by zero.
        if (length > 0.0f) {
            forward[0] /= length;
            forward[2] /= length;
        }
        const float* wind = g_pGame->GetWindVector();
        const float facing = std::clamp(-(forward[0] * wind[0] + forward[1] * wind[1] + forward[2] * wind[2]), 0.0f, 1.0f);
        // The pitch is derived from the sample's own rate, not from the channel's current one, so
        // repeated calls do not drive it higher and higher. A 22050 sample at intensity 0.5 plays
        // at 33075.
        unsigned int frequency = 0;
        if (tagSound* sample = g_pSndfx ? g_pSndfx->GetSound(g_pRender->GetSoundIdByName(WIND_LOOP)) : nullptr)
            frequency = static_cast<unsigned int>(static_cast<float>(sample->frequency) * (1.0f + std::clamp(intensity, 0.0f, 1.0f)));
        SetLoopVolume(windLoop, WindLoopVolume(ambient, intensity, facing), frequency, 1);
        SetLoopVolume(ambience, AmbienceVolume(ambient, intensity), 0, 0);
    } else {
        const int a = static_cast<int>((1.0f - s) * -10000.0f);
        SetLoopVolume(windLoop, a, 0, 0);
        SetLoopVolume(ambience, ambient >= 100.0f ? a : FadingAmbienceVolume(ambient, s), 0, 0);
    }
}

// Builds the cloud layers and the precipitation effect for the loaded world. StopWeather runs
// first, so loading twice does not keep an earlier effect or rain loop. Missing weather settings
// or empty file names are no error; a named file that cannot be loaded gives 0.
int CGameClient::LoadWeather() {
    StopWeather();
    COrvelModelInstance* world = g_pGame ? g_pGame->GetWorld() : nullptr;
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CWeatherSettings* weather = db ? db->GetWeatherSettings() : nullptr;
    if (!world || !g_pRender) return 0;
    if (g_Config.skyEffects != 0) {
        for (int layer = 0; layer < 6; ++layer) {
            if ((layer & 1) && g_Config.skyEffects != 2) continue;   // layers 2, 4 and 6 only at the highest setting
            // A slot the weather settings leave empty has no layer.
            const char* file = weather ? weather->cloudFiles[layer].c_str() : "";
            if (!file[0]) continue;
            const int child = world->AttachChild(file, -1, 0);
            if (child < 0) {
                if (g_pLog) g_pLog->Error("Could not attach the cloud layer \"%s\".", file);
                return 0;
            }
            // The pointer is borrowed from the scene, which is why StopWeather only forgets it.
            surroundings.cloudLayers[layer] = world->GetChild(child);
        }
    }
    CTextFile property;
    const int has = world->GetProperty("WEATHER", &property);
    surroundings.weatherKind = WeatherKindFromText(has ? property.text : nullptr);
    // The rain slot is also picked for WEATHER_NONE; the kind test below keeps it from being
    // loaded.
    const int slot = surroundings.weatherKind == WEATHER_SNOW ? PRECIPITATION_SNOW : PRECIPITATION_RAIN;
    const char* file = weather ? weather->precipitationFiles[slot].c_str() : "";
    if (surroundings.weatherKind != WEATHER_NONE && file[0]) {
        tagModelDesc desc;
        desc.file = file;
        // The third row points straight down; UpdateWeather replaces it with a direction slanted
        // by the wind.
        const float rows[9] = {1, 0, 0, 0, 1, 0, 0, -1, 0};
        std::copy(rows, rows + 9, desc.orient);
        const int handle = g_pRender->LoadModel(&desc);
        surroundings.weatherEffect = handle >= 0 ? g_pRender->GetModelInstance(handle) : nullptr;
        if (!surroundings.weatherEffect) {
            if (g_pLog) g_pLog->Error("Could not load the weather effect \"%s\".", file);
            return 0;
        }
    }
    // Sets alphas, scale and direction at once, so the new models do not wait for the next update
    // with their loading values.
    UpdateWeather();
    return 1;
}

// Carries the current wind into the cloud alphas, the precipitation effect and the rain loop. It
// can run without clouds or effect, since each part tests its own pointer.
void CGameClient::UpdateWeather() {
    if (!g_pGame || !g_pGame->GetWorld()) return;
    const float g = g_pGame->GetWindGust();
    float alphas[6];
    CloudLayerAlphas(g, alphas);
    for (int i = 0; i < 6; ++i)
        if (surroundings.cloudLayers[i]) surroundings.cloudLayers[i]->SetAlpha(alphas[i]);
    if (COrvelModelInstance* effect = surroundings.weatherEffect) {
        // Precipitation begins above a gust of 0.5 and reaches full strength at 1. Setting 1
        // halves it, setting 2 takes it whole, and other values scale the effect to 0.
        const float p = g >= 0.5f ? (g - 0.5f) * 2.0f : 0.0f;
        float amount = 0.0f;
        if (g_Config.weatherEffects == 1) amount = p * 0.5f;
        else if (g_Config.weatherEffects == 2) amount = p;
        effect->SetScale(amount);
        const float* wind = g_pGame->GetWindVector();
        const float intensity = g_pGame->GetWindIntensity();
        // The constant fall of -3 keeps the length at 3 or more, so the division below cannot meet
        // zero. A wind of (1, 0, 0) at intensity 1 gives the direction (0.316, -0.949, 0).
        float slant[3] = {wind[0] * intensity, -3.0f, wind[2] * intensity};
        const float length = std::sqrt(slant[0] * slant[0] + slant[1] * slant[1] + slant[2] * slant[2]);
        float m[9] = {1, 0, 0, 0, 1, 0, slant[0] / length, slant[1] / length, slant[2] / length};
        effect->SetOrientation(m);
        // The effect falls around the camera, from a little above it, wherever the player goes.
        if (g_pRender) {
            float camera[3];
            g_pRender->GetCameraPosition(camera);
            camera[1] += EFFECT_HEIGHT;
            effect->SetPosition(camera);
        }
    }
    // Only rain has a loop of its own; snow ends here.
    if (surroundings.weatherKind != WEATHER_RAIN) return;
    // Starts above 0.5 and stops below it; at exactly 0.5 the present state stays, so the loop
    // does not flip on and off there. It needs a local hunter as well.
    if (localHunter && rainLoop < 0 && g > 0.5f && g_pSndfx && g_pRender) {
        tagPlaybackSettings playback{};
        playback.loop = 1;
        playback.volume = -10000;
        rainLoop = g_pSndfx->Playback(g_pRender->GetSoundIdByName(RAIN_LOOP), &playback);
        // Reduces a failed start to -1, the mark for "not playing", so a later call tries again.
        if (rainLoop < 0) rainLoop = -1;
    } else if ((!localHunter || g < 0.5f) && rainLoop >= 0) {
        if (g_pSndfx) g_pSndfx->StopPlayback(rainLoop);
        rainLoop = -1;
    }
    // Also runs right after a start, so the silent loop gets its proper volume in the same call.
    if (rainLoop >= 0) SetLoopVolume(rainLoop, RainLoopVolume(g), 0, 0);
}

void CGameClient::StopWeather() {
    // The cloud layers are the scene's children and go with it.
    for (COrvelModelInstance*& layer : surroundings.cloudLayers) layer = nullptr;
    // This model was loaded with LoadModel, not attached to the scene, so it has to be released by
    // its handle.
    if (surroundings.weatherEffect && g_pRender) g_pRender->ReleaseModel(surroundings.weatherEffect->GetModelHandle());
    surroundings.weatherEffect = nullptr;
    if (rainLoop >= 0 && g_pSndfx) g_pSndfx->StopPlayback(rainLoop);
    rainLoop = -1;
}

// Finds which of eight stacked ground layers shows most at a point. Layer 0 is the base with full
// weight, and each present layer above takes its coverage away from all those beneath, down to 0.
// With coverages of 200 for layer 1 and 100 for layer 2, the weights become 0, 100 and 100, and
// layer 2 wins.
int DominantLayer(const int present[8], const unsigned char coverage[8]) {
    int weight[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        if (!present[k]) continue;
        if (k == 0) {
            weight[0] = 255;
            continue;
        }
        weight[k] = coverage[k];
        for (int j = 0; j < k; ++j) weight[j] = std::max(0, weight[j] - static_cast<int>(coverage[k]));
    }
    // A tie goes to the upper layer. With no layer present all weights are 0 and the result is 7,
    // so the caller must test present for the returned layer.
    int best = 0;
    for (int k = 1; k < 8; ++k)
        if (weight[k] >= weight[best]) best = k;
    return best;
}

// Returns the material's name as a constant string the caller must not free, or null when there is
// no terrain, the point is outside it, or no material lists the layer. Water is decided first,
// whatever ground lies beneath.
const char* CGameClient::GetGroundMaterial(const float point[3]) {
    COrvelTerrain* terrain = g_pGame ? g_pGame->GetTerrain() : nullptr;
    COrvelModelInstance* world = g_pGame ? g_pGame->GetWorld() : nullptr;
    if (!terrain || !world || !point) return nullptr;
    if (g_pGame->IsOnWater(point, 0.0f)) return "WATER";
    int cellsX = 0, cellsZ = 0;
    float size = 0.0f;
    terrain->GetInfo(&cellsX, &cellsZ, &size);
    int cell[2] = {0, 0};
    terrain->WorldToCell(point, cell);
    // The cell is clamped into the terrain; a map is never read past its end.
    if (cell[0] < 0 || cell[1] < 0 || cell[0] >= cellsX || cell[1] >= cellsZ) return nullptr;
    const int index = cell[1] * cellsX + cell[0];
    int present[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char coverage[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    char names[8][32] = {};
    for (int k = 0; k < 8; ++k) {
        tagLayerPlacement record;
        terrain->QueryPlacement(k, &record);
        std::copy(record.name, record.name + 32, names[k]);
        // The name is copied at its full width, so the last byte is forced to zero in case it
        // fills the field.
        names[k][31] = 0;
        // A negative strength marks a slot that takes no part; it stays absent for DominantLayer.
        if (record.strength < 0.0f) continue;
        present[k] = 1;
        // A present layer without a map keeps coverage 0 and hides nothing below it.
        if (const unsigned char* map = terrain->GetLayerMap(k)) coverage[k] = map[index];
    }
    const int layer = DominantLayer(present, coverage);
    if (!present[layer]) return nullptr;
    char wanted[40];
    // The brackets make the search match whole names: "(moss)" is not found in "(moss2)". If
    // "Footstep_GRASS" contains "(moss)", the layer moss gives "GRASS".
    std::snprintf(wanted, sizeof(wanted), "(%s)", names[layer]);
    for (const char* material : MATERIALS) {
        char key[32];
        std::snprintf(key, sizeof(key), "Footstep_%s", material);
        CTextFile property;
        if (world->GetProperty(key, &property) && property.text && stristr(property.text, wanted)) return material;
    }
    return nullptr;
}
