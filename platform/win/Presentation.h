// The backend the window services are shown through; platform/qt implements
// it on Qt. The window records are the truth; these calls make the widgets
// show them. Input comes back to the window services through Input.h.
#pragma once

#include "../WinTypes.h"

#include <string>
#include <vector>

namespace win {
struct WindowRecord;
}

namespace present {

// The application object, on the UI thread.
void startApplication();
// One pass over Qt's events; with `wait`, blocks until there is something
// (an event, a timer, or wakeUp from any thread).
void processEvents(bool wait);
// Blocks at most `milliseconds` for events.
void processEventsFor(int milliseconds);
void wakeUp();
// While set, user input reaches only message boxes of other threads.
void blockInput(bool blocked);

// Windows.
void createWidget(win::WindowRecord& record);
void destroyWidget(win::WindowRecord& record);
void placeWidget(win::WindowRecord& record, int qtX, int qtY);
void showVisible(win::WindowRecord& record);
void showText(win::WindowRecord& record);
void showEnabled(win::WindowRecord& record);
void showPresParams(win::WindowRecord& record);
void setFocus(win::WindowRecord& record);
// The program's top-level window that has the keyboard, or 0.
HWND activeWindow();
void setCursorShape(int pointerId);
void setModal(win::WindowRecord& record, bool modal, bool applicationWide);
void centreOver(win::WindowRecord& record, const win::WindowRecord* owner);
void setWindowIcon(win::WindowRecord& record, const std::string& imagePath);
// The text a user typed into an entry field.
std::string entryText(win::WindowRecord& record);
void entrySetLimit(win::WindowRecord& record, int limit);
void entrySetSelection(win::WindowRecord& record, int start, int end);
// The tool tip a control shows (the whole of a label it had to cut), or empty.
std::string toolTipOf(win::WindowRecord& record);
// The selected characters of an entry field: first and one past the last.
void entrySelection(win::WindowRecord& record, int& start, int& end);

// Controls.
void buttonShowCheck(win::WindowRecord& record, int checked);
void buttonShowDefault(win::WindowRecord& record, bool isDefault);
void listShowItems(win::WindowRecord& record, const std::vector<std::string>& items, int selected);
// One item added at `index`, or taken away: a long list is not shown anew
// for every item.
void listInsertItem(win::WindowRecord& record, int index, const std::string& text, int selected);
void listRemoveItem(win::WindowRecord& record, int index, int selected);
void sliderShow(win::WindowRecord& record, int position, int increments);
void containerRowsChanged(win::WindowRecord& record);  // the shown rows were republished
// The shown rows were filtered anew (columns unchanged): the cursored row stays the view's cursor, in view.
void containerRowsFiltered(win::WindowRecord& record);
void containerRowChanged(win::WindowRecord& record, int row);
void containerColumnsChanged(win::WindowRecord& record);
// How far the rows are scrolled down, in pixels, and scrolling them.
LONG containerScrolledDown(win::WindowRecord& record);
LONG containerViewHeight(win::WindowRecord& record);
void containerScrollDown(win::WindowRecord& record, LONG pixels);

// What the widgets show, for the checks of the presentation.
// A control's text as drawn: a static text's lines as they fit its width.
std::string shownText(win::WindowRecord& record);
// A container's columns as laid out.
struct ShownColumns {
    std::vector<int> widths;
    std::vector<int> needed;       // what each column's title and cells need, padding included
    std::vector<int> titleWidths;  // each title's text alone
    int viewportWidth = 0;         // the width the columns share
};
ShownColumns shownColumns(win::WindowRecord& record);
// An open message box as laid out: its label's lines in the label's width.
struct ShownMessageBox {
    std::string caption;
    std::string text;                // the label's text as a reader sees it, without the invisible break marks
    std::vector<std::string> lines;  // the same, line by line as laid out
    int widestLine = 0;              // pixels
    int linesHeight = 0;
    int labelWidth = 0;  // the room the label gives its text
    int labelHeight = 0;
    bool labelInsideBox = false;
    bool boxInsideScreen = false;  // the box with its frame, on the screen's available area
    HWND standsOver = 0;           // the program's window the box is a transient of, or 0
    std::string checkBox;          // its check box's text (MB_SAMEFORREMAINING), or empty
};
std::vector<ShownMessageBox> shownMessageBoxes();
// What Ctrl+C in the newest open message box puts on the clipboard.
std::string copyFromMessageBox();

// The screen and fonts.
int screenWidth();
int screenHeight();
int defaultFontHeight();
int defaultFontAverageWidth();
int dialogUnitX(int units);
int dialogUnitY(int units);
int styleFrameWidth();
void beep(bool warning);

// Message boxes: shows one over the top-level window around `owner` (over
// the program's active window when the owner is the desktop; over the modal
// dialog that holds that window, if one does) and calls back with the answer
// (MBID_*) and whether its check box (MB_SAMEFORREMAINING) was checked. The
// text is shown as given; long paths wrap at their separators.
using AnswerCallback = void (*)(void* context, ULONG answer, bool checked);
void* showMessageBox(HWND owner, const std::string& caption, const std::string& text, ULONG style, bool modal,
                     AnswerCallback callback, void* context);
void closeMessageBox(void* box, ULONG answer);
// Esc or closing a box of that style: the answer of its cancelling button.
ULONG escapeAnswer(ULONG style);

// Help windows.
void showHelpWindow(win::WindowRecord& instance, const std::string& title, const std::string& panelTitle,
                    const std::string& body);
void destroyHelpWindow(win::WindowRecord& instance);

// Fonts: "10.Helv" as a window's font, or empty for the default font.
struct FontFacts {
    std::string family;
    int pointSize = 0;  // whole points
    int height = 0, ascent = 0, descent = 0, averageWidth = 0, maxWidth = 0, xHeight = 0, leading = 0;
    int weight = 400;
    bool scalable = true;
};
FontFacts fontFacts(const std::string& fontNameSize);
int logicalDpiX();
int logicalDpiY();

// The font chooser, shown over `owner` (or centred); calls back once with
// whether a font was chosen, its family, point size and whether it scales.
using FontCallback = void (*)(void* context, bool chosen, const std::string& family, double pointSize,
                              bool scalable);
void* showFontDialog(const std::string& title, const std::string& preview, const std::string& family,
                     double pointSize, FontCallback callback, void* context);

}  // namespace present
