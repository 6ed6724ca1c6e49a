#include "ui/RadioGroup.h"
#include <string>
#include "ui/CheckBox.h"
#include "ui/ControlManager.h"

int CRadioGroup::Create(const char* newName) { return CControl::Create(newName, 0.0f, 0.0f, 0.0f, 0.0f); }

int CRadioGroup::IndexOf(int optionValue) const {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == optionValue) return static_cast<int>(i);
    return -1;
}

CCheckBox* CRadioGroup::GetOption(int optionValue) const {
    const int i = IndexOf(optionValue);
    return i >= 0 ? options[i] : nullptr;
}

int CRadioGroup::AddOption(int optionValue, float optionLeft, float optionTop, float optionRight, float optionBottom,
                           const char* checkedFile, const char* uncheckedFile, const tagUIColor& disabled,
                           const tagUIColor& normal, const tagUIColor& focused, int) {
    if (IndexOf(optionValue) >= 0) return 0;
    const std::string boxName = name + "_" + std::to_string(optionValue);
    auto* box = new CCheckBox(container);
    if (!box->Create(boxName.c_str(), optionLeft, optionTop, optionRight, optionBottom, checkedFile, uncheckedFile,
                     disabled, normal, focused, 0, 0)) {
        delete box;
        return 0;
    }
    box->SetEnabled(1);
    // A page that already holds a control of that name keeps its own.
    if (!container->AddControl(box, 0)) {
        delete box;
        return 0;
    }
    options.push_back(box);
    values.push_back(optionValue);
    seenStates.push_back(0);
    return 1;
}

int CRadioGroup::GetSelected() const {
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->GetValue()) return values[i];
    return -1;
}

void CRadioGroup::Select(int optionValue) {
    const int chosen = optionValue == -1 ? -1 : IndexOf(optionValue);
    if (optionValue != -1 && chosen < 0) return;
    // The other options are unchecked at once and forgotten as checked: the next Draw would
    // otherwise give a check taken away back, and before the first Draw the first checked
    // option in order, not the chosen one, would win.
    for (size_t i = 0; i < options.size(); ++i) {
        if (static_cast<int>(i) == chosen) continue;
        options[i]->SetValue(0);
        seenStates[i] = 0;
    }
    if (chosen >= 0) options[chosen]->SetValue(1);
}

void CRadioGroup::SetOptionHelp(int optionValue, CControl* target, const char* text) {
    if (CCheckBox* box = GetOption(optionValue)) box->SetHelp(target, text);
}

void CRadioGroup::Draw() {
    // A check taken away is given back: the checked option cannot be unchecked by a click.
    int restored = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        if (!options[i]->GetValue() && seenStates[i]) {
            options[i]->SetValue(1);
            restored = 1;
            break;
        }
    }
    if (!restored) {
        for (size_t i = 0; i < options.size(); ++i) {
            if (options[i]->GetValue() && !seenStates[i]) {
                for (size_t j = 0; j < options.size(); ++j)
                    if (j != i) options[j]->SetValue(0);
                break;
            }
        }
    }
    for (size_t i = 0; i < options.size(); ++i) seenStates[i] = options[i]->GetValue() ? 1 : 0;
}

void CRadioGroup::ReleaseResources() {
    options.clear();
    values.clear();
    seenStates.clear();
}

void CRadioGroup::OnControlRemoved(CControl* removed) {
    CControl::OnControlRemoved(removed);
    for (size_t i = options.size(); i-- > 0;) {
        if (options[i] != removed) continue;
        options.erase(options.begin() + static_cast<long>(i));
        values.erase(values.begin() + static_cast<long>(i));
        seenStates.erase(seenStates.begin() + static_cast<long>(i));
    }
}
