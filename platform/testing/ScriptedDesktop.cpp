/*
 * Stands in for both the user and the desktop in tests. start() must run first: it resets every
 * queue and record, starts the window system and installs test hooks. From then on, message boxes,
 * font dialogs, alarms, opened objects, help panels and sessions are recorded and answered from
 * queued answers instead of going to the user. Queued responders also answer modal dialogs as
 * their loops begin. The remaining functions find a window's Qt widget through its record and
 * drive it with simulated clicks and key presses, or read back what it shows. All shared state
 * sits behind one mutex, which the hooks and the test's calls both take.
 */
#include "ScriptedDesktop.h"

#include "platform/dos/UiWaitHooks.h"
#include "platform/qt/QtWidgetHandles.h"
#include "platform/win/Presentation.h"
#include "platform/win/TestHooks.h"
#include "platform/win/WindowRecord.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace desktop {

namespace {

// This single mutex guards every variable below. The hooks and the test's own calls both take it.
std::mutex recordsMutex;
// A queue of responders for each dialog resource id; successive dialogs with the same id take them
// in order.
std::map<ULONG, std::deque<std::function<void(HWND)>>> dialogResponders;
struct BoxAnswer {
    ULONG answer;
    bool checked;  // its check box, where it has one
};
std::deque<BoxAnswer> boxAnswers;
std::vector<MessageBoxSeen> boxesSeen;
std::vector<ULONG> alarmsSeen;
std::vector<std::string> objectsSeen;
std::vector<ULONG> helpSeen;
std::vector<SessionSeen> sessionsSeen;
APIRET sessionResult = NO_ERROR;
bool openerMissing = false;
// When set, the message box hook records the box but declines to answer it (returns false), and
// messageBoxShown answers it on screen instead.
bool boxesOnScreen = false;
struct FontAnswer {
    std::string family;  // empty: cancelled
    double pointSize;
    bool outline;
    SHORT nominalPointSize;
};
std::deque<FontAnswer> fontAnswers;
std::vector<FontDialogSeen> fontDialogsSeen;
ULONG onScreenAnswer = MBID_OK;
bool onScreenCheck = false;
// Run once, when the next message box is shown on screen.
std::function<void()> boxLook;

// The first responder queued for the dialog's resource id is taken under the lock but called
// outside it, so a responder can queue answers or call other functions that take the mutex. A
// dialog with no responder queued runs untouched.
void modalLoopStarted(HWND dialog)
{
    win::WindowRecord* record = win::findWindow(dialog);
    if (!record) return;
    std::function<void(HWND)> respond;
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        auto& waiting = dialogResponders[record->resourceId];
        if (waiting.empty()) return;
        respond = std::move(waiting.front());
        waiting.pop_front();
    }
    respond(dialog);
}

// Every box is recorded, including those shown on screen. A queued answer sets both the answer and
// the check box. Without one, the box gets its escape answer and the check box output is left as
// it was.
bool messageBox(const std::string& caption, const std::string& text, ULONG style, ULONG* answer, bool* checked)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    boxesSeen.push_back({caption, text, style});
    if (boxesOnScreen) return false;
    if (!boxAnswers.empty()) {
        *answer = boxAnswers.front().answer;
        *checked = boxAnswers.front().checked;
        boxAnswers.pop_front();
    } else {
        *answer = present::escapeAnswer(style);
    }
    return true;
}

// 0 maps to NoButton, for which the box has no button, so nothing is clicked. Any answer not
// listed maps to Ok.
QMessageBox::StandardButton buttonFor(ULONG answer)
{
    switch (answer) {
    case MBID_YES:
        return QMessageBox::Yes;
    case MBID_NO:
        return QMessageBox::No;
    case MBID_CANCEL:
        return QMessageBox::Cancel;
    case 0:
        return QMessageBox::NoButton;
    default:
        return QMessageBox::Ok;
    }
}

// The look callback is swapped out under the lock, so it runs for one box only, and it runs
// outside the lock. The clicks wait for the next event-loop round, after the box is running.
// QPointer skips them if the box is gone by then. The check box is clicked before the answer
// button closes the box.
void messageBoxShown(void* shown)
{
    auto* box = static_cast<QMessageBox*>(shown);
    ULONG answer;
    bool check;
    std::function<void()> look;
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        answer = onScreenAnswer;
        check = onScreenCheck;
        look.swap(boxLook);
    }
    if (look) look();
    QPointer<QMessageBox> alive(box);
    QTimer::singleShot(0, [alive, answer, check] {
        if (!alive) return;
        if (check && alive->checkBox()) QTest::mouseClick(alive->checkBox(), Qt::LeftButton);
        if (QAbstractButton* button = alive->button(buttonFor(answer)))
            QTest::mouseClick(static_cast<QWidget*>(button), Qt::LeftButton);
    });
}

void alarm(ULONG type)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    alarmsSeen.push_back(type);
}

// Reports failure while failOpening(true) is in force; the path is recorded either way.
bool openObject(const std::string& hostPath)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    objectsSeen.push_back(hostPath);
    return !openerMissing;
}

// With no answer queued the dialog counts as cancelled. A queued answer with an empty family also
// counts as cancelled.
bool fontDialog(const testhooks::FontDialogShown& shown, bool* chosen, std::string* family, double* pointSize,
                bool* outline, SHORT* nominalPointSize)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    fontDialogsSeen.push_back({shown.title, shown.preview, shown.family, shown.pointSize});
    if (fontAnswers.empty()) {
        *chosen = false;
        return true;
    }
    FontAnswer answer = fontAnswers.front();
    fontAnswers.pop_front();
    *chosen = !answer.family.empty();
    *family = answer.family;
    *pointSize = answer.pointSize;
    *outline = answer.outline;
    *nominalPointSize = answer.nominalPointSize;
    return true;
}

void helpShown(ULONG panel)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    helpSeen.push_back(panel);
}

bool sessionStarted(const std::string& program, const std::vector<std::string>& arguments, APIRET* result)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    sessionsSeen.push_back({program, arguments});
    *result = sessionResult;
    return true;
}

QWidget* widgetOf(HWND hwnd)
{
    win::WindowRecord* record = win::findWindow(hwnd);
    return record ? static_cast<QWidget*>(record->widget) : nullptr;
}

}  // namespace

// All recorded state and queued answers go back to their defaults, so each test starts clean. The
// hooks are installed only after the window system and its message queue are up.
void start()
{
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        dialogResponders.clear();
        boxAnswers.clear();
        boxesSeen.clear();
        alarmsSeen.clear();
        objectsSeen.clear();
        helpSeen.clear();
        sessionsSeen.clear();
        sessionResult = NO_ERROR;
        openerMissing = false;
        boxesOnScreen = false;
        fontAnswers.clear();
        fontDialogsSeen.clear();
        onScreenAnswer = MBID_OK;
        onScreenCheck = false;
        boxLook = nullptr;
    }
    platformSetFontResolution(0, 0);
    WinInitialize(0);
    WinCreateMsgQueue(1, 0);
    testhooks::Hooks hooks;
    hooks.modalLoopStarted = modalLoopStarted;
    hooks.messageBox = messageBox;
    hooks.messageBoxShown = messageBoxShown;
    hooks.alarm = alarm;
    hooks.openObject = openObject;
    hooks.helpShown = helpShown;
    hooks.fontDialog = fontDialog;
    testhooks::install(hooks);
}

// Several responders for one id answer successive dialogs of that id in the order they were
// queued.
void onDialog(ULONG resourceId, std::function<void(HWND dialog)> respond)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    dialogResponders[resourceId].push_back(std::move(respond));
}

std::vector<FontDialogSeen> fontDialogs()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return fontDialogsSeen;
}

// An outline font answer has nominal size 0. answerBitmapFontDialog below also gives the nominal
// size in decipoints.
void answerFontDialog(const std::string& family, double pointSize)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    fontAnswers.push_back({family, pointSize, true, 0});
}

void answerBitmapFontDialog(const std::string& family, double pointSize, SHORT nominalDecipoints)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    fontAnswers.push_back({family, pointSize, false, nominalDecipoints});
}

void setFontResolution(LONG horizontal, LONG vertical) { platformSetFontResolution(horizontal, vertical); }

void answerNextMessageBox(ULONG answer, bool checked)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    boxAnswers.push_back({answer, checked});
}

// From now on, boxes are shown, and each one gets this same answer; unlike queued answers, it is
// not used up.
void answerOnScreen(ULONG answer, bool checked)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    boxesOnScreen = true;
    onScreenAnswer = answer;
    onScreenCheck = checked;
}

void whenMessageBoxShown(std::function<void()> look)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    boxLook = std::move(look);
}

// The click waits for the event loop, for example for a click that must land once a modal loop has
// started.
void clickLater(HWND window)
{
    QTimer::singleShot(0, [window] { click(window); });
}

// This and the readers below return copies made under the lock, so callers can use them freely.
std::vector<MessageBoxSeen> messageBoxes()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return boxesSeen;
}

std::vector<ULONG> alarms()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return alarmsSeen;
}

void failOpening(bool fail)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    openerMissing = fail;
}

std::vector<std::string> openedObjects()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return objectsSeen;
}

std::vector<ULONG> helpPanels()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return helpSeen;
}

// The result is stored before the hook is installed, so the first session already gets it.
void recordSessions(APIRET result)
{
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        sessionResult = result;
    }
    dos::setSessionHook(sessionStarted);
}

std::vector<SessionSeen> sessions()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return sessionsSeen;
}

// The condition is checked before each pump of up to 20 ms, so a condition already true returns at
// once without pumping. False means the deadline passed first.
bool pumpUntil(const std::function<bool()>& condition, int maxMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        win::pumpOnce(20);
    }
    return true;
}

// Pumps while there is work, up to 10000 rounds, so a handler that keeps posting work cannot hang
// the test; one more pump follows.
void pumpPending()
{
    for (int i = 0; i < 10000 && win::pumpOnce(0); ++i) {
    }
    win::pumpOnce(0);
}

void click(HWND window)
{
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    // A radio button or check box takes clicks on its indicator and text, at its left.
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // A checkable button is clicked at x 6 because its centre can lie past a short or cut label,
    // where a click does not count.
    QPoint where = button && button->isCheckable() ? QPoint(6, widget->height() / 2) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, where);
}

namespace {

// A container's view with a cell scrolled into it, and the cell's centre;
// nullptr when the window is no container's.
QTableView* cellInView(HWND container, int row, int column, QPoint& centre)
{
    // The view is scrolled first so the cell's rectangle lies inside the viewport when it is
    // clicked.
    auto* view = qobject_cast<QTableView*>(widgetOf(container));
    if (!view) return nullptr;
    QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    centre = view->visualRect(index).center();
    return view;
}

// Clicks a cell of a container's view with `button` and `modifiers`.
void clickCell(HWND container, int row, int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QPoint centre;
    if (QTableView* view = cellInView(container, row, column, centre))
        QTest::mouseClick(view->viewport(), button, modifiers, centre);
}

QTextBrowser* helpWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<QTextBrowser*>(widget)) return help;
    return nullptr;
}

}  // namespace

void shiftClickRow(HWND container, int row) { clickCell(container, row, 0, Qt::LeftButton, Qt::ShiftModifier); }

void rightClickRow(HWND container, int row, int column)
{
    clickCell(container, row, column, Qt::RightButton, Qt::NoModifier);
}

void clickRow(HWND container, int row) { clickCell(container, row, 0, Qt::LeftButton, Qt::NoModifier); }

void doubleClickRow(HWND container, int row)
{
    QPoint centre;
    // A real double click begins with a single click, so one is sent before the double click.
    QTableView* view = cellInView(container, row, 0, centre);
    if (!view) return;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
}

void pressKey(HWND window, Key key, bool shift)
{
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    static const std::map<Key, Qt::Key> codes = {{Key::Up, Qt::Key_Up},         {Key::Down, Qt::Key_Down},
                                                 {Key::Left, Qt::Key_Left},     {Key::Right, Qt::Key_Right},
                                                 {Key::PageUp, Qt::Key_PageUp}, {Key::PageDown, Qt::Key_PageDown},
                                                 {Key::Home, Qt::Key_Home},     {Key::End, Qt::Key_End},
                                                 {Key::Tab, Qt::Key_Tab},       {Key::Menu, Qt::Key_Menu}};
    // Shift+Tab comes as Backtab, as from a keyboard.
    Qt::Key code = key == Key::Tab && shift ? Qt::Key_Backtab : codes.at(key);
    QTest::keyClick(widget, code, shift ? Qt::ShiftModifier : Qt::NoModifier);
}

// When no widget has focus, the active window's focus widget is used. The search walks up to the
// first widget with a handle, so focus on a container's viewport reports the container.
HWND focusedWindow()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus && QApplication::activeWindow()) focus = QApplication::activeWindow()->focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (HWND hwnd = present::handleOf(w)) return hwnd;
    return 0;
}

bool helpWindowShown()
{
    QTextBrowser* help = helpWindow();
    return help && help->isVisible();
}

void pressEscapeInHelp()
{
    if (QTextBrowser* help = helpWindow()) QTest::keyClick(help, Qt::Key_Escape);
}

void doubleClickItem(HWND listBox, int index)
{
    auto* list = qobject_cast<QListWidget*>(widgetOf(listBox));
    if (!list || index < 0 || index >= list->count()) return;
    QRect area = list->visualItemRect(list->item(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, area.center());
}

void pressKey(HWND window, char character, bool control, bool alt)
{
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    Qt::KeyboardModifiers modifiers;
    if (control) modifiers |= Qt::ControlModifier;
    if (alt) modifiers |= Qt::AltModifier;
    // Qt's key codes for letters are the uppercase character codes. So 'a' sends Key_A with no
    // Shift, and 'A' sends Key_A with Shift.
    char upper = (character >= 'a' && character <= 'z') ? static_cast<char>(character - 32) : character;
    if (character >= 'A' && character <= 'Z') modifiers |= Qt::ShiftModifier;
    QTest::keyClick(widget, static_cast<Qt::Key>(upper), modifiers);
}

void pressEnter(HWND window)
{
    if (QWidget* widget = widgetOf(window)) QTest::keyClick(widget, Qt::Key_Return);
}

void pressF5(HWND window)
{
    if (QWidget* widget = widgetOf(window)) QTest::keyClick(widget, Qt::Key_F5);
}

void pressEscape(HWND window)
{
    if (QWidget* widget = widgetOf(window)) QTest::keyClick(widget, Qt::Key_Escape);
}

void typeText(HWND entryField, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(entryField));
    if (!edit) return;
    // Everything is selected first, so the typed text replaces the old one.
    edit->selectAll();
    // Nothing typed over the whole text clears it, as Delete does.
    if (text.empty()) QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

void resizeFrame(HWND frame, int width, int height)
{
    if (QWidget* widget = widgetOf(frame)) widget->resize(width, height);
}

// The primary screen is saved as a PNG. The return value is the number of distinct colours in
// every fourth pixel of every fourth row, or 0 when there is no screen or the image cannot be
// grabbed or saved.
int grabScreen(const std::string& pngPath)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    QImage image = screen->grabWindow(0).toImage();
    if (image.isNull() || !image.save(QString::fromStdString(pngPath))) return 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

SWP positionOf(HWND window)
{
    // Zero-initialised, so fields the query does not fill read as 0.
    SWP swp{};
    WinQueryWindowPos(window, &swp);
    return swp;
}

// The rectangle is Qt's geometry, which is relative to the parent widget for a child window. A
// window without a widget gives zeros and not visible.
ShownRect shownRect(HWND window)
{
    QWidget* widget = widgetOf(window);
    if (!widget) return {0, 0, 0, 0, false};
    QRect area = widget->geometry();
    return {area.x(), area.y(), area.width(), area.height(), widget->isVisible()};
}

int dialogUnitsX(int units) { return present::dialogUnitX(units); }
int dialogUnitsY(int units) { return present::dialogUnitY(units); }

bool isModal(HWND window)
{
    QWidget* widget = widgetOf(window);
    // Only a window can be modal; a child widget always reports false.
    return widget && widget->isWindow() && widget->windowModality() != Qt::NonModal;
}

std::string cellText(HWND container, int row, int column)
{
    auto* view = qobject_cast<QTableView*>(widgetOf(container));
    if (!view) return {};
    // The display text of the model's cell, or an empty string for a window that is not a
    // container's view.
    return view->model()->data(view->model()->index(row, column), Qt::DisplayRole).toString().toStdString();
}

std::string headerText(HWND container, int column)
{
    auto* view = qobject_cast<QTableView*>(widgetOf(container));
    if (!view) return {};
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}

int shownRowCount(HWND container)
{
    auto* view = qobject_cast<QTableView*>(widgetOf(container));
    return view ? view->model()->rowCount() : 0;
}

}  // namespace desktop
