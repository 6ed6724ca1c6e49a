/*
 * Sells the hunter's belongings from a grid of slots and offers the items he lacks, one category
 * at a time. Process sets the button states, updates the page, applies the click to the hunter and
 * marks what is out of date; RefreshSlots and RefreshOffer then rebuild the display. Slots carry
 * indices into the hunter's item list and the offer holds pointers to database profiles, so both
 * must be rebuilt after a trade before they are used again. SellItem also keeps the packed
 * selection in step with the list.
 */
#include "ui/screens/StoreScreen.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "engine/Time.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/CategoryList.h"
#include "ui/ControlManager.h"
#include "ui/GlowImage.h"
#include "ui/ItemModelView.h"
#include "ui/NumberText.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";
constexpr float DOUBLE_CLICK_SECONDS = 0.5f;

CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
CHunterRecord* Current() { return Database() ? Database()->GetCurrentHunt() : nullptr; }
const CItemProfile* ProfileOf(const std::string& name) {
    return Database() ? Database()->GetItemProfile(name.c_str()) : nullptr;
}
// Create, the refresh methods and Process find slots by this name, such as S_ITEM_03 for slot 3.
// Process recognises a slot click by the prefix, so the two must change together.
std::string SlotName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "S_ITEM_%02d", n);
    return name;
}
// Makes a slot blank and unusable. The index -1 is one that SellItem refuses.
void EmptySlot(CControlManager* page, CGlowImage* slot) {
    slot->LoadImage("");
    slot->LoadGlowImage("");
    slot->SetUserData2(-1);
    slot->SetHelp(page->FindControl("S_COMMENTS"), "");
    // Focus moves to the category list before the slot stops accepting it, so it does not stay on
    // a disabled control.
    if (slot->IsFocused()) page->SetFocus(page->FindControl("L_CATEGORIES"));
    slot->SetCanFocus(0);
    slot->SetSelected(0);
    slot->SetEnabled(0);
}
}  // namespace

// Gives the cost as a whole number, or -1 when it is negative, infinite or NaN. Zero is a valid
// price. RefreshOffer leaves out items priced -1, while selling treats them as worth 0.
int CStoreScreen::Price(const CItemProfile& profile) {
    const float cost = profile.Get(ITEM_COST);
    // NaN compares false with 0, so the sign test alone would let it through to the conversion.
    if (!std::isfinite(cost) || cost < 0.0f) return -1;
    return FloatToInt(cost);
}

// Pays the full cost back and removes the item. Without a hunter, with an index out of range or
// with no profile for the name, it returns 0 and changes nothing.
int CStoreScreen::SellItem(CHunterRecord* hunter, int index) {
    if (!hunter || index < 0 || index >= static_cast<int>(hunter->items.size())) return 0;
    const CItemProfile* profile = ProfileOf(hunter->items[static_cast<size_t>(index)]);
    if (!profile) return 0;
    const int price = Price(*profile);
    if (price < 0 && g_pLog)
        g_pLog->Error("Item \"%s\" has a cost that cannot be a price; it sells for 0.", profile->name.c_str());
    hunter->credits += price < 0 ? 0 : price;
    hunter->items.erase(hunter->items.begin() + index);
    // The packed selection stores positions in the item list, so it must follow the removal.
    // Selling item 2 turns {0, 2, 4} into {0, 3}: the sold entry goes, and the one above it moves
    // down.
    std::vector<int>& packed = hunter->selectedItems;
    for (size_t j = 0; j < packed.size();) {
        if (packed[j] == index) {
            packed.erase(packed.begin() + static_cast<long>(j));
            // The next entry has moved into place j, so j must not advance.
            continue;
        }
        if (packed[j] > index) --packed[j];
        ++j;
    }
    return 1;
}

int CStoreScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Store.tga")) return 0;
    CStaticText* connecting = AddStatic("S_CONNECTING", 0, 748, 520, 765, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!connecting) return 0;
    connecting->SetCenteredHorizontally(1);
    if (!AddStatic("S_COMMENTS", 65, 627, 649, 723, "", UICOLOR_STATIC_TEXT, 1, 255)) return 0;
    // Allocated before the arrows because they take it as their target, although it joins the page
    // after them.
    auto* categories = new (std::nothrow) CCategoryList(p);
    struct tagArrow {
        const char* name;
        int l, t, r, b, direction;
        CControl* target;
    };
    const auto addArrow = [&](const tagArrow& a) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, FX(a.l), FY(a.t), FX(a.r), FY(a.b), c[UICOLOR_ARROW],
                                               0, a.direction, a.target)))
            return 0;
        arrow->SetEnabled(1);
        return 1;
    };
    if (!categories) return 0;
    if (!addArrow({"A_CATEGORY_LEFT", 95, 140, 119, 181, 0, categories}) ||
        !addArrow({"A_CATEGORY_RIGHT", 595, 140, 619, 181, 1, categories})) {
        // The list has not been passed to Add yet, so this method still owns it and must free it
        // when an arrow fails.
        delete categories;
        return 0;
    }
    if (!Add(categories, categories->Create("L_CATEGORIES", FX(124), FY(154), FX(587), FY(175), c[UICOLOR_LIST_DISABLED],
                                            c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED],
                                            c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 1, 255)))
        return 0;
    categories->SetEnabled(1);
    categories->Fill(Database());
    for (int n = 0; n < SLOT_COUNT; ++n) {
        // Slots fill two columns row by row. Slot 7 is row 3, column 1, with its left edge at 751
        // + 117 = 868 and its top at 208 + 204 = 412.
        const int r = n / 2, col = n % 2;
        auto* slot = new (std::nothrow) CGlowImage(p);
        if (!Add(slot, slot && slot->Create(SlotName(n).c_str(), "", "", "", FX(751 + 117 * col), FY(208 + 68 * r),
                                            FX(865 + 117 * col), FY(273 + 68 * r), c[UICOLOR_IMAGE_GLOW_ACTIVE],
                                            c[UICOLOR_IMAGE_GLOW_FOCUSED], 64, 1)))
            return 0;
        // Slots start without an item and cannot take focus until RefreshSlots fills them.
        slot->SetCanFocus(0);
        slot->SetUserData(0);
        slot->SetUserData2(-1);
    }
    // The same rectangle as the model view created next; the two have to be changed together.
    ui->SetViewRect(FX(87), FY(259), FX(628), FY(616));
    auto* view = new (std::nothrow) CItemModelView(p);
    if (!Add(view, view && view->Create("M_ITEM", FX(87), FY(259), FX(628), FY(616),
                                        "Data\\Art2D\\Interface\\Items_lights.j3d")))
        return 0;
    view->SetRotationRange(360.0f, 360.0f);
    view->Rotate(0.0f, 133.0f);
    // Unlike the category arrows these have no target control; Process handles their clicks by
    // moving offerIndex.
    if (!addArrow({"A_SEL_ITEM_LEFT", 50, 351, 83, 512, 0, nullptr}) ||
        !addArrow({"A_SEL_ITEM_RIGHT", 631, 351, 665, 512, 1, nullptr}))
        return 0;
    auto* credits = new (std::nothrow) CNumberText(p);
    const CHunterRecord* hunter = Current();
    // Bound to the address of the hunter's credits, or to null without a hunter. Trades change
    // that number directly, and no code here sets a new text.
    if (!Add(credits, credits && credits->Create("S_CREDITS", FX(769), FY(150), FX(949), FY(170),
                                                 hunter ? &hunter->credits : nullptr, c[UICOLOR_SKILL_FOCUSED], 1, 255)))
        return 0;
    credits->SetEnabled(1);
    if (!AddButton("B_BUY", 176, 203, 324, 234, "BUY", 2) || !AddButton("B_SELL", 387, 203, 538, 234, "SELL", 2))
        return 0;
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back || !AddFade()) return 0;
    p->SetFocus(back);
    offerIndex = 0;
    return 1;
}

const char* CStoreScreen::SelectedCategory() {
    auto* list = dynamic_cast<CCategoryList*>(page->FindControl("L_CATEGORIES"));
    return list ? list->GetItemText(list->GetSelection()) : "";
}

// Fills slots from the front with the hunter's items of the selected category. Here i is the place
// in the item list and k the next free slot, and they drift apart as soon as an item is skipped.
void CStoreScreen::RefreshSlots() {
    CControlManager* p = page.get();
    const CHunterRecord* hunter = Current();
    const char* category = SelectedCategory();
    int k = 0, unshown = 0;
    if (hunter)
        for (size_t i = 0; i < hunter->items.size(); ++i) {
            const CItemProfile* profile = ProfileOf(hunter->items[i]);
            // An item with no profile or no category takes no slot.
            if (!profile || profile->category.empty() || StrICmp(profile->category.c_str(), category)) continue;
            if (k >= SLOT_COUNT) {
                ++unshown;
                continue;
            }
            auto* slot = dynamic_cast<CGlowImage*>(p->FindControl(SlotName(k).c_str()));
            if (!slot) continue;
            const std::string& icon = profile->files[ITEM_FILE_ICON];
            const std::string& glow = profile->files[ITEM_FILE_ICON_GLOW];
            if (icon.empty() || glow.empty()) {
                // k does not advance, so the next item with both pictures takes this slot.
                EmptySlot(p, slot);
                continue;
            }
            slot->LoadImage(icon.c_str());
            slot->LoadGlowImage(glow.c_str());
            // Keeps the item's place in the hunter's list, which SellSelected hands to SellItem.
            // It holds only until the list changes, which is why each trade asks for a refresh.
            slot->SetUserData2(static_cast<int>(i));
            const int price = Price(*profile);
            std::string help = profile->name + ": (Sell price $" + std::to_string(price < 0 ? 0 : price) + ") ";
            if (!profile->comments.empty()) help += profile->comments;
            slot->SetHelp(p->FindControl("S_COMMENTS"), help.c_str());
            slot->SetCanFocus(1);
            // Clearing the selection also makes Process disable SELL on its next call, until a
            // slot is selected again.
            slot->SetSelected(0);
            slot->SetEnabled(1);
            ++k;
        }
    // Ten slots: the rest of a long category stays unshown until an item is sold.
    if (unshown && g_pLog) g_pLog->Normal("Store: %d more items of \"%s\" than slots.", unshown, category);
    // With three items shown, slots 3 onward are emptied, which clears what an earlier category or
    // a sold item left there.
    for (int n = k; n < SLOT_COUNT; ++n)
        if (auto* slot = dynamic_cast<CGlowImage*>(p->FindControl(SlotName(n).c_str()))) EmptySlot(p, slot);
    // Clears the model on show; RefreshOffer has to run afterwards to load the offered one.
    if (auto* view = dynamic_cast<CItemModelView*>(p->FindControl("M_ITEM"))) view->LoadItem(nullptr);
}

// Rebuilds the list of items for sale in the selected category, brings offerIndex into range and
// shows that item's text and model.
void CStoreScreen::RefreshOffer() {
    CControlManager* p = page.get();
    const CHunterRecord* hunter = Current();
    CDatabase* database = Database();
    const char* category = SelectedCategory();
    offer.clear();
    if (database)
        for (const auto& entry : database->items) {
            const CItemProfile& profile = entry.second;
            if (StrICmp(profile.category.c_str(), category)) continue;
            // Ownership is decided by name, ignoring case, so an item the hunter already has is
            // not offered a second time.
            int owned = 0;
            if (hunter)
                for (const std::string& name : hunter->items)
                    if (!StrICmp(name.c_str(), profile.name.c_str())) owned = 1;
            if (owned) continue;
            // Keeps -1 out of the offer. The affordability test in Process relies on this, since
            // -1 would pass as less than the hunter's credits.
            if (Price(profile) < 0) {
                if (g_pLog) g_pLog->Error("Item \"%s\" has a cost that cannot be a price; it is not offered.", profile.name.c_str());
                continue;
            }
            // Stores the address of the profile inside the database's items, not a copy, so the
            // entry must outlive the offer.
            offer.push_back(&profile);
        }
    const int count = static_cast<int>(offer.size());
    // Wraps the index after an arrow step or a shorter list. With 4 items, 4 becomes 0 and -1
    // becomes 3. With none, -1 would remain -1, so the last test sets it to 0.
    if (offerIndex >= count) offerIndex = 0;
    if (offerIndex < 0) offerIndex = count - 1;
    if (count == 0) offerIndex = 0;
    auto* view = dynamic_cast<CItemModelView*>(p->FindControl("M_ITEM"));
    CControl* comments = p->FindControl("S_COMMENTS");
    if (count > 0) {
        const CItemProfile* profile = offer[static_cast<size_t>(offerIndex)];
        std::string text = profile->name + ": (Cost $" + std::to_string(Price(*profile)) + ") ";
        if (!profile->comments.empty()) text += profile->comments;
        // An item without a model is still named and priced, so that what BUY buys is seen.
        if (comments) comments->SetText(text.c_str());
        if (view) {
            if (!profile->files[ITEM_FILE_MODEL].empty()) {
                view->LoadItem(profile);
                // Turns the model back to the angle set in Create, so that a newly shown item does
                // not keep the rotation given to the last one.
                view->Rotate(0.0f, 133.0f);
                view->SetCanFocus(1);
                view->SetEnabled(1);
            } else {
                view->LoadItem(nullptr);
            }
            view->SetHelp(comments, text.c_str());
        }
        return;
    }
    if (comments) comments->SetText("");
    if (view) {
        view->LoadItem(nullptr);
        view->SetHelp(comments, "");
        // As with an emptied slot, focus is moved away before the view stops accepting it.
        if (view->IsFocused()) p->SetFocus(p->FindControl("L_CATEGORIES"));
        view->SetCanFocus(0);
        view->SetEnabled(0);
    }
}

// Sells the first selected slot and stops. The sale shifts the positions stored in other slots, so
// going on before RefreshSlots could sell the wrong item.
void CStoreScreen::SellSelected() {
    for (int n = 0; n < SLOT_COUNT; ++n) {
        auto* slot = dynamic_cast<CGlowImage*>(page->FindControl(SlotName(n).c_str()));
        if (slot && slot->IsSelected()) {
            SellItem(Current(), slot->GetUserData2());
            return;
        }
    }
}

void CStoreScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    // Clicks only set these flags. The refreshes run once at the end, after the hunter's items,
    // credits and offerIndex have taken their new values.
    int slotsDue = 0, modelDue = 0;
    if (g_pGame && g_pGame->GetNetMode() != NET_SINGLE) {
        const float clock = g_pGame->GetHuntTime();
        char text[64];
        if (clock < 0.0f) std::snprintf(text, sizeof text, "Game will begin in %d seconds.", FloatToInt(-clock - 0.4999f));
        else std::snprintf(text, sizeof text, "Game has begun.");
        if (CControl* connecting = p->FindControl("S_CONNECTING")) connecting->SetText(text);
    }
    auto* categories = dynamic_cast<CCategoryList*>(p->FindControl("L_CATEGORIES"));
    // When nothing is selected yet, the first category is chosen and a refresh requested; this
    // also fills the slots and the offer on first entry.
    if (categories && categories->GetSelection() < 0 && categories->GetItemCount() > 0) {
        categories->SetSelection(0);
        slotsDue = 1;
    }
    CHunterRecord* hunter = Current();
    // Used for the state of BUY and again on its click. It is false without a hunter or with an
    // empty offer, and true when the price equals the credits exactly.
    const auto canBuy = [&] {
        return hunter && offerIndex >= 0 && offerIndex < static_cast<int>(offer.size()) &&
               Price(*offer[static_cast<size_t>(offerIndex)]) <= hunter->credits;
    };
    // The button states are set before the update, so that the page handles input with what the
    // hunter can afford and has selected now.
    if (CControl* buy = p->FindControl("B_BUY")) buy->SetEnabled(canBuy() ? 1 : 0);
    int anySelected = 0;
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (auto* slot = dynamic_cast<CGlowImage*>(p->FindControl(SlotName(n).c_str())); slot && slot->IsSelected())
            anySelected = 1;
    CControl* sell = p->FindControl("B_SELL");
    if (sell) sell->SetEnabled(anySelected);
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        CControl* clicked = p->GetClickedControl();
        if (std::strstr(clicked->GetName(), "S_ITEM_")) {
            // Two presses on the same slot within half a second sell it.
            const float now = GetTime();
            // A press at 10.0 and another at 10.4 sell the item; at 10.6 the second press only
            // starts a new pair. SELL must also be enabled, which means some slot was already
            // selected before this update.
            if (clicked == lastSlotPress && now - lastSlotPressTime <= DOUBLE_CLICK_SECONDS && sell && sell->IsEnabled()) {
                SellSelected();
                slotsDue = modelDue = 1;
                // Forgets the press, so that a quick third one does not sell the item that has
                // moved into the same slot.
                lastSlotPress = nullptr;
            } else {
                lastSlotPress = clicked;
                lastSlotPressTime = now;
            }
        } else if (Clicked("B_BACK")) {
            ui->SetScreenState(STATE_BACK);
        } else if (Clicked("B_BUY")) {
            // Checked again at the click, because the lines below index the offer and subtract the
            // price with no test of their own.
            if (canBuy()) {
                const CItemProfile* profile = offer[static_cast<size_t>(offerIndex)];
                hunter->credits -= Price(*profile);
                // Added at the end, so the positions held in the packed selection stay valid.
                hunter->items.push_back(profile->name);
                slotsDue = modelDue = 1;
            }
        } else if (Clicked("B_SELL")) {
            SellSelected();
            slotsDue = modelDue = 1;
        } else if (Clicked("L_CATEGORIES")) {
            // A new category changes the offer as well; slotsDue alone is enough, since it
            // triggers both refreshes below.
            slotsDue = 1;
        } else if (Clicked("A_SEL_ITEM_LEFT")) {
            // May reach -1 here; RefreshOffer wraps it to the last item before the offer is
            // indexed again.
            --offerIndex;
            modelDue = 1;
        } else if (Clicked("A_SEL_ITEM_RIGHT")) {
            ++offerIndex;
            modelDue = 1;
        }
        if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
    }
    // The order matters: RefreshSlots clears the model view, so running it second would wipe the
    // model RefreshOffer has just loaded.
    if (slotsDue) RefreshSlots();
    if (slotsDue || modelDue) RefreshOffer();
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    // BACK returns to whichever screen the user interface holds as the previous one, not to a
    // fixed screen.
    if (state == STATE_BACK) ui->SetRequestedScreen(ui->GetPreviousScreen());
    else if (state == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}
