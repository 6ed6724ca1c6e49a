#pragma once
#include "ui/UIColorTable.h"

class CControlManager;

// Text drawing shared by the text-showing controls: the outline (black, at the nine
// positions around the text), the hover highlight, the text in its colour. Texts are
// always passed to the engine as literal text.
namespace ControlText {
int ClampAlpha(int alpha);   // an outline alpha brought into 0..255
// Each colour byte raised by the offset's byte, at most 255; alpha unchanged.
tagUIColor Highlighted(const tagUIColor& color, const unsigned char* offset);
void DrawOutline(CControlManager* container, int font, int x, int y, int alpha, const char* text);
void Draw(CControlManager* container, int font, int x, int y, const tagUIColor& color, const char* text);
}  // namespace ControlText
