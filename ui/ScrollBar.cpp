/*
 * Draws the thumb and turns dragging it into top indices for the attached lists. The mouse
 * callbacks only start and end a drag; Draw does the rest each frame. It sizes the thumb from the
 * first list's counts, places it from that list's top index or from the mouse movement, then
 * passes a changed selection on to the other lists. The vectors lists and seenSelections run in
 * parallel, so entries must be added and erased in both together.
 */
#include "ui/ScrollBar.h"
#include <algorithm>
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

int CScrollBar::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                       const tagUIColor& disabled, const tagUIColor& normal, const tagUIColor& drag, int newAlpha,
                       CControl* list) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(draggingColor, drag);
    alpha = ControlText::ClampAlpha(newAlpha);
    if (list) AttachList(list);
    return 1;
}

void CScrollBar::AttachList(CControl* list) {
    if (!list) return;
    // Recording the current selection keeps the attachment itself from looking like a change. A
    // list that joins with a different selection keeps it until one of the selections moves.
    seenSelections.push_back(list->GetSelection());
    lists.push_back(list);
}

void CScrollBar::OnControlRemoved(CControl* removed) {
    CControl::OnControlRemoved(removed);
    // Going backwards, an erase shifts only entries already visited, and a list attached twice is
    // dropped twice.
    for (size_t i = lists.size(); i-- > 0;) {
        if (lists[i] != removed) continue;
        lists.erase(lists.begin() + static_cast<long>(i));
        seenSelections.erase(seenSelections.begin() + static_cast<long>(i));
    }
    if (lists.empty()) dragging = 0;
}

int CScrollBar::IsActive() { return IsEnabled() && (lists.empty() || lists[0]->IsEnabled()); }

void CScrollBar::Update() {
    if (!IsActive() || lists.empty() || !IsHover()) return;
    if (container->IsLeftPressed() || container->IsRightPressed()) {
        container->SetFocus(lists[0]);
        // The list under an overlapping bar must not take the same press as a row click.
        container->ConsumeMouseClicks();
    }
}

void CScrollBar::OnMouseHeld() {
    // Only the start needs the pointer over the bar; a drag goes on when the pointer leaves it.
    if (!dragging && IsHover()) {
        dragging = 1;
        dragMouseY = container->GetMouseY();
    }
}

void CScrollBar::Draw() {
    const int x = container->ToPixelX(left);
    const int trackTop = container->ToPixelY(top);
    const int width = container->ToPixelX(right - left) + 1;
    const int trackHeight = std::max(container->ToPixelY(bottom - top) + 1, 0);

    thumbHeight = trackHeight;
    if (!lists.empty()) {
        CControl* first = lists[0];
        const int count = first->GetItemCount();
        const int page = first->GetPageSize();
        if (page != 0) {
            // With a track of 200 pixels, 10 rows of 40 give 0.25 and a thumb of 50 pixels; 10
            // rows of 1000 would give 2, raised to MIN_THUMB. An empty list fills the track.
            float ratio = count > 0 ? static_cast<float>(page) / static_cast<float>(count) : 1.0f;
            if (ratio > 1.0f) ratio = 1.0f;
            thumbHeight = std::max(FloatToInt(static_cast<float>(trackHeight) * ratio), MIN_THUMB);
            // A track shorter than the least thumb gets a thumb that fits inside it.
            thumbHeight = std::min(thumbHeight, trackHeight);
        }
        const int freeTravel = trackHeight - thumbHeight;

        // A draw-only pass takes this branch even during a drag, so it neither reads the mouse nor
        // scrolls a list.
        if (!dragging || container->IsDrawOnly()) {
            // This is the largest useful top index. With 40 items, a page of 10 and 150 pixels of
            // free travel, top index 15 of 30 puts the thumb at 75.
            const int range = count - page;
            if (range < 1) thumbOffset = 0;
            else thumbOffset = FloatToInt(static_cast<float>(freeTravel) *
                                          (static_cast<float>(first->GetTopIndex()) / static_cast<float>(range)));
            // A top index the list has not clamped yet must not put the thumb off the track.
            thumbOffset = std::clamp(thumbOffset, 0, std::max(freeTravel, 0));
        } else if (count <= page) {
            thumbOffset = 0;
        } else {
            const float mouseY = container->GetMouseY();
            // Moving by the difference since the last frame keeps the thumb from jumping to the
            // pointer when it is grabbed off centre.
            const int delta = container->ToPixelY(mouseY - dragMouseY);
            thumbOffset += delta;
            dragMouseY = mouseY;
            const int bottomPixel = container->ToPixelY(bottom);
            if (trackTop + thumbHeight + thumbOffset > bottomPixel) thumbOffset = bottomPixel - thumbHeight - trackTop;
            if (thumbOffset < 0) thumbOffset = 0;
            // The reverse of the placement above: offset 75 of 150 with a range of 30 gives top
            // index 15. Holding the mouse still writes nothing, and a thumb that fills the track
            // would divide by zero.
            if (delta != 0 && freeTravel > 0) {
                const int range = std::max(count - page, 0);
                const int newTop = FloatToInt(static_cast<float>(thumbOffset) * static_cast<float>(range) /
                                              static_cast<float>(freeTravel));
                for (CControl* list : lists) list->SetTopIndex(newTop);
            }
        }

        // Keep the lists in step: a list whose selection moved carries the others along.
        for (size_t i = 0; i < lists.size(); ++i) {
            const int selectionNow = lists[i]->GetSelection();
            if (selectionNow == seenSelections[i]) continue;
            for (size_t j = 0; j < lists.size(); ++j) {
                if (j == i) continue;
                lists[j]->SetSelection(selectionNow);
                // The selection is read back because a list may settle on another value. Updating
                // it here stops the loop from taking the copied selection for a new change, so if
                // two lists moved in one frame, the earlier one wins.
                seenSelections[j] = lists[j]->GetSelection();
                lists[j]->SetTopIndex(lists[i]->GetTopIndex());
            }
        }
        for (size_t i = 0; i < lists.size(); ++i) seenSelections[i] = lists[i]->GetSelection();
    } else {
        thumbOffset = 0;
    }
    thumbY = trackTop + thumbOffset;

    tagUIColor color = disabledColor;
    if (IsActive()) {
        color = dragging ? draggingColor : normalColor;
        if (IsHover()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    if (CGrfx* grfx = container->GetGrfx())
        grfx->Blit2D(-1, static_cast<float>(x), static_cast<float>(thumbY), static_cast<float>(width),
                     static_cast<float>(thumbHeight), color.a, 0, color.r, color.g, color.b, 0, nullptr, 0, 0, 0, 0);
}
