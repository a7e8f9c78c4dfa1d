// What the presentation reports of the user's input; UI thread only.
#pragma once

#include "../WinTypes.h"

#include <string>

namespace win::input {

void buttonPressed(HWND button);
void listItemSelected(HWND list, int index);
void listItemEntered(HWND list, int index);
void entryChanged(HWND entry);
// A click on a shown row of a container: it becomes the cursored row and
// its selection is toggled.
void containerRowClicked(HWND container, int shownRow);
// The keyboard moved the cursor to a shown row.
void containerCursorMoved(HWND container, int shownRow);
void containerRowToggled(HWND container, int shownRow);
// A Shift click, or the cursor moved with Shift: every row from the cursored
// one to this shown row becomes selected (rows selected already stay so)
// and this row the cursored one, between CN_BEGINEMPHASIS and CN_ENDEMPHASIS.
void containerRangeSelected(HWND container, int shownRow);
// A right click on a cell, or the Menu key on the cursored cell: the row
// becomes the cursored one, is selected when it was not, and the owner gets
// CN_ROWMENU with the column and the point (x, y in the container's window
// coordinates) where the menu is to show.
void containerRowMenu(HWND container, int shownRow, int column, LONG x, LONG y);
// Enter on the cursored row (byKey) or a double click on a row: the owner
// gets CN_ENTER for it.
void containerRowEntered(HWND container, int shownRow, bool byKey);
// True when the container's owner drew the cell itself (it stays empty).
bool containerOwnerDrawsCell(HWND container, int shownRow, int column);
// What the container's owner says about a cell for its tool tip (CN_QUERYTIP); empty for nothing.
std::string containerOwnerTip(HWND container, int shownRow, int column);
// The user asked to close a frame or dialog.
void closeRequested(HWND window);
// A top-level window was resized by the user or the window manager.
void resized(HWND window, LONG cx, LONG cy);
void mouseMoved(HWND window);
void focusEntered(HWND window);
// A key in a top-level window, before any control sees it: true when it
// was taken (an accelerator, Enter or Esc in a dialog, F1 for help).
enum class Key { Other, Enter, Escape, F1, F5 };
bool keyPressed(HWND topLevel, HWND focus, Key key, USHORT character, bool control, bool alt, bool shift);

}  // namespace win::input
