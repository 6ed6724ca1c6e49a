/*
 * Key-name lookup that answers an empty string, never null, whatever the code.
 */
#include "engine/Input.h"

const char* GetScanCodeName(int) { return ""; }
