// The main client's buttons, summary texts and the nine-column pair view,
// and their layout.
#pragma once

#include "platform/Platform.h"

void createPairView(HWND client);
// Colours the pair view's rows by kind, or leaves them plain. Window thread.
void showRowColours(HWND container, bool on);
void layoutMainWindow(HWND client, LONG width, LONG height);
// Sets a window's font to "points.face", the points the integer part of `pointSize`.
BOOL applyListFont(HWND window, FIXED pointSize, const FATTRS& font);

// A cell's tool tip (CN_QUERYTIP): a link's name cell says what path it
// holds, and the mark why the row is marked as it is.
void describeCell(CNRTIPINFO& tip);
// The row status line: what the cursored row is (its mark's words), or
// blank without one. Window thread.
void showCursoredRow(HWND client);
