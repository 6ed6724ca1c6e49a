/*
 * Parses the weather settings text into a CWeatherSettings. Both entry points hand their input to
 * one shared reader, which calls back ParseWeatherSection with a section number; that number picks
 * the statement parser for the wind, cloud or precipitation lines. The record passes through the
 * reader as a void pointer, and the statement parsers cast it back, so it must point to a
 * CWeatherSettings.
 */
#include "data/WeatherSettings.h"
#include "data/ProfileStatement.h"

// The order must follow the CLOUD_ enum: a name's position here is the index its file is stored
// at, so "File[CLOUD_HARD1] = x;" fills cloudFiles[4].
const char* const WEATHER_CLOUD_SLOT_NAMES[CLOUD_SLOT_COUNT] = {"CLOUD_LIGHT1",  "CLOUD_LIGHT2", "CLOUD_MEDIUM1",
                                                                "CLOUD_MEDIUM2", "CLOUD_HARD1",  "CLOUD_HARD2"};
const char* const WEATHER_PRECIPITATION_SLOT_NAMES[PRECIPITATION_SLOT_COUNT] = {"RAIN", "SNOW"};

namespace {
using W = CWeatherSettings;
const CProfileKeyword<W> WIND_KEYS[] = {
    {"ChangeWindMinTime", RealField<&W::changeWindMinTime>},
    {"ChangeWindMaxTime", RealField<&W::changeWindMaxTime>},
    {"ChangeWindDeltaAngle", RealField<&W::changeWindDeltaAngle>},
    {"ChangeWindDeltaStrength", RealField<&W::changeWindDeltaStrength>},
    {"ChangeWeatherDeltaStrength", RealField<&W::changeWeatherDeltaStrength>},
};

char* ParseWeatherWindStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, WIND_KEYS, *static_cast<CWeatherSettings*>(record));
}

// "File[slot] = name;" of one slot table.
char* ParseFileStatement(CTextProfileReader& reader, char* text, const char* const* slots, int count,
                         std::string* files) {
    CProfileStatement st(reader, text);
    if (st.Indexed("File")) {
        const int slot = FindProfileName(st.index, slots, count);
        // A negative slot must not reach the array, so an unknown name is reported through Fail
        // and files stays as it was.
        if (slot < 0) st.Fail(std::string(" <- UNKNOWN FILE INDEX (") + st.index + ")");
        else files[slot] = st.value;
        return st.Result();
    }
    return st.Unknown();
}

char* ParseWeatherCloudsStatement(CTextProfileReader& reader, void* record, char* text) {
    CWeatherSettings& w = *static_cast<CWeatherSettings*>(record);
    return ParseFileStatement(reader, text, WEATHER_CLOUD_SLOT_NAMES, CLOUD_SLOT_COUNT, w.cloudFiles);
}

char* ParseWeatherRainAndSnowStatement(CTextProfileReader& reader, void* record, char* text) {
    CWeatherSettings& w = *static_cast<CWeatherSettings*>(record);
    return ParseFileStatement(reader, text, WEATHER_PRECIPITATION_SLOT_NAMES, PRECIPITATION_SLOT_COUNT,
                              w.precipitationFiles);
}

int ParseWeatherSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    // Indexed by section number, so the order must match SECTIONS. A section added there needs its
    // parser here, a wider range check below and a higher count in Reader.
    static const CTextProfileReader::StatementParser PARSERS[] = {
        ParseWeatherWindStatement, ParseWeatherCloudsStatement, ParseWeatherRainAndSnowStatement};
    if (section < 0 || section > 2) return 0;
    return reader.ParseSection(text, record, PARSERS[section]);
}

const CTextProfileReader::Section SECTIONS[] = {{"Wind", 0}, {"Clouds", 0}, {"RainAndSnow", 0}};

// The reader is built on the first call and kept for later ones.
CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 3, ParseWeatherSection);
    return reader;
}
}

int ReadWeatherProfile(const char* path, CWeatherSettings& settings, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &settings, disk, log);
}

int ReadWeatherProfileText(const char* name, const char* data, int size, CWeatherSettings& settings, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &settings, log);
}
