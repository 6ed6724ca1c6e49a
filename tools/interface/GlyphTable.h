#pragma once

// The interface's own bitmap glyphs: printable ASCII (32..126), each 5 columns by 9 rows.
// Rows 0..6 stand on the baseline (capitals are 7 rows high, small letters 5); rows 7 and 8
// hold the descenders of g, j, p, q, y and the comma.
constexpr int GLYPH_COLUMNS = 5;
constexpr int GLYPH_ROWS = 9;

// 1 when the pixel of the character is set; 0 outside the table or the glyph.
int GlyphPixel(int character, int column, int row);
