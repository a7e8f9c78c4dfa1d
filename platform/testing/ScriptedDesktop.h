// The scripted desktop for tests: responders that answer dialogs and
// message boxes when they open, records of what the program asked of the
// desktop, real input to the windows, and a bounded pump of the UI
// thread's loop. Linked only into tests.
#pragma once

#include "platform/Platform.h"

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// Starts the window services on this thread (the UI thread) with the hooks
// of this desktop; every record starts empty.
void start();

// Runs `respond` when a dialog of that resource id has opened, inside its
// modal loop. Several responders for one id run for successive openings.
void onDialog(ULONG resourceId, std::function<void(HWND dialog)> respond);

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    ULONG style;
};
// Answers the next message box with `answer`, its check box (if it has one)
// checked or not. A box that no answer waits for gets the answer of its
// cancelling button (No, OK or Cancel), unchecked.
void answerNextMessageBox(ULONG answer, bool checked = false);
std::vector<MessageBoxSeen> messageBoxes();
// From now on message boxes go on screen for real; each one that opens is
// answered by a click on its `answer` button (after one on its check box,
// where it has one, when `checked`), made from the UI thread's loop once
// the box is up. With `answer` 0 each box stays open for the test to answer.
void answerOnScreen(ULONG answer, bool checked = false);
// Runs `look` when the next box is on screen (with answerOnScreen), before it is answered.
void whenMessageBoxShown(std::function<void()> look);
// Clicks a window from the UI thread's loop, after the current call.
void clickLater(HWND window);
std::vector<ULONG> alarms();
std::vector<std::string> openedObjects();
// From now on (until start()) the desktop's opener cannot be started: each
// object is still recorded, and its opening fails.
void failOpening(bool fail);
std::vector<ULONG> helpPanels();
// Answers the next font chooser: chosen with that family and size, or
// cancelled when `family` is empty.
void answerFontDialog(const std::string& family, double pointSize);
// Every font chooser opened: its title, preview text and the font it opened on.
struct FontDialogSeen {
    std::string title;
    std::string preview;
    std::string family;
    double pointSize;
};
std::vector<FontDialogSeen> fontDialogs();
// Answers the next font chooser with a bitmap font of that family, made in
// `nominalDecipoints`, while the chooser reports `pointSize` as chosen.
void answerBitmapFontDialog(const std::string& family, double pointSize, SHORT nominalDecipoints);
// The font resolution the device reports, in place of the screen's; every
// test starts with the screen's.
void setFontResolution(LONG horizontal, LONG vertical);

struct SessionSeen {
    std::string program;
    std::vector<std::string> arguments;
};
// Started programs are recorded instead of run; `result` is reported.
void recordSessions(APIRET result = NO_ERROR);
std::vector<SessionSeen> sessions();

// Runs the UI thread's loop until `condition` holds; false when it did not
// within the bound.
bool pumpUntil(const std::function<bool()>& condition, int maxMilliseconds = 10000);
// Runs the loop until nothing is left to do now.
void pumpPending();

// Real input, through the widgets.
void click(HWND window);
void clickRow(HWND container, int row);
// A click on the row's first cell with Shift held.
void shiftClickRow(HWND container, int row);
// A click of the right button on a cell.
void rightClickRow(HWND container, int row, int column);
// A double click on the row's first cell, as a mouse sends it.
void doubleClickRow(HWND container, int row);
void doubleClickItem(HWND listBox, int index);
void pressKey(HWND window, char character, bool control, bool alt);
void pressEnter(HWND window);
void pressEscape(HWND window);
void pressF5(HWND window);
// Keys without a character, with Shift or without.
enum class Key { Up, Down, Left, Right, PageUp, PageDown, Home, End, Tab, Menu };
void pressKey(HWND window, Key key, bool shift = false);
// The window whose widget has the keyboard focus in the active window (or
// in the window that last had it), as Qt moves it; 0 for none.
HWND focusedWindow();
// The help window: whether it is on screen, and Esc pressed in it.
bool helpWindowShown();
void pressEscapeInHelp();
// Replaces the field's whole text with `text` (empty: clears it).
void typeText(HWND entryField, const std::string& text);
void resizeFrame(HWND frame, int width, int height);

// Saves what the screen shows as a PNG; the number of distinct colours in
// it (0 when it could not be taken).
int grabScreen(const std::string& pngPath);

// Where a window stands in its parent, in the platform's coordinates.
SWP positionOf(HWND window);
// Where its widget stands on screen within its parent widget: Qt's
// coordinates, y counted down from the top.
struct ShownRect {
    int x, y, width, height;
    bool visible;
};
ShownRect shownRect(HWND window);
// Pixels of dialog units, as dialogs from templates take them.
int dialogUnitsX(int units);
int dialogUnitsY(int units);
// Whether a top-level window holds input away from the window it stands over.
bool isModal(HWND window);
// What a container shows in a cell: the text, or empty when its owner drew it.
std::string cellText(HWND container, int row, int column);
std::string headerText(HWND container, int column);
int shownRowCount(HWND container);

}  // namespace desktop
