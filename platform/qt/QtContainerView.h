#pragma once

#include "../win/WindowRecord.h"

class QWidget;

namespace present {

QWidget* createContainerView(win::WindowRecord& record, QWidget* parent);
void containerFontChanged(win::WindowRecord& record);

}  // namespace present
