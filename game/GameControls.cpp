#include "data/ControlActions.h"
#include "data/Database.h"
#include "engine/Input.h"
#include "game/Game.h"
#include "engine/Systems.h"

int CGame::IsActionActive(int action) {
    const int kind = GetControlActionKind(action);
    if (kind < 0 || !database) return 0;
    const CPlayerProfile* profile = database->GetPlayerProfile();
    if (!profile) return 0;
    const int* slots = profile->controls[action];
    if (kind == ACTION_KIND_KEY) {
        // Codes come from a player file: only codes the input layer knows are asked about.
        if (!g_pInput) return 0;
        if (IsBindableKeyCode(slots[0]) && g_pInput->KeyRead(slots[0])) return 1;
        if (IsBindableKeyCode(slots[1]) && g_pInput->KeyRead(slots[1])) return 1;
        return 0;
    }
    return slots[0];   // a toggle or a value
}
