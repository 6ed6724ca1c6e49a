#pragma once
#include <cstddef>

// An interface colour: red, green, blue, alpha (0 transparent, 255 opaque).
struct tagUIColor {
    unsigned char r = 0, g = 0, b = 0, a = 0;
};

// Entries of UIColorTable, in the order of the keys of "UIColors.txt".
enum : int {
    UICOLOR_BUTTON_FOCUSED,
    UICOLOR_BUTTON_NON_FOCUSED,
    UICOLOR_BUTTON_DISABLED,
    UICOLOR_STATIC_TEXT,
    UICOLOR_INPUT_FOCUSED,
    UICOLOR_INPUT_NON_FOCUSED,
    UICOLOR_INPUT_DISABLED,
    UICOLOR_SKILL_FOCUSED,
    UICOLOR_SKILL_NON_FOCUSED,
    UICOLOR_SKILL_DISABLED,
    UICOLOR_MOUSE,
    UICOLOR_FADE,
    UICOLOR_LIST_FOCUSED,
    UICOLOR_LIST_NON_FOCUSED,
    UICOLOR_LIST_DISABLED,
    UICOLOR_LIST_SEL_FOCUSED,
    UICOLOR_LIST_SEL_NON_FOCUSED,
    UICOLOR_CHECK_BOX_FOCUSED,
    UICOLOR_CHECK_BOX_NON_FOCUSED,
    UICOLOR_CHECK_BOX_DISABLED,
    UICOLOR_IMAGE_GLOW_FOCUSED,
    UICOLOR_IMAGE_GLOW_ACTIVE,
    UICOLOR_ARROW,
    UICOLOR_SPLASH_PROGRESS_BG,
    UICOLOR_SPLASH_PROGRESS_FG,
    UICOLOR_TIPS_TEXT,
    UICOLOR_COUNT
};

// The one colour table of the program (both interfaces share it); built-in values until
// LoadUIColors replaces some of them.
extern tagUIColor UIColorTable[UICOLOR_COUNT];

// The interface colour file.
constexpr const char* UICOLORS_FILE = "Data\\Art2D\\Interface\\UIColors.txt";
// Longest key or value text of an entry; longer ones fail the file.
constexpr int UICOLORS_TEXT_MAX = 259;

const char* GetUIColorKey(int index);          // "BUTTON_FOCUSED", ...; null out of range
const tagUIColor& GetBuiltInUIColor(int index);
void ResetUIColors();                          // every entry back to its built-in value

// Reads the colour file over the table. 1 on success; on any failure 0, a logged reason,
// and the table as it was before the call (entries are applied only once the whole file
// has been read).
int LoadUIColors(const char* path = UICOLORS_FILE);

// The file's text (any bytes, size bytes) applied over table. 1 on success; 0 with the
// reason in error (when not null) and table unchanged.
int ParseUIColors(const char* data, size_t size, tagUIColor table[UICOLOR_COUNT], const char** error = nullptr);

// Copies a colour entry into a control's own colour.
inline void CopyColor(tagUIColor& destination, const tagUIColor& source) { destination = source; }
