#pragma once

#include "../win/WindowRecord.h"

#include <string>
#include <vector>

class QWidget;

namespace present {

QWidget* createContainerView(win::WindowRecord& record, QWidget* parent);
void containerFontChanged(win::WindowRecord& record);

// A container's cell as drawn: its text, cut in its middle when its column
// is too narrow for it; and the tool tip the cell offers: its whole text
// when it is cut, else empty.
std::string containerShownCellText(win::WindowRecord& record, int row, int column);
std::string containerCellToolTip(win::WindowRecord& record, int row, int column);
// A tool tip as shown where the screen leaves it `width` pixels: in lines
// that each fit (a long name is broken, never cut); and the width of one
// such line in the tool tip's font.
std::vector<std::string> toolTipLines(const std::string& text, int width);
int toolTipLineWidth(const std::string& line);

}  // namespace present
