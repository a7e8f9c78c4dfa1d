#pragma once

#include "../win/WindowRecord.h"

#include <string>

class QWidget;

namespace present {

QWidget* createContainerView(win::WindowRecord& record, QWidget* parent);
void containerFontChanged(win::WindowRecord& record);

// A container's cell as drawn: its text, cut in its middle when its column
// is too narrow for it; and the tool tip the cell offers: its whole text
// when it is cut, else empty.
std::string containerShownCellText(win::WindowRecord& record, int row, int column);
std::string containerCellToolTip(win::WindowRecord& record, int row, int column);

}  // namespace present
