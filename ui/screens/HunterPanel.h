#pragma once

class CControlManager;
class CDatabase;
class CHunterRecord;

// The hunter panel that the campaign and the quick-hunt screens share: the walking model and
// the skill bars of the hunter shown.

// The shown hunter's model in the "M_HUNTER" view (the first model when his is not known);
// no hunter or no models: an empty view.
void ShowHunterModel(CControlManager* page, CDatabase* database, const CHunterRecord* hunter);
// Sets the skill and weapon-skill bars to the hunter's points and binds them to the screen's
// current hunter, reached anew at each step: the list may have changed since.
void BindSkillBars(CControlManager* page, const CHunterRecord* hunter, CHunterRecord* (*current)());
// The selection index stepped by one, wrapping at both ends of a list of count hunters.
int StepHunterIndex(int index, int count, int forward);
