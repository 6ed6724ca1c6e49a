#pragma once
#include <string>

class CDisk;
class CLog;

enum : int { CLOUD_LIGHT1 = 0, CLOUD_LIGHT2, CLOUD_MEDIUM1, CLOUD_MEDIUM2, CLOUD_HARD1, CLOUD_HARD2, CLOUD_SLOT_COUNT };
enum : int { PRECIPITATION_RAIN = 0, PRECIPITATION_SNOW, PRECIPITATION_SLOT_COUNT };
extern const char* const WEATHER_CLOUD_SLOT_NAMES[CLOUD_SLOT_COUNT];
extern const char* const WEATHER_PRECIPITATION_SLOT_NAMES[PRECIPITATION_SLOT_COUNT];

// How the wind changes and which images the clouds, rain and snow use
// ("Data\WeatherSettings.txt"). The reader fills the values and names, the database the sizes.
class CWeatherSettings {
public:
    float changeWindMinTime = 0.0f;
    float changeWindMaxTime = 0.0f;
    float changeWindDeltaAngle = 0.0f;         // degrees either way
    float changeWindDeltaStrength = 0.0f;
    float changeWeatherDeltaStrength = 0.0f;   // gusts
    std::string cloudFiles[CLOUD_SLOT_COUNT];
    int cloudWidths[CLOUD_SLOT_COUNT] = {0, 0, 0, 0, 0, 0};     // -1 without a file
    int cloudHeights[CLOUD_SLOT_COUNT] = {0, 0, 0, 0, 0, 0};
    std::string precipitationFiles[PRECIPITATION_SLOT_COUNT];
    int precipitationWidths[PRECIPITATION_SLOT_COUNT] = {0, 0};
    int precipitationHeights[PRECIPITATION_SLOT_COUNT] = {0, 0};

    void Clear();   // names empty, numbers 0
};

int ReadWeatherProfile(const char* path, CWeatherSettings& settings, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadWeatherProfileText(const char* name, const char* data, int size, CWeatherSettings& settings, CLog* log);
