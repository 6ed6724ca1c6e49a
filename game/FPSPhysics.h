#pragma once

// The physics world that steps every agent's body. The physics issue fills it in.
class CFPSPhysics {
public:
    CFPSPhysics();
    ~CFPSPhysics();
};
