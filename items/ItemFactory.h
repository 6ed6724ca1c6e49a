#pragma once

class CItem;
class CItemProfile;
class CHunter;

// Makes the item of the class that the profile's type names, for the owner, and initialises
// it with the profile and its index. Null for the types without a class (10 "HunterHolder",
// 19 "RecurveBow"), for types out of range, and when Init fails (the half-made item is
// deleted). The caller owns the item.
CItem* CreateItem(CItemProfile* profile, int index, CHunter* owner);
