// The program's registered resources, for the window services.
#pragma once

#include "../WinDialogs.h"
#include "../WinResources.h"

#include <string>

namespace win {

const DialogTemplate* findDialogTemplate(ULONG id);
const AcceleratorTable* findAccelTable(ULONG id);
// The image file of an icon resource, found beside the executable or in
// the installed data directory; empty when there is none.
std::string iconPath(ULONG id);
// A data file of the program (help library, icon) by the same search.
std::string findDataFile(const std::string& name);

void registerFrameClass();
void registerControlClasses();

}  // namespace win
