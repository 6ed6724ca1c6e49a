#pragma once
#include <vector>
#include "data/DynamicObjectProfile.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"

// The level's dynamic-object profiles (CGame::GetDynamicObjects): the kinds of object that
// grow on its terrain layers, with the engine handles of the files each kind loaded.
class CDynamicObjectSet {
public:
    std::vector<CDynamicObjectProfile> profiles;

    // Gives back every file load the profiles hold; the profiles stay.
    void ReleaseFiles() {
        for (CDynamicObjectProfile& profile : profiles) {
            if (g_pRender)
                for (int handle : profile.models)
                    if (handle >= 0) g_pRender->ReleaseResource(handle);
            profile.models.clear();
        }
    }
};
