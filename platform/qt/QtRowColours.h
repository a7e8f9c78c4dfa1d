// The background of a container row by its kind (CRA_KIND...), taken from
// the palette, so that it reads on light and dark themes alike.
#pragma once

#include "../WinTypes.h"

#include <QColor>

class QPalette;

namespace present {

// The colour behind a row of `kind` (its flRecordAttr's CRA_KINDMASK bits);
// invalid for a row that keeps the palette's base colour.
QColor rowKindColour(ULONG kind, const QPalette& palette);

// The contrast of two colours, from 1 (the same) to 21 (black on white),
// as the web's accessibility guidelines reckon it.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace present
