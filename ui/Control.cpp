#include "ui/Control.h"

CControl::CControl(CControlManager* container) : container(container) {}

// A class's ReleaseResources runs in its own destructor: by the time this one runs the
// derived part is gone, and the base has nothing to release.
CControl::~CControl() = default;

void CControl::ShowHelp() {
    if (helpTarget && IsVisible() && IsEnabled()) helpTarget->SetText(helpText.c_str());
}

int CControl::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom) {
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
    name = newName ? newName : "";
    return 1;
}

int CControl::GetRect(float* outLeft, float* outTop, float* outRight, float* outBottom) {
    if (outLeft) *outLeft = left;
    if (outTop) *outTop = top;
    if (outRight) *outRight = right;
    if (outBottom) *outBottom = bottom;
    return 1;
}

void CControl::SetHover(int newValue) {
    if (newValue) ShowHelp();
    hover = newValue;
}

void CControl::SetFocused(int newValue) {
    if (!focus && newValue) ShowHelp();
    focus = newValue;
}

void CControl::SetEnabled(int newValue) {
    if (locked && newValue) return;
    enabled = newValue;
    if (!enabled && IsFocused()) SetFocused(0);
}

void CControl::SetHelp(CControl* target, const char* text) {
    helpTarget = target;
    helpText = text ? text : "";
}

void CControl::OnControlRemoved(CControl* removed) {
    if (helpTarget == removed) helpTarget = nullptr;
}
