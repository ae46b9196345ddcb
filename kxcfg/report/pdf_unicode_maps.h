#pragma once

// What a PDF viewer searches and copies is each glyph's character as its font's character map
// (ToUnicode) gives it. Qt's PDF engine gives a glyph the lowest character its font engine draws
// with it, and the font engine draws a tab with the space glyph where the font has no glyph of its
// own for the tab (DejaVu Sans has none): every space of a text Qt wrote so reads as a tab.
#include <QByteArray>

namespace kxcfg {

// Mends the character maps of a PDF Qt's engine wrote, so that the glyph a map gives as a tab
// reads as the space it was drawn for. The maps are found through the document's cross-reference
// table (never by a search through its bytes: a font's data may hold anything) and changed in
// place, each at its length, so that the table stays right; nothing else is touched. Returns how
// many entries were mended.
int mendSpaceGlyphs(QByteArray &pdf);

} // namespace kxcfg
