// The program's resources: dialog templates, the accelerator table, the
// icon and the help tables, made known to the window services.
#pragma once

void registerResources();
