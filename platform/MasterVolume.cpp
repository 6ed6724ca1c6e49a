#include "platform/MasterVolume.h"

// No mixer device is opened yet: every call answers "no device".
int OpenMasterVolumeControl() { return 0; }

int GetMasterVolume(float*) { return 0; }

int SetMasterVolume(float) { return 0; }
