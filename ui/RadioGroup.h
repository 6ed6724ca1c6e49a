#pragma once
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

class CCheckBox;

// Keeps at most one of its option boxes checked; once one is checked the user can only move
// the check to another option. It draws nothing and is never hit by the mouse. The option
// boxes are controls of the page like any other: the page owns them, the group points to
// them. Pages add the options first and the group after them, so that each frame the boxes
// are toggled before the group settles them.
class CRadioGroup : public CControl {
public:
    explicit CRadioGroup(CControlManager* container) : CControl(container) {}
    ~CRadioGroup() override { CRadioGroup::ReleaseResources(); }

    int GetType() override { return CONTROL_RADIO_GROUP; }
    void Draw() override;
    void ReleaseResources() override;
    void OnControlRemoved(CControl* removed) override;
    // Never focused: Tab goes from option to option and on to the next control, never to
    // the group that nobody sees.
    int CanFocus() override { return 0; }

    virtual int Create(const char* name);
    using CControl::Create;
    virtual void SetOptionHelp(int value, CControl* target, const char* text);

    // Creates and adds a box named "<group>_<value>"; 0 for a value already present or a box
    // that cannot be made or added. The outline alpha is not used: options have no outline.
    int AddOption(int value, float left, float top, float right, float bottom, const char* checkedFile,
                  const char* uncheckedFile, const tagUIColor& disabledColor, const tagUIColor& normalColor,
                  const tagUIColor& focusedColor, int outlineAlpha);
    int GetSelected() const;    // the value of the first checked option, -1 for none
    void Select(int value);     // checks that option and unchecks the others; -1 unchecks all
    int GetOptionCount() const { return static_cast<int>(options.size()); }
    CCheckBox* GetOption(int value) const;

private:
    int IndexOf(int value) const;

    std::vector<CCheckBox*> options;   // not owned
    std::vector<int> values;
    std::vector<int> seenStates;
};
