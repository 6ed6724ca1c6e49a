/*
 * Runs the page where the hunter's owned items are packed for the trip, and holds the rules for
 * what may go together. The record keeps owned items by name, and the packed list holds indexes
 * into them; item slots store an owned index, packed slots a position in the packed list. Process
 * derives the button states from the selected slots, updates the page and handles the click, which
 * changes the packed list through PackItem or an erase. The refresh methods then rebuild the
 * slots, since their stored numbers are stale after a change. On leaving, the list is sorted and
 * the page fades before another screen is requested.
 */
#include "ui/screens/LockerScreen.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>
#include "data/Database.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "data/PreyEntry.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "items/ItemTypes.h"
#include "net/ServerInfo.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/CategoryList.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/GlowImage.h"
#include "ui/HunterModelView.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

// Indexed by item class, so the names must stand in the order of the class values below
// CLASS_GENERAL. General items use the numbered S_SEL_ slots instead.
const char* const CLockerScreen::SPECIAL_SLOTS[CLASS_GENERAL] = {"S_SEL_SCOPE", "S_SEL_WEAPON", "S_SEL_VEHICLE",
                                                                 "S_SEL_COMPASS"};

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";
const char* const PROMPT = "Please select items for your hunter to use this trip.";
constexpr float DOUBLE_CLICK_SECONDS = 0.5f;

CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
// Null without a game or a database. The methods fetch the record anew when they need it and test
// it, rather than keeping the pointer.
CHunterRecord* Current() { return Database() ? Database()->GetCurrentHunt() : nullptr; }
const CItemProfile* ProfileOf(CDatabase* database, const std::string& name) {
    return database ? database->GetItemProfile(name.c_str()) : nullptr;
}
std::string Named(const char* format, int n) {
    // Holds 15 characters and the terminator; a longer name would be cut and FindControl would be
    // asked for the wrong control. "S_SEL_%02d" with 3 gives "S_SEL_03".
    char name[16];
    std::snprintf(name, sizeof name, format, n);
    return name;
}
// The owned item a packed entry names, or null for an entry out of range.
const std::string* PackedName(const CHunterRecord& hunter, size_t position) {
    if (position >= hunter.selectedItems.size()) return nullptr;
    // Two steps lead to the name: with owned items A, B, C and a packed list of 2, 0, position 0
    // names C. Both steps are range-checked, because a stored profile may hold indexes that no
    // longer fit.
    const int index = hunter.selectedItems[position];
    if (index < 0 || index >= static_cast<int>(hunter.items.size())) return nullptr;
    // Points into the record itself, so it must not be kept across a change to the owned items.
    return &hunter.items[static_cast<size_t>(index)];
}
// One line of what goes on the hunt, for a bug report to tell.
void LogTrip(const CHunterRecord& hunter) {
    std::string list;
    for (size_t j = 0; j < hunter.selectedItems.size(); ++j)
        if (const std::string* name = PackedName(hunter, j)) list += (list.empty() ? "" : ", ") + *name;
    g_pLog->Normal("Locker: %s takes %s.", hunter.name.c_str(), list.empty() ? "nothing" : list.c_str());
}
}  // namespace

// ---------------------------------------------------------------- packing rules

int CLockerScreen::GetLockerItemClass(CDatabase* database, const char* name) {
    // An unknown or null name ends up as a general item, so callers always get a class they can
    // use as an index.
    const CItemProfile* profile = ProfileOf(database, name ? name : "");
    if (!profile) return CLASS_GENERAL;
    const char* category = profile->category.c_str();
    // The category is tested before the type: an item listed under firearms, bows or vehicles has
    // that class even if its type is scope or compass.
    if (!StrICmp(category, "Firearms") || !StrICmp(category, "Bows")) return CLASS_WEAPON;
    if (!StrICmp(category, "Vehicles")) return CLASS_VEHICLE;
    if (profile->type == ITEM_SCOPE) return CLASS_SCOPE;
    if (profile->type == ITEM_COMPASS) return CLASS_COMPASS;
    return CLASS_GENERAL;
}

// Decides whether an owned item may go with the packed weapon. An invalid index, including the -1
// of an empty slot, or an item without a profile does not fit; an item without a list of weapons
// fits all of them.
int CLockerScreen::FitsSelectedWeapon(CDatabase* database, const CHunterRecord& hunter, int index) {
    if (index < 0 || index >= static_cast<int>(hunter.items.size())) return 0;
    const CItemProfile* profile = ProfileOf(database, hunter.items[static_cast<size_t>(index)]);
    if (!profile) return 0;
    if (profile->compatibleWeapons.empty()) return 1;
    const CItemProfile* weapon = nullptr;
    for (size_t j = 0; j < hunter.selectedItems.size(); ++j) {
        const std::string* name = PackedName(hunter, j);
        // The search does not stop at the first hit, so if a record holds several weapons the last
        // one packed decides.
        if (name && GetLockerItemClass(database, name->c_str()) == CLASS_WEAPON) weapon = ProfileOf(database, *name);
    }
    // With no weapon packed nothing is ruled out yet; PackItem repeats the check for the whole
    // list when a weapon is added.
    if (!weapon) return 1;
    const auto& fits = profile->compatibleWeapons;
    // Compares weapon types, not names, so two weapons of the same type accept the same
    // accessories.
    return std::find(fits.begin(), fits.end(), weapon->type) != fits.end() ? 1 : 0;
}

// Keeps two rules: at most GENERAL_SLOTS general items are accepted, and a special class holds one
// item. Returns 0 and changes nothing when the index is invalid or the general places are full. It
// does not test whether a general item is already packed; RefreshItemSlots keeps packed items out
// of the slots offered for adding.
int CLockerScreen::PackItem(CDatabase* database, CHunterRecord* hunter, int index) {
    if (!hunter || index < 0 || index >= static_cast<int>(hunter->items.size())) return 0;
    std::vector<int>& packed = hunter->selectedItems;
    const int itemClass = GetLockerItemClass(database, hunter->items[static_cast<size_t>(index)].c_str());
    // Returns -1 for an entry that names no owned item. That equals no class, so such an entry
    // neither fills a general place nor is replaced by a special item.
    const auto classOf = [&](int entry) {
        return entry >= 0 && entry < static_cast<int>(hunter->items.size())
                   ? GetLockerItemClass(database, hunter->items[static_cast<size_t>(entry)].c_str())
                   : -1;
    };
    if (itemClass == CLASS_GENERAL) {
        // A general entry without icons shows no slot but still takes one of the eight.
        const auto general = std::count_if(packed.begin(), packed.end(), [&](int e) { return classOf(e) == CLASS_GENERAL; });
        if (general >= GENERAL_SLOTS) return 0;
        packed.push_back(index);
        return 1;
    }
    // One item per special class: whatever held the class leaves, shown in its slot or not.
    packed.erase(std::remove_if(packed.begin(), packed.end(), [&](int e) { return classOf(e) == itemClass; }),
                 packed.end());
    // The new weapon has to be in the list before the check below, because FitsSelectedWeapon
    // finds the weapon by searching this list.
    packed.push_back(index);
    if (itemClass == CLASS_WEAPON)
        for (size_t j = packed.size(); j-- > 0;)
            if (!FitsSelectedWeapon(database, *hunter, packed[j])) packed.erase(packed.begin() + static_cast<long>(j));
    return 1;
}

// Groups the packed list by class and keeps the order within a class: general, compass, weapon,
// scope becomes weapon, scope, general, compass. Positions change, so the numbers held by the
// packed slots no longer match; Process calls this only once the screen is being left.
void CLockerScreen::SortSelectedItems(CDatabase* database, CHunterRecord* hunter) {
    if (!hunter) return;
    // Has to name every class, since the list is rebuilt from these passes and entries of a class
    // left out would be dropped.
    static const int ORDER[CLASS_COUNT] = {CLASS_WEAPON, CLASS_SCOPE, CLASS_GENERAL, CLASS_VEHICLE, CLASS_COMPASS};
    std::vector<int> sorted;
    sorted.reserve(hunter->selectedItems.size());
    for (int itemClass : ORDER)
        for (size_t j = 0; j < hunter->selectedItems.size(); ++j) {
            const std::string* name = PackedName(*hunter, j);
            // An entry that names no owned item is sorted with the general ones, so sorting loses
            // nothing.
            const int entryClass = name ? GetLockerItemClass(database, name->c_str()) : CLASS_GENERAL;
            if (entryClass == itemClass) sorted.push_back(hunter->selectedItems[j]);
        }
    hunter->selectedItems = sorted;
}

int CLockerScreen::VehicleRule(int levelRule, int gameType, int serverFlags) {
    // The server can only tighten the level's rule: its flag forbids vehicles altogether, and
    // without it, or in a single game, the level decides.
    if (gameType != GAME_SINGLE && (serverFlags & CServerInfo::FLAG_NO_VEHICLES)) return VEHICLE_RULE_NO_VEHICLES;
    return levelRule;
}

int CLockerScreen::VehicleAllowed(const CItemProfile* vehicle, int rule) {
    switch (rule) {
    case VEHICLE_RULE_NO_VEHICLES: return 0;
    // A profile without a wheel file is taken for an animal. A null vehicle is refused under this
    // rule but accepted by the default branch.
    case VEHICLE_RULE_ANIMALS: return vehicle && vehicle->files[ITEM_FILE_WHEEL].empty() ? 1 : 0;
    default: return 1;
    }
}

std::string CLockerScreen::PreyText(CDatabase* database, int level) {
    const int count = database ? database->GetLevelEntryCount(level) : 0;
    // Stands for a level without entries. When entries exist but none has a count, the loop skips
    // them and the text stays empty.
    if (count <= 0) return "(could not find prey on this level)";
    std::string text;
    for (int j = 0; j < count; ++j) {
        CPreyEntry entry;
        if (!database->GetLevelEntry(level, j, &entry)) continue;
        if (entry.males == 0 && entry.females == 0 && entry.eitherSex == 0) continue;
        text += entry.name;
        text += "\n";
    }
    return text;
}

// ---------------------------------------------------------------- page

int CLockerScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    p->SetActiveGroup(0);
    if (!AddBackground("Data\\Art2D\\Interface\\Locker.tga")) return 0;

    CDatabase* database = Database();
    const CHunterRecord* hunter = Current();
    // Uses the same rectangle as the hunter view created next, so the two must be changed
    // together.
    ui->SetViewRect(FX(17), FY(131), FX(438), FY(696));
    auto* view = new (std::nothrow) CHunterModelView(p);
    if (!Add(view, view && view->Create("M_HUNTER", FX(17), FY(131), FX(438), FY(696),
                                        "Data\\Art2D\\Interface\\Hunter_lights.j3d")))
        return 0;
    view->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Stop.skl");
    view->SetHeightOffset(0.8f);
    if (const CHunterProfile* profile = database ? database->GetHunterProfile() : nullptr;
        profile && !profile->folders.empty()) {
        int model = hunter ? profile->FindModel(hunter->model.c_str()) : 0;
        // A model number outside the folder list falls back to the first folder; the test around
        // this block ensures that there is one.
        if (model < 0 || model >= static_cast<int>(profile->folders.size())) model = 0;
        view->LoadModel((profile->folders[static_cast<size_t>(model)] + "\\model.j3d").c_str(), 0.6f);
    }
    view->SetFlag();
    view->SetEnabled(0);

    CStaticText* connecting = AddStatic("S_CONNECTING", 0, 748, 520, 765, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!connecting) return 0;
    connecting->SetCenteredHorizontally(1);
    // Created early because the Help calls below receive this control as the place for their
    // texts.
    CStaticText* comments = AddStatic("S_COMMENTS", 554, 161, 734, 307, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    // Allocated before the arrows, which are given its pointer, but created and added after them.
    auto* categories = new (std::nothrow) CCategoryList(p);
    if (!categories) return 0;
    const auto addArrow = [&](const char* name, int l, int t, int r, int b, int direction) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(name, ARROW_FILE, FX(l), FY(t), FX(r), FY(b), c[UICOLOR_ARROW], 0,
                                               direction, categories)))
            return 0;
        arrow->SetEnabled(1);
        return 1;
    };
    if (!addArrow("A_CATEGORY_LEFT", 769, 137, 792, 178, 0) || !addArrow("A_CATEGORY_RIGHT", 994, 137, 1017, 178, 1)) {
        // The list has not gone through Add at this point, so it is released here.
        delete categories;
        return 0;
    }
    if (!Add(categories, categories->Create("L_CATEGORIES", FX(798), FY(150), FX(991), FY(170), c[UICOLOR_LIST_DISABLED],
                                            c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED],
                                            c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 1, 255)))
        return 0;
    categories->SetEnabled(1);
    categories->Fill(database);
    Help(categories, comments, "Select the category of items here");

    const auto addSlot = [&](const std::string& name, int l, int t, int r, int b, int group) {
        auto* slot = new (std::nothrow) CGlowImage(p);
        if (!Add(slot, slot && slot->Create(name.c_str(), "", "", "", FX(l), FY(t), FX(r), FY(b),
                                            c[UICOLOR_IMAGE_GLOW_ACTIVE], c[UICOLOR_IMAGE_GLOW_FOCUSED], 64, 1)))
            return 0;
        slot->SetCanFocus(0);
        // The group tells the two kinds of slot apart: 0 for owned items on offer, 1 for packed
        // ones. FirstSelected searches by it.
        slot->SetUserData(group);
        // -1 marks an empty slot. Focus stays off until a refresh method puts an item into it.
        slot->SetUserData2(-1);
        Help(slot, comments, "");
        return 1;
    };
    for (int n = 0; n < ITEM_SLOTS; ++n) {
        // Two columns, filled row by row. Slot 5 is row 2, column 1: its left edge is 784 + 117 =
        // 901 and its top 196 + 136 = 332.
        const int r = n / 2, col = n % 2;
        if (!addSlot(Named("S_ITEM_%02d", n), 784 + 117 * col, 196 + 68 * r, 890 + 117 * col, 261 + 68 * r, 0))
            return 0;
    }
    CButton* add = AddButton("B_ADD", 576, 361, 699, 395, "ADD", 1);
    CButton* remove = add ? AddButton("B_REMOVE", 576, 413, 699, 447, "REMOVE", 1) : nullptr;
    if (!remove) return 0;
    Help(add, comments, "This button adds the selected item.");
    Help(remove, comments, "Click to remove the selected item.");
    for (int n = 0; n < GENERAL_SLOTS; ++n)
        if (!addSlot(Named("S_SEL_%02d", n), 456, 138 + 71 * n, 509, 191 + 71 * n, 1)) return 0;
    if (!addSlot("S_SEL_SCOPE", 28, 143, 152, 218, 1) || !addSlot("S_SEL_WEAPON", 28, 240, 152, 343, 1) ||
        !addSlot("S_SEL_VEHICLE", 28, 561, 152, 670, 1))
        return 0;
    // Has the same rectangle as the vehicle slot and is an overlay, so the warning appears across
    // the vehicle's picture. Process fills or clears it.
    CStaticText* notAllowed =
        AddStatic("S_NOT_ALLOWED_VEHICLE", 28, 561, 152, 670, "", UICOLOR_LIST_SEL_FOCUSED, 1, 255);
    if (!notAllowed) return 0;
    notAllowed->SetOverlay(1);
    notAllowed->SetCenteredVertically(1);
    notAllowed->SetCenteredHorizontally(1);
    if (!addSlot("S_SEL_COMPASS", 346, 620, 410, 671, 1)) return 0;

    CButton* store = AddButton("B_STORE", 543, 481, 747, 520, "STORE", 2);
    CButton* next = store ? AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2) : nullptr;
    CButton* back = next ? AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2) : nullptr;
    if (!back) return 0;
    if (g_pGame && g_pGame->GetHuntMode() == 1) store->SetEnabled(0);
    Help(store, comments, "Visit the store to acquire more items.");
    Help(next, comments, "Click here to start the hunt!");
    Help(back, comments, "Goes back to location screen.");

    int level = g_pGame ? g_pGame->GetLevelIndex() : -1;
    // In single player the level comes from the location stored in the profile, in a network game
    // from the game itself. It is -1 when the source is lacking.
    if (!g_pGame || g_pGame->GetNetMode() == NET_SINGLE) {
        const CPlayerProfile* player = database ? database->GetPlayerProfile() : nullptr;
        level = player ? player->location : -1;
    }
    CStaticText* prey =
        AddStatic("S_PREY", 554, 575, 735, 735, PreyText(database, level).c_str(), UICOLOR_STATIC_TEXT, 1, 255);
    if (!prey) return 0;
    Help(prey, comments, "These are the animals you will find in the selected location.");
    if (!AddFade()) return 0;
    if (CFade* fade = GetFade()) fade->SetOverlay(1);
    if (!ui->CreateMessageBox(p, "WARN", GROUP_WARN, 0, 1, "WARNING", "You're not carrying a weapon. Continue anyway?",
                              0, "OK", "CANCEL"))
        return 0;
    // Back to the page's own group after the warning box was made; Process switches to GROUP_WARN
    // when NEXT is pressed without a weapon.
    p->SetActiveGroup(0);
    p->SetFocus(next);
    return 1;
}

const char* CLockerScreen::SelectedCategory() {
    auto* list = dynamic_cast<CCategoryList*>(page->FindControl("L_CATEGORIES"));
    return list ? list->GetItemText(list->GetSelection()) : "";
}

// Returns the first selected slot of a group, or null. With showing set, an empty slot is passed
// over; AddSelectedItem and RemoveSelectedItem need that because they use the stored number as an
// index.
CGlowImage* CLockerScreen::FirstSelected(int group, int showing) {
    for (int i = 0; i < page->GetControlCount(); ++i) {
        CControl* c = page->GetControl(i);
        // The type test comes first: it makes the static_cast below valid and keeps other
        // controls, whose user data may equal the group, out of the search.
        if (!c || c->GetType() != CONTROL_GLOW_IMAGE || c->GetUserData() != group) continue;
        auto* slot = static_cast<CGlowImage*>(c);
        if (slot->IsSelected() && (!showing || slot->GetUserData2() >= 0)) return slot;
    }
    return nullptr;
}

void CLockerScreen::EmptySlot(CGlowImage* slot) {
    slot->LoadImage("");
    slot->LoadGlowImage("");
    slot->SetUserData2(-1);
    slot->SetHelp(page->FindControl("S_COMMENTS"), "");
    // Focus moves to the category list before the slot stops accepting it, so it does not stay on
    // an empty, disabled slot.
    if (slot->IsFocused()) page->SetFocus(page->FindControl("L_CATEGORIES"));
    slot->SetCanFocus(0);
    slot->SetSelected(0);
    slot->SetEnabled(0);
}

// Tells whether the warning over the vehicle slot stays off. No packed vehicle counts as allowed.
// The slot's number is a position in the packed list, so this depends on RefreshPackedSlots having
// run after the last change.
int CLockerScreen::PackedVehicleAllowed() {
    auto* slot = dynamic_cast<CGlowImage*>(page->FindControl("S_SEL_VEHICLE"));
    CHunterRecord* hunter = Current();
    if (!slot || slot->GetUserData2() < 0 || !hunter) return 1;
    const std::string* name = PackedName(*hunter, static_cast<size_t>(slot->GetUserData2()));
    return VehicleAllowedHere(name ? ProfileOf(Database(), *name) : nullptr);
}

int CLockerScreen::VehicleAllowedHere(const CItemProfile* vehicle) {
    CDatabase* database = Database();
    const int level = g_pGame ? g_pGame->GetLevelIndex() : -1;
    // Without a game the level is -1 and no rule is given, which lets VehicleAllowed accept the
    // vehicle.
    const int levelRule = database && level >= 0 ? database->GetLevelVehicleRule(level) : VEHICLE_RULE_NONE_GIVEN;
    const int rule = g_pGame ? VehicleRule(levelRule, g_pGame->GetGameType(), g_pGame->GetServerFlags()) : levelRule;
    return VehicleAllowed(vehicle, rule);
}

void CLockerScreen::AddSelectedItem() {
    CGlowImage* slot = FirstSelected(0, 1);
    if (!slot) return;
    // The result is not needed: if the item was refused the list is unchanged, and the refresh
    // that Process runs afterwards shows the same items again.
    PackItem(Database(), Current(), slot->GetUserData2());
    page->SetFocus(page->FindControl("L_CATEGORIES"));
}

// Takes the item off the packed list only; the hunter still owns it, so it returns to the item
// slots. Later entries move down by one: after erasing position 1 of four, 2 and 3 become 1 and 2.
// The caller must therefore refresh the packed slots.
void CLockerScreen::RemoveSelectedItem() {
    CGlowImage* slot = FirstSelected(1, 1);
    CHunterRecord* hunter = Current();
    if (!slot || !hunter) return;
    const int position = slot->GetUserData2();
    if (position < static_cast<int>(hunter->selectedItems.size()))
        hunter->selectedItems.erase(hunter->selectedItems.begin() + position);
}

// Rebuilds the packed slots from the list: k numbers the general entries and seen marks the
// special classes that occur. What neither reaches is emptied at the end.
void CLockerScreen::RefreshPackedSlots() {
    CHunterRecord* hunter = Current();
    CDatabase* database = Database();
    CControl* comments = page->FindControl("S_COMMENTS");
    int seen[CLASS_COUNT] = {0, 0, 0, 0, 0};
    int k = 0;
    if (hunter)
        for (size_t j = 0; j < hunter->selectedItems.size(); ++j) {
            const std::string* name = PackedName(*hunter, j);
            const CItemProfile* profile = name ? ProfileOf(database, *name) : nullptr;
            // An entry without a known item takes no slot and does not advance k, though it stays
            // in the list.
            if (!profile) continue;
            const int itemClass = GetLockerItemClass(database, name->c_str());
            seen[itemClass] = 1;
            std::string slotName;
            if (itemClass == CLASS_GENERAL) {
                // More general entries than slots (a damaged profile): the rest stays unshown.
                if (k >= GENERAL_SLOTS) {
                    ++k;
                    continue;
                }
                slotName = Named("S_SEL_%02d", k++);
            } else {
                slotName = SPECIAL_SLOTS[itemClass];
            }
            auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(slotName.c_str()));
            if (!slot) continue;
            const std::string& icon = profile->files[ITEM_FILE_ICON];
            const std::string& glow = profile->files[ITEM_FILE_ICON_GLOW];
            // Both pictures are needed to show an item. A general entry without them has already
            // used its number, so its slot stays blank and the following entries do not close the
            // gap.
            if (icon.empty() || glow.empty()) {
                EmptySlot(slot);
                continue;
            }
            slot->LoadImage(icon.c_str());
            slot->LoadGlowImage(glow.c_str());
            // The position in the packed list, not the owned index; RemoveSelectedItem erases by
            // it.
            slot->SetUserData2(static_cast<int>(j));
            std::string help = profile->name;
            if (itemClass == CLASS_VEHICLE && !VehicleAllowedHere(profile)) help += " (This vehicle is not allowed in the selected area)";
            slot->SetHelp(comments, help.c_str());
            slot->SetCanFocus(1);
            // A refresh also clears the selection, so REMOVE is disabled in the next pass until a
            // slot is chosen again.
            slot->SetSelected(0);
            slot->SetEnabled(1);
        }
    // Logged once for the life of the screen object, as the slots are rebuilt often.
    // RefreshItemSlots shares the flag, so whichever warning comes first suppresses the other.
    if (k > GENERAL_SLOTS && !slotsCutLogged && g_pLog) {
        g_pLog->Warning("Locker: %d packed items for %d slots; the rest are not shown.", k, GENERAL_SLOTS);
        slotsCutLogged = 1;
    }
    // When k has reached or passed GENERAL_SLOTS the loop does not run, as no general slot is left
    // over.
    for (int n = k; n < GENERAL_SLOTS; ++n)
        if (auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(Named("S_SEL_%02d", n).c_str()))) EmptySlot(slot);
    for (int itemClass = 0; itemClass < CLASS_GENERAL; ++itemClass)
        if (!seen[itemClass])
            if (auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(SPECIAL_SLOTS[itemClass]))) EmptySlot(slot);
}

// Shows the owned items of the selected category that are not packed, in the order of ownership.
// An item appears either here or among the packed slots, which is why both sides are refreshed
// after adding or removing.
void CLockerScreen::RefreshItemSlots() {
    CHunterRecord* hunter = Current();
    CDatabase* database = Database();
    CControl* comments = page->FindControl("S_COMMENTS");
    const char* category = SelectedCategory();
    int k = 0, unshown = 0;
    if (hunter)
        for (size_t i = 0; i < hunter->items.size(); ++i) {
            const auto& packed = hunter->selectedItems;
            if (std::find(packed.begin(), packed.end(), static_cast<int>(i)) != packed.end()) continue;
            const CItemProfile* profile = ProfileOf(database, hunter->items[i]);
            if (!profile || profile->category.empty() || StrICmp(profile->category.c_str(), category)) continue;
            const std::string& icon = profile->files[ITEM_FILE_ICON];
            const std::string& glow = profile->files[ITEM_FILE_ICON_GLOW];
            if (k >= ITEM_SLOTS) {
                // Counts only items that would have been visible, so an item without pictures does
                // not raise the number in the warning.
                if (!icon.empty() && !glow.empty()) ++unshown;
                continue;
            }
            auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(Named("S_ITEM_%02d", k).c_str()));
            if (!slot) continue;
            if (icon.empty() || glow.empty()) {
                // k stays as it is, so the next item with pictures takes this slot. Unlike the
                // packed side, no gap remains.
                EmptySlot(slot);
                continue;
            }
            slot->LoadImage(icon.c_str());
            slot->LoadGlowImage(glow.c_str());
            // The index into the owned items, the form that PackItem and FitsSelectedWeapon
            // expect.
            slot->SetUserData2(static_cast<int>(i));
            slot->SetHelp(comments, profile->name.c_str());
            slot->SetCanFocus(1);
            slot->SetSelected(0);
            slot->SetEnabled(1);
            ++k;
        }
    if (unshown && !slotsCutLogged && g_pLog) {
        g_pLog->Warning("Locker: %d more items of \"%s\" than slots; they are not shown.", unshown, category);
        slotsCutLogged = 1;
    }
    for (int n = k; n < ITEM_SLOTS; ++n)
        if (auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(Named("S_ITEM_%02d", n).c_str()))) EmptySlot(slot);
}

void CLockerScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    if (CControl* view = p->FindControl("M_HUNTER")) view->SetEnabled(0);
    if (g_pGame && g_pGame->GetNetMode() != NET_SINGLE) {
        const float clock = g_pGame->GetHuntTime();
        char text[64];
        if (clock < 0.0f) std::snprintf(text, sizeof text, "Game will begin in %d seconds.", FloatToInt(-clock - 0.4999f));
        else std::snprintf(text, sizeof text, "Game has begun.");
        if (CControl* connecting = p->FindControl("S_CONNECTING")) connecting->SetText(text);
    }
    // Handlers only set these two flags; the slots are rebuilt once near the end of the pass,
    // after the click has been dealt with.
    int packedDue = 0, itemsDue = 0;
    auto* categories = dynamic_cast<CCategoryList*>(p->FindControl("L_CATEGORIES"));
    // True on the first pass, before a category is selected, and that is how the slots get their
    // first contents. An empty category list keeps it true, so the refreshes then run in each
    // pass.
    if (categories && categories->GetSelection() < 0) {
        if (categories->GetItemCount() > 0) categories->SetSelection(0);
        packedDue = itemsDue = 1;
    }
    if (g_pGame && g_pGame->GetHuntMode() == 1)
        if (CControl* store = p->FindControl("B_STORE")) store->SetEnabled(0);

    CDatabase* database = Database();
    CHunterRecord* hunter = Current();
    CControl* add = p->FindControl("B_ADD");
    CGlowImage* itemSlot = FirstSelected(0, 0);
    // Worked out before Update, so it describes the selection left by earlier presses; a double
    // click relies on it.
    const int addEnabled = itemSlot && hunter && FitsSelectedWeapon(database, *hunter, itemSlot->GetUserData2());
    if (add) {
        add->SetEnabled(addEnabled);
        // Moves the focus on when the button goes dead, so that keyboard input is not left on a
        // disabled control.
        if (!addEnabled && add->IsFocused()) p->MoveFocus(1);
    }
    if (CControl* notAllowed = p->FindControl("S_NOT_ALLOWED_VEHICLE"))
        notAllowed->SetText(PackedVehicleAllowed() ? "" : "Not allowed in this area");
    CControl* remove = p->FindControl("B_REMOVE");
    const int removeEnabled = FirstSelected(1, 0) != nullptr;
    if (remove) {
        remove->SetEnabled(removeEnabled);
        if (!removeEnabled && remove->IsFocused()) p->MoveFocus(1);
    }

    p->Update();
    if (!p->IsFrozen()) {
        if (CControl* comments = p->FindControl("S_COMMENTS")) comments->SetText(PROMPT);
        if (CControl* clicked = p->GetClickedControl()) {
            const char* name = clicked->GetName();
            const int itemClick = std::strstr(name, "S_ITEM_") != nullptr;
            const int packedClick = std::strstr(name, "S_SEL_") != nullptr;
            // Two presses on the same slot within half a second.
            int twice = 0;
            if (itemClick || packedClick) {
                const float now = p->GetTime();
                // Compares the control itself, so quick presses on two neighbouring slots do not
                // count as a double click.
                twice = clicked == lastSlotPress && now - lastSlotPressTime <= DOUBLE_CLICK_SECONDS;
                // Forgets the slot after a double click: of presses at 10.0, 10.3 and 10.5
                // seconds, the second completes a pair and the third starts a new one.
                lastSlotPress = twice ? nullptr : clicked;
                lastSlotPressTime = now;
            }
            // The double clicks are tested before the single ones further down. An item that does
            // not fit the weapon fails here and is treated as a single press.
            if (itemClick && twice && addEnabled) {
                AddSelectedItem();
                packedDue = itemsDue = 1;
            } else if (packedClick && twice && removeEnabled) {
                RemoveSelectedItem();
                packedDue = itemsDue = 1;
            } else if (Clicked("WARN_MSGBOX_B1")) {
                ui->SetScreenState(STATE_NEXT);
                if (database) database->FreeTrophyModels();
            } else if (Clicked("WARN_MSGBOX_B2")) {
                p->SetActiveGroup(0);
            } else if (Clicked("B_NEXT")) {
                auto* weapon = dynamic_cast<CGlowImage*>(p->FindControl("S_SEL_WEAPON"));
                // An empty weapon slot asks for confirmation first, with the focus on CANCEL. The
                // screen state changes only if OK is pressed in the box.
                if (weapon && weapon->GetUserData2() < 0) {
                    p->SetActiveGroup(GROUP_WARN);
                    p->SetFocus(p->FindControl("WARN_MSGBOX_B2"));
                } else {
                    ui->SetScreenState(STATE_NEXT);
                    if (database) database->FreeTrophyModels();
                }
            } else if (Clicked("B_BACK")) {
                ui->SetScreenState(STATE_BACK);
            } else if (Clicked("B_STORE")) {
                // The target is stored before the state is set; the STATE_LEAVING case below
                // requests it after the fade.
                ui->SetNextScreen(SCREEN_STORE);
                ui->SetScreenState(STATE_LEAVING);
            } else if (Clicked("L_CATEGORIES")) {
                // Another category changes only what is on offer, so the packed slots are left
                // alone.
                itemsDue = 1;
            } else if (itemClick) {
                if (add) {
                    // Enabled at once so that the focus lands on a usable button; the next pass
                    // sets its state again from the weapon check.
                    add->SetEnabled(1);
                    p->SetFocus(add);
                }
            } else if (packedClick) {
                if (remove) {
                    remove->SetEnabled(1);
                    p->SetFocus(remove);
                }
            } else if (Clicked("B_ADD")) {
                AddSelectedItem();
                packedDue = itemsDue = 1;
            } else if (Clicked("B_REMOVE")) {
                RemoveSelectedItem();
                packedDue = itemsDue = 1;
            }
            if (ui->GetScreenState() != STATE_RUNNING) {
                // Reached once for each departure, as the freeze below keeps later passes out.
                // Sorting comes first, so the log line lists the items in their final order.
                SortSelectedItems(database, hunter);
                if (ui->GetScreenState() == STATE_NEXT && hunter && g_pLog) LogTrip(*hunter);
                FreezeAndFade();
            }
        }
    }
    // Rebuilt after the click was handled, so the next pass and its button states work with
    // numbers that match the changed list.
    if (packedDue) RefreshPackedSlots();
    if (itemsDue) RefreshItemSlots();
    if (!FadedOut()) return;
    switch (ui->GetScreenState()) {
    case STATE_NEXT: ui->SetRequestedScreen(SCREEN_CHOOSE_MAP_LOCATION); break;
    case STATE_BACK:
        // A network session goes on when the player steps back to choose another hunter. In single
        // player, going back to the location page also stops the game, if a job for that is set.
        if (g_pGame && g_pGame->GetNetMode() != NET_SINGLE) {
            ui->SetRequestedScreen(SCREEN_CHOOSE_HUNTER);
        } else {
            ui->SetRequestedScreen(SCREEN_LOCATION);
            if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
        }
        break;
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}
