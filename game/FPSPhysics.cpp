#include "game/FPSPhysics.h"

CFPSPhysics::CFPSPhysics() = default;
CFPSPhysics::~CFPSPhysics() = default;
