/*
 * Feeds short profile texts to six data readers and checks what each stores, or which line it logs
 * when it refuses the text. Most tests are tables: RunTable gives every case a fresh record and a
 * fresh in-memory log, calls the reader, then either looks for the expected error line or runs the
 * case's check on the record. The dynamic object reader fills a list instead of one record, so its
 * tests call it directly. Many checks use plain slot numbers and full message texts, so moving a
 * slot or rewording a message in a reader makes them fail.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "data/AISettings.h"
#include "data/AnimalProfile.h"
#include "data/DynamicObjectProfile.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "data/WeatherSettings.h"
#include "engine/Log.h"

namespace {
// A log that keeps its lines in memory, without the level prefix.
class CCapturedLog {
public:
    // Lines() reads the log's text buffer, so the buffer output has to be switched on before a
    // reader gets this log.
    CCapturedLog() { log.SetOutputMode(LOG_TO_BUFFER | LOG_DEBUG); }
    CLog* Get() { return &log; }
    // Copies every line into strings of its own, so the result stays valid after the buffer is
    // unlocked and does not change with later logging.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        CTextBuffer* text = log.LockText();
        // The level prefix takes three characters, so "E: -> x" comes out as "-> x". A line of
        // three characters or fewer becomes an empty string, and a null line is skipped.
        for (int i = 0; i < text->GetLineCount(); ++i)
            if (const char* line = text->GetLine(i)) out.emplace_back(std::strlen(line) > 3 ? line + 3 : "");
        log.UnlockText();
        return out;
    }
    // Compares whole lines, not parts of them: a message with one extra word does not match. Tests
    // that know only part of a message search All() instead.
    bool Has(const std::string& line) {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    // Joins the lines into one string, used for the output of failed expectations and for
    // substring searches.
    std::string All() {
        std::string all;
        for (const std::string& l : Lines()) all += l + "\n";
        return all;
    }

private:
    CLog log;
};

// One statement of a table: the text of the file, then either the "-> " line that the read
// must fail with, or a check of the stored value.
template <typename Record>
struct CCase {
    // A borrowed pointer. Text built at run time must live in a string that outlasts the table, as
    // heights64 does in the hunter test.
    const char* text;
    const char* error;   // null: the read succeeds
    // Runs only when the read was expected to succeed, and may be null when the return value is
    // all that matters.
    std::function<void(const Record&)> check;
};

// Runs each case on its own, so nothing stored or logged by one statement can satisfy the next.
// The calls name Record explicitly because it cannot be deduced from a braced list of cases.
// prepare, when given, changes the new record before the reader sees it.
template <typename Record, typename Reader>
void RunTable(const std::vector<CCase<Record>>& cases, Reader read, std::function<void(Record&)> prepare = nullptr) {
    for (const auto& c : cases) {
        // Puts the profile text into the output of any expectation that fails inside this pass;
        // the line number alone would not tell the cases apart.
        SCOPED_TRACE(c.text);
        Record record;
        if (prepare) prepare(record);
        CCapturedLog log;
        // The length leaves out the terminator. As it comes from strlen, a table text cannot
        // contain a NUL byte.
        const int ok = read("Test.txt", c.text, static_cast<int>(std::strlen(c.text)), record, log.Get());
        if (c.error) {
            EXPECT_EQ(ok, 0);
            // The table leaves out the "-> " that starts the reason line, so it is added here. The
            // log may hold other lines as well; one exact match is enough.
            EXPECT_TRUE(log.Has(std::string("-> ") + c.error)) << log.All();
        } else {
            EXPECT_EQ(ok, 1) << log.All();
            if (c.check) c.check(record);
        }
    }
}
}

// Covers how a keyword is tied to its section. CrouchedFactor has one slot under Sight and another
// under Hearing, and under General it is an unknown variable. Indexed keywords need their index:
// SoundRadius without brackets is unknown, while a wrong name in the brackets gets a message that
// lists the valid ones.
TEST(AISettingsReader, StatementTable) {
    const std::vector<CCase<CAISettings>> cases = {
        {"General { MinAttentionFactor = 0.4; ExpertBiggerAnimalsMaxIncrease = 0.3; }", nullptr,
         [](const CAISettings& s) {
             // Both values come from one section and land in slots 0 and 13 of the same flat
             // array, which all sections of this profile share.
             EXPECT_FLOAT_EQ(s.values[0], 0.4f);
             EXPECT_FLOAT_EQ(s.values[13], 0.3f);
         }},
        {"Sight { CrouchedFactor = 0.5; }", nullptr, [](const CAISettings& s) { EXPECT_FLOAT_EQ(s.values[15], 0.5f); }},
        {"Hearing { CrouchedFactor = 0.25; }", nullptr,
         [](const CAISettings& s) {
             // The Hearing statement has to fill slot 24 and leave slot 15, the Sight value of the
             // same name, alone. The second check also relies on a new record starting with zeros.
             EXPECT_FLOAT_EQ(s.values[24], 0.25f);
             EXPECT_FLOAT_EQ(s.values[15], 0.0f);
         }},
        {"Smell { PanicModeMaxTime = 9; FullEscapeRadiusFactor = 0.7; }", nullptr,
         [](const CAISettings& s) {
             EXPECT_FLOAT_EQ(s.values[48], 9.0f);
             EXPECT_FLOAT_EQ(s.values[49], 0.7f);
         }},
        {"General { CrouchedFactor = 1; }", "CrouchedFactor = 1; <- UNKNOWN VARIABLE", nullptr},
        {"Sight { MoverRadius[running] = 60; }", nullptr,
         [](const CAISettings& s) { EXPECT_FLOAT_EQ(s.values[AI_MOVER_RADIUS + MOVER_RUNNING], 60.0f); }},
        {"Sight { MoverRadius[CRAWLING] = 1; }",
         "MoverRadius[CRAWLING] = 1; <- UNKNOWN MOVER STATUS (valid mover status are: STOPPED, WALKING, TROTTING, RUNNING)",
         nullptr},
        {"Hearing { SoundRadius[BULLET_HIT] = 30; }", nullptr,
         [](const CAISettings& s) { EXPECT_FLOAT_EQ(s.values[40], 30.0f); }},
        {"Hearing { SoundRadius = 30; }", "SoundRadius = 30; <- UNKNOWN VARIABLE", nullptr},
        {"Hearing { SoundRadius[SHOUT] = 3; }",
         "SoundRadius[SHOUT] = 3; <- UNKNOWN SOUND TYPE (valid sound types are: WALK_FOOTSTEP, TROT_FOOTSTEP, "
         "RUN_FOOTSTEP, FALL, JUMP, WEAPON_FIRE, WEAPON_RELOAD, WEAPON_DRY, VEHICLE, BULLET_HIT, HUNTER_START)",
         nullptr},
    };
    RunTable<CAISettings>(cases, ReadAISettingsProfileText);
}

// Values such as nan, -INF, the hexadecimal 0x1p-1 and 1e40, which is too large for a float, are
// refused with one common message. The longest numeric start still counts: 0.5e1x reads as 0.5e1,
// which is 5.0, and the x is ignored.
TEST(ProfileReaders, RealValuesAreDecimalNumbersOnly) {
    RunTable<CAISettings>(
        {
            {"General { MinAttentionFactor = nan; }", "MinAttentionFactor = nan; <- ONLY DECIMAL NUMBERS ARE ALLOWED",
             nullptr},
            {"General { MinAttentionFactor = -INF; }", "MinAttentionFactor = -INF; <- ONLY DECIMAL NUMBERS ARE ALLOWED",
             nullptr},
            {"General { MinAttentionFactor = 0x1p-1; }",
             "MinAttentionFactor = 0x1p-1; <- ONLY DECIMAL NUMBERS ARE ALLOWED", nullptr},
            {"General { MinAttentionFactor = 1e40; }", "MinAttentionFactor = 1e40; <- ONLY DECIMAL NUMBERS ARE ALLOWED",
             nullptr},
            {"Sight { MoverRadius[RUNNING] = nan; }", "MoverRadius[RUNNING] = nan; <- ONLY DECIMAL NUMBERS ARE ALLOWED",
             nullptr},
            {"General { MinAttentionFactor = 0.5e1x; }", nullptr,
             [](const CAISettings& s) { EXPECT_FLOAT_EQ(s.values[0], 5.0f); }},
        },
        ReadAISettingsProfileText);
    // Here the index in the brackets is a number too, so it goes through the same rule as the
    // value: inf is refused as an index just as NAN is refused as a value.
    RunTable<CItemProfile>(
        {
            {"General { WeaponDrop[inf] = 1; }", "WeaponDrop[inf] = 1; <- ONLY DECIMAL NUMBERS ARE ALLOWED", nullptr},
            {"General { WeaponEnergy[10] = NAN; }", "WeaponEnergy[10] = NAN; <- ONLY DECIMAL NUMBERS ARE ALLOWED",
             nullptr},
        },
        ReadItemProfileText);
    RunTable<CWeatherSettings>(
        {{"Wind { ChangeWindMinTime = infinity; }",
          "ChangeWindMinTime = infinity; <- ONLY DECIMAL NUMBERS ARE ALLOWED", nullptr}},
        ReadWeatherProfileText);
}

// Covers section scope and file slots. An index is looked up among the names of its own section,
// so CLOUD_LIGHT1 is unknown under RainAndSnow. Lower-case cloud_hard2 and snow are accepted.
// Backslashes in a path are stored as written, with no escape handling.
TEST(WeatherReader, StatementTable) {
    const std::vector<CCase<CWeatherSettings>> cases = {
        {"Wind { ChangeWindMinTime = 20; ChangeWeatherDeltaStrength = 0.2; }", nullptr,
         [](const CWeatherSettings& w) {
             EXPECT_FLOAT_EQ(w.changeWindMinTime, 20.0f);
             EXPECT_FLOAT_EQ(w.changeWeatherDeltaStrength, 0.2f);
         }},
        {"Clouds { File[cloud_hard2] = Data\\Sky\\Hard2.tga; }", nullptr,
         [](const CWeatherSettings& w) { EXPECT_EQ(w.cloudFiles[CLOUD_HARD2], "Data\\Sky\\Hard2.tga"); }},
        {"RainAndSnow { File[snow] = Snow.tga; }", nullptr,
         [](const CWeatherSettings& w) { EXPECT_EQ(w.precipitationFiles[PRECIPITATION_SNOW], "Snow.tga"); }},
        {"RainAndSnow { File[CLOUD_LIGHT1] = a.tga; }", "File[CLOUD_LIGHT1] = a.tga; <- UNKNOWN FILE INDEX (CLOUD_LIGHT1)",
         nullptr},
        {"Clouds { File = a.tga; }", "File = a.tga; <- UNKNOWN VARIABLE", nullptr},
        {"Clouds { ChangeWindMinTime = 3; }", "ChangeWindMinTime = 3; <- UNKNOWN VARIABLE", nullptr},
    };
    RunTable<CWeatherSettings>(cases, ReadWeatherProfileText);
}

// Goes through the animal sections in turn, with accepted forms next to the refusals of the same
// keyword. Section names, keywords and most indices are given in mixed case to show that case does
// not matter.
TEST(AnimalReader, StatementTable) {
    using P = CAnimalProfile;
    const std::vector<CCase<P>> cases = {
        {"general { Name = Moose; model[female] = F.j3d; file[sound_alert] = @RD@\\a.wav; damage[KILLZONE_RUNSSOME] = 40.7; }",
         nullptr,
         [](const P& p) {
             EXPECT_EQ(p.name, "Moose");
             EXPECT_EQ(p.modelFiles[GENDER_FEMALE], "F.j3d");
             // The @RD@ mark is stored as plain text; the reader does not replace it.
             EXPECT_EQ(p.soundFiles[ANIMAL_SOUND_ALERT], "@RD@\\a.wav");
             // Damage is a whole number and the fraction is cut off, so 40.7 gives 40 and not 41.
             EXPECT_EQ(p.damage[KILLZONE_RUNSSOME], 40);
         }},
        {"general { model[CALF] = a.j3d; }", "model[CALF] = a.j3d; <- UNKNOWN GENDER", nullptr},
        {"general { file[SOUND_GRUNT] = a.wav; }", "file[SOUND_GRUNT] = a.wav; <- UNKNOWN FILE INDEX (SOUND_GRUNT)", nullptr},
        {"general { damage[HEART] = 3; }", "damage[HEART] = 3; <- UNKNOWN DAMAGE INDEX (HEART)", nullptr},
        {"general { CreateOnWater = yes; }", "CreateOnWater = yes; <- USE \"TRUE\" OR \"FALSE\".", nullptr},
        {"grouping { group[Herd][MALE] = 1, 3; group[herd][female] = 2.5, 3.5; }", nullptr,
         [](const P& p) {
             // "Herd" and "herd" are the same group: the second statement fills the other gender
             // of the existing entry instead of adding one, and the name keeps its first spelling.
             // The size is asserted because the next checks index the vector.
             ASSERT_EQ(p.groups.size(), 1u);
             EXPECT_EQ(p.groups[0].name, "Herd");
             EXPECT_EQ(p.groups[0].minCount[GENDER_MALE], 1);
             EXPECT_EQ(p.groups[0].maxCount[GENDER_MALE], 3);
             // Group counts may be written with a fraction and are not simply cut off. 2.5 gives 2
             // but 3.5 gives 4, as rounding ties to the even number does; cutting off would give 2
             // and 3.
             EXPECT_EQ(p.groups[0].minCount[GENDER_FEMALE], 2);
             EXPECT_EQ(p.groups[0].maxCount[GENDER_FEMALE], 4);
         }},
        {"grouping { group[Bachelors][MALE] = 2, 4; }", nullptr,
         [](const P& p) {
             ASSERT_EQ(p.groups.size(), 1u);
             EXPECT_EQ(p.groups[0].minCount[GENDER_FEMALE], 0);   // no statement: none of that gender
             EXPECT_EQ(p.groups[0].maxCount[GENDER_FEMALE], 0);
         }},
        {"grouping { group[Herd][MALE] = 1; }", "group[Herd][MALE] = 1; <- TWO INTEGERS ARE REQUIRED AS ARGUMENT", nullptr},
        {"grouping { group[Herd][MALE] = 1, 2, 3; }", "group[Herd][MALE] = 1, 2, 3; <- TWO INTEGERS ARE REQUIRED AS ARGUMENT",
         nullptr},
        {"grouping { group[Herd][MALE] = 3, 1; }",
         "group[Herd][MALE] = 3, 1; <- FIRST VALUE (MIN) CAN'T BE GREATER THAN SECOND (MAX)", nullptr},
        {"grouping { group[Herd][ MALE] = 1, 2; }", "group[Herd][ MALE] = 1, 2; <- UNKNOWN GENDER", nullptr},
        {"behavior { type = Hunter; AvoidWater = escaping; MALE[noon][Eat] = 1.0; FEMALE[dawn][ROAM] = 0.0; }", nullptr,
         [](const P& p) {
             // The agent type is stored as a number, and Hunter has to give 2.
             EXPECT_EQ(p.agentType, 2);
             EXPECT_EQ(p.avoidWater, AVOID_WATER_ESCAPING);
             // Weights are kept by gender, time of day and behaviour. Both ends of the range are
             // valid: this text uses 1.0 and 0.0, while 1.01 and -0.01 are refused in later cases.
             EXPECT_FLOAT_EQ(p.behaviourWeights[GENDER_MALE][DAY_NOON][BEHAVIOUR_EAT], 1.0f);
         }},
        {"behavior { type = Reptile; }", "type = Reptile; <- UNKNOWN BEHAVIOR TYPE", nullptr},
        {"behavior { AvoidWater = SOMETIMES; }", "AvoidWater = SOMETIMES; <- UNKNOWN AVOID WATER TYPE", nullptr},
        {"behavior { MALE[night][ROAM] = 0.5; }",
         "MALE[night][ROAM] = 0.5; <- UNKNOWN DAY TIME (valid day times are: dawn, morn, noon, dusk)", nullptr},
        {"behavior { MALE[dawn][SLEEP] = 0.5; }",
         "MALE[dawn][SLEEP] = 0.5; <- UNKNOWN BEHAVIOR TYPE (valid behavior types are: ROAM, REST, EAT, FUN, FIGHT, HUNT)",
         nullptr},
        {"behavior { MALE[dawn][ROAM] = 0.5, 0.5; }", "MALE[dawn][ROAM] = 0.5, 0.5; <- ONE REAL VALUE REQUIRED AS ARGUMENT",
         nullptr},
        {"behavior { MALE[dawn][ROAM] = 1.01; }", "MALE[dawn][ROAM] = 1.01; <- ONLY VALUES BETWEEN 0.0 AND 1.0", nullptr},
        {"behavior { FEMALE[dawn][ROAM] = -0.01; }", "FEMALE[dawn][ROAM] = -0.01; <- ONLY VALUES BETWEEN 0.0 AND 1.0", nullptr},
        {"behavior { fear = ; }", "fear = ; <- AT LEAST ONE NAME IS REQUIRED", nullptr},
        {"behavior { attack = Hunter, Moose ; }", nullptr,
         [](const P& p) { EXPECT_EQ(p.attack, (std::vector<std::string>{"Hunter", "Moose"})); }},
        {"size { weight[MALE] = 0, 0; points[female] = -5, 10; }", nullptr,
         [](const P& p) {
             // Points may be negative, while a weight of -1 is refused. The weight range 0, 0 in
             // the same text shows that zero is accepted and that the minimum may equal the
             // maximum.
             EXPECT_FLOAT_EQ(p.pointsMin[GENDER_FEMALE], -5.0f);
             EXPECT_FLOAT_EQ(p.pointsMax[GENDER_FEMALE], 10.0f);
         }},
        {"size { weight[MALE] = -1, 10; }", "weight[MALE] = -1, 10; <- ONLY VALUES ABOVE 0.0", nullptr},
        {"size { weight[MALE] = 10; }", "weight[MALE] = 10; <- TWO REAL VALUES REQUIRED AS ARGUMENT", nullptr},
        {"size { points[MALE] = 9, 1; }", "points[MALE] = 9, 1; <- FIRST VALUE (MIN) CAN'T BE GREATER THAN SECOND (MAX)",
         nullptr},
        {"tracks { FootstepMarks = ; }", "FootstepMarks = ; <- AT LEAST ONE FILENAME IS REQUIRED", nullptr},
        {"tracks { DroppingFiles = ; }", "DroppingFiles = ; <- AT LEAST ONE FILENAME IS REQUIRED", nullptr},
        {"action[run] { Speed = 40; AnimFiles = a.skl, b.skl; footstepframes = 1,2; footstepframes = 3; }", nullptr,
         [](const P& p) {
             // The index in the section name picks the record entry, so action[run] fills the run
             // action and no statement inside has to repeat it.
             EXPECT_FLOAT_EQ(p.actions[ANIMAL_ACTION_RUN].speed, 40.0f);
             EXPECT_EQ(p.actions[ANIMAL_ACTION_RUN].animFiles.size(), 2u);
             // A repeated footstepframes adds to the list instead of replacing it: 1,2 and then 3
             // give three frames. One statement may carry at most 32 values, which the case with
             // 33 shows.
             EXPECT_EQ(p.actions[ANIMAL_ACTION_RUN].footstepFrames, (std::vector<float>{1, 2, 3}));
         }},
        {"action[WALK] { AnimFiles = ; }", "AnimFiles = ; <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT", nullptr},
        {"action[WALK] { footstepframes = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,"
         "30,31,32,33; }",
         "footstepframes = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33; "
         "<- AT LEAST ONE REAL VALUE IS REQUIRED (MAX IS 32 VALUES)",
         nullptr},
        {"skeleton { FatalAreas = ; }", "FatalAreas = ; <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT", nullptr},
        {"skeleton { bones[Heart] = b; }",
         "bones[Heart] = b; <- UNKNOWN SKELETON AREA AS INDEX (valid areas: Head, Neck, Lungs, Abdomen, LFrontLeg, "
         "RFrontLeg, LBackLeg, RBackLeg, Hindquarters, Tail, Ears, Horns)",
         nullptr},
        {"skeleton { bones[Head] = ; }", "bones[Head] = ; <- AT LEAST ONE BONE NAME IS REQUIRED AS ARGUMENT", nullptr},
        {"skeleton { bones[neck] = Neck1, Neck2; }", nullptr,
         [](const P& p) { EXPECT_EQ(p.bones[HIT_AREA_NECK].size(), 2u); }},
        {"senses { Taste = 3; }", "Taste = 3; <- UNKNOWN VARIABLE", nullptr},
    };
    RunTable<P>(cases, ReadAnimalProfileText);
}

// The index belongs to the section name and must follow it directly. A missing index, a blank
// before the bracket and an unknown action all make the section itself unknown, so none of its
// statements is reported.
TEST(AnimalReader, ActionSectionNames) {
    for (const char* text : {"action { Speed = 1; }", "action [WALK] { Speed = 1; }", "action[GALLOP] { Speed = 1; }"}) {
        SCOPED_TRACE(text);
        CAnimalProfile p;
        CCapturedLog log;
        EXPECT_EQ(ReadAnimalProfileText("Test.txt", text, static_cast<int>(std::strlen(text)), p, log.Get()), 0);
        // Looks only for the common part of the message, as the name that follows it differs
        // between the three texts.
        EXPECT_NE(log.All().find("Unknown section"), std::string::npos) << log.All();
    }
}

// Covers the parallel lists of the hunter profile, where the lists of one General section describe
// the same models and so must have the same number of items, and the limit of 64 values in a list.
TEST(HunterReader, StatementTable) {
    using P = CHunterProfile;
    std::string sixtyFour, sixtyFive;
    // Builds "2,2,...,2" with 64 numbers, which is 127 characters. Both lists stay well below the
    // 255 characters a value may have, so only the number of items can make the longer one fail.
    for (int i = 0; i < 64; ++i) sixtyFour += i ? ",2" : "2";
    sixtyFive = sixtyFour + ",1";
    // These strings are declared before the table because it keeps only the pointer from c_str().
    const std::string heights64 = "General { heights = " + sixtyFour + "; }";
    const std::string heights65 = "General { heights = " + sixtyFive + "; }";
    const std::vector<CCase<P>> cases = {
        {"General { Names = Bob, Sally; genders = MALE, female; heights = 1.8, 1.65; }", nullptr,
         [](const P& p) {
             // The model count comes from the length of the lists: two names give 2, and the
             // genders and heights after them have to bring two items each.
             EXPECT_EQ(p.modelCount, 2);
             // Genders are stored as numbers, 0 for male and 1 for female, in the order of the
             // list.
             EXPECT_EQ(p.genders, (std::vector<int>{0, 1}));
         }},
        {"General { Names = A, B, C; Folders = x, y; }", "Folders = x, y; <- NUMBER OF ITEMS DOESN'T MATCH WITH PREVIOUS VARIABLES",
         nullptr},
        {"General { Names = A, B, C; } General { Folders = x, y; }", nullptr, [](const P& p) { EXPECT_EQ(p.modelCount, 2); }},
        {"General { genders = male, child; }", "genders = male, child; <- UNKNOWN GENDER", nullptr},
        {"General { Names = ; }", "Names = ; <- AT LEAST ONE ITEM IS REQUIRED", nullptr},
        {heights64.c_str(), nullptr, [](const P& p) { EXPECT_EQ(p.heights.size(), 64u); }},
        {"Animation { Footsteps[walk] = 3; FPS[Die] = 12; }", nullptr,
         [](const P& p) {
             EXPECT_EQ(p.footsteps[HUNTER_ANIM_WALK].size(), 1u);
             EXPECT_FLOAT_EQ(p.animFPS[HUNTER_ANIM_DIE], 12.0f);
         }},
        {"Animation { FPS[Swim] = 3; }",
         "FPS[Swim] = 3; <- UNKNOWN ANIMATION NAME (valid animations are: Walk, Run, Crouch, Stop, CrouchStop, Turn, Die)",
         nullptr},
        {"Physics { WalkSpeedFactor = 0.4; }", nullptr, [](const P& p) { EXPECT_FLOAT_EQ(p.walkSpeedFactor, 0.4f); }},
    };
    RunTable<P>(cases, ReadHunterProfileText);

    // The list of 65 is read outside the table because only the reason is checked. A table case
    // would need the complete error line, with the long statement in it.
    P p;
    CCapturedLog log;
    EXPECT_EQ(ReadHunterProfileText("Test.txt", heights65.c_str(), static_cast<int>(heights65.size()), p, log.Get()), 0);
    EXPECT_NE(log.All().find("<- AT LEAST ONE REAL VALUE IS REQUIRED"), std::string::npos) << log.All();
}

// Covers the item profile, where index names follow different rules. The first index of a skill
// bonus must be in capitals, so "active" is refused, while the skill name after it may be in any
// case. The reason names the index that failed, (active) or (Sling), which tells the two apart.
TEST(ItemReader, StatementTable) {
    using P = CItemProfile;
    const std::vector<CCase<P>> cases = {
        {"general { Type = ElectronicCall; Name = Caller; File[icon] = @RD@\\x.tga; Cost = 450; Useable = TRUE; }", nullptr,
         [](const P& p) {
             // Item types are stored as plain numbers; ElectronicCall has to give 27. The list of
             // compatible weapons further down uses the same kind of numbers.
             EXPECT_EQ(p.type, 27);
             EXPECT_EQ(p.name, "Caller");
             EXPECT_EQ(p.files[ITEM_FILE_ICON], "@RD@\\x.tga");
             EXPECT_FLOAT_EQ(p.reals[ITEM_COST], 450.0f);
             EXPECT_EQ(p.flags[ITEM_USEABLE], 1);
         }},
        {"general { Type = Rfile; }", "Type = Rfile; <- UNKNOWN ITEM TYPE", nullptr},
        {"general { File[BARREL] = a; }", "File[BARREL] = a; <- UNKNOWN FILE INDEX (BARREL)", nullptr},
        {"general { Anim[WAVE] = a; }", "Anim[WAVE] = a; <- UNKNOWN FIRST-PERSON ANIMATION INDEX (WAVE)", nullptr},
        {"general { TPAnim[WAVE] = a; }", "TPAnim[WAVE] = a; <- UNKNOWN THIRD-PERSON ANIMATION INDEX (WAVE)", nullptr},
        {"general { WeaponEnergy[100] = 50; WeaponDrop[100] = 50; }", nullptr,
         [](const P& p) {
             ASSERT_EQ(p.energyCurve.size(), 1u);
             // Curve points are converted as they are read. The index 100 becomes a distance of
             // 1000 in both curves, ten times the written number, but the energy value 50 is kept
             // unchanged.
             EXPECT_FLOAT_EQ(p.energyCurve[0].distance, 1000.0f);
             EXPECT_FLOAT_EQ(p.energyCurve[0].value, 50.0f);
             ASSERT_EQ(p.dropCurve.size(), 1u);
             EXPECT_FLOAT_EQ(p.dropCurve[0].distance, 1000.0f);
             // A drop value is divided by ten, so the same 50 that stays 50 in the energy curve
             // gives 5 here.
             EXPECT_FLOAT_EQ(p.dropCurve[0].value, 5.0f);
         }},
        {"general { WeaponSkillBonus[ACTIVE][rifle] = 0.1; HunterSkillBonus[ALWAYS][Stealth] = 0.2; }", nullptr,
         [](const P& p) {
             // Skills are numbered by their place in a list: rifle is 0 for the weapon bonus and
             // Stealth is 2 for the hunter bonus.
             EXPECT_FLOAT_EQ(p.weaponSkillBonus[ITEM_BONUS_ACTIVE][0], 0.1f);
             EXPECT_FLOAT_EQ(p.hunterSkillBonus[ITEM_BONUS_ALWAYS][2], 0.2f);
         }},
        {"general { WeaponSkillBonus[active][Rifle] = 0.1; }",
         "WeaponSkillBonus[active][Rifle] = 0.1; <- UNKNOWN WEAPON SKILL BONUS INDEX (active)", nullptr},
        {"general { WeaponSkillBonus[ACTIVE][Sling] = 0.1; }",
         "WeaponSkillBonus[ACTIVE][Sling] = 0.1; <- UNKNOWN WEAPON SKILL BONUS INDEX (Sling)", nullptr},
        {"general { HunterSkillBonus[ALWAYS][Luck] = 0.1; }",
         "HunterSkillBonus[ALWAYS][Luck] = 0.1; <- UNKNOWN HUNTER SKILL BONUS INDEX (Luck)", nullptr},
        {"general { CompatibleWeapons = Rifle, Bow; CompatibleWeapons = Shotgun; }", nullptr,
         [](const P& p) { EXPECT_EQ(p.compatibleWeapons, (std::vector<int>{15, 17, 20})); }},
        {"general { CompatibleWeapons = Rifle, Spear; }", "CompatibleWeapons = Rifle, Spear; <- UNKNOWN ITEM TYPE", nullptr},
        {"general { CompatibleWeapons = ; }", "CompatibleWeapons = ; <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT", nullptr},
        {"general { WeaponSkill = Crossbow; }", nullptr, [](const P& p) { EXPECT_EQ(p.weaponSkill, 2); }},
        {"general { WeaponSkill = Sling; }", "WeaponSkill = Sling; <- UNKNOWN WEAPON SKILL TYPE", nullptr},
        {"general { CallAnimals[Male] = Moose, Caribou; }", nullptr,
         [](const P& p) { EXPECT_EQ(p.callAnimals[0].size(), 2u); }},
        {"general { CallAnimals[Young] = Moose; }", "CallAnimals[Young] = Moose; <- UNKNOWN ANIMAL GENDER (Young)", nullptr},
        {"general { CallAnimals[FEMALE] = ; }", "CallAnimals[FEMALE] = ; <- AT LEAST ONE ANIMAL IS REQUIRED", nullptr},
        {"general { DebugItem = maybe; }", "DebugItem = maybe; <- USE \"TRUE\" OR \"FALSE\".", nullptr},
        {"general { Calibre = 30; }", "Calibre = 30; <- UNKNOWN VARIABLE", nullptr},
    };
    RunTable<P>(cases, ReadItemProfileText);
}

// Every section of this file adds one record to the list, in file order and whatever the case of
// its name. The empty second section still counts, which shows the values a record has when
// nothing is set.
TEST(DynamicObjectReader, SectionsBecomeRecords) {
    const char* text =
        "DynamicObject { Files = Pine1.j3d, Pine2.j3d; LayerPercent[Grass] = 25; LayerPercent[Grass] = 150; MaxInstances = 40; }\n"
        "dynamicobject { }\n"
        "DYNAMICOBJECT { MinScale = 0.8; MaxScale = 1.3; AlignToGround = true; }\n";
    std::vector<CDynamicObjectProfile> list;
    CCapturedLog log;
    // Later checks index the list, so a failed read has to end the test here.
    ASSERT_EQ(ReadDynamicObjectProfileText("Objects.txt", text, static_cast<int>(std::strlen(text)), list, log.Get()), 1)
        << log.All();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].files.size(), 2u);
    // Two LayerPercent statements for the same layer give two entries; they are neither merged nor
    // overwritten.
    ASSERT_EQ(list[0].layers.size(), 2u);
    EXPECT_EQ(list[0].layers[0].name, "Grass");
    // Reading stores only the name of the layer and leaves its number at -1.
    EXPECT_EQ(list[0].layers[0].layer, -1);
    // Percentages are stored as shares, so 25 gives 0.25. There is no upper limit: 150 is accepted
    // and gives 1.5.
    EXPECT_FLOAT_EQ(list[0].layers[0].share, 0.25f);
    EXPECT_FLOAT_EQ(list[0].layers[1].share, 1.5f);
    EXPECT_FLOAT_EQ(list[1].minScale, 1.0f);
    EXPECT_FLOAT_EQ(list[1].maxScale, 1.0f);
    EXPECT_TRUE(list[1].files.empty());
    EXPECT_EQ(list[2].alignToGround, 1);
}

// A read that fails returns 0 but keeps the records of the sections finished before it. The record
// of the failing section itself is not in the list.
TEST(DynamicObjectReader, FailuresKeepEarlierRecords) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"DynamicObject { MaxInstances = 3; } Rocks { }", "READING(Objects.txt): Unknown section \"Rocks\"."},
        {"DynamicObject { MaxInstances = 3; } DynamicObject { Files = ; }",
         "-> Files = ; <- AT LEAST ONE FILENAME IS REQUIRED AS ARGUMENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CDynamicObjectProfile> list;
        CCapturedLog log;
        EXPECT_EQ(ReadDynamicObjectProfileText("Objects.txt", c.text, static_cast<int>(std::strlen(c.text)), list, log.Get()), 0);
        EXPECT_TRUE(log.Has(c.line)) << log.All();
        // One record in both cases: the first section was complete, and neither the unknown
        // section nor the half-read second one added another.
        EXPECT_EQ(list.size(), 1u);
    }
}
