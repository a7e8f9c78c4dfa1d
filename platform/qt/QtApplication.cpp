// The Qt application on the UI thread: its event pump, the screen and font
// facts the window services measure with, and the filter that turns keys
// into platform input and holds input back during semaphore waits. Without
// a display the program says so in one line and ends with status 1.
#include "../win/Presentation.h"

#include "../win/Input.h"
#include "../win/WindowRecord.h"
#include "QtWidgetHandles.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace present {

namespace {

// Made once by startApplication, which returns at once while this is set; it is never deleted.
QApplication* application = nullptr;
// Read with an atomic load in wakeUp, so a call before startApplication stores it finds null and
// does nothing.
std::atomic<QAbstractEventDispatcher*> dispatcher{nullptr};
// Set by blockInput; while true the filter swallows every input event except those for a window
// carrying FOREIGN_BOX_PROPERTY.
bool inputBlocked = false;

// The event types held back while input is blocked; paint, resize, timer and other events still
// pass.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

// Only the keys the platform input tells apart; Return and the keypad's Enter both become Enter,
// and every other key is Other.
win::input::Key keyOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return win::input::Key::Enter;
    case Qt::Key_Escape:
        return win::input::Key::Escape;
    case Qt::Key_F1:
        return win::input::Key::F1;
    case Qt::Key_F5:
        return win::input::Key::F5;
    default:
        return win::input::Key::Other;
    }
}

// The platform window that a key belongs to: the nearest dialog around the
// widget, else its frame.
HWND keyWindow(QWidget* widget)
{
    // Remembers the last frame met on the way up, so a widget inside nested frames gets the
    // outermost one unless a dialog is found first. Widgets without a handle or record are
    // skipped.
    HWND frame = 0;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        HWND hwnd = handleOf(w);
        win::WindowRecord* record = hwnd ? win::findWindow(hwnd) : nullptr;
        if (!record) continue;
        if (record->kind == win::Kind::Dialog) return hwnd;
        if (record->kind == win::Kind::Frame) frame = hwnd;
    }
    return frame;
}

HWND focusedWindow()
{
    // Unlike keyWindow, takes the first ancestor with any handle, without looking up its record; 0
    // when nothing has focus.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HWND hwnd = handleOf(w)) return hwnd;
    return 0;
}

class InputFilter : public QObject {
public:
    // Returning true consumes the event. The blocking test comes before the KeyPress test, so
    // mouse and wheel events are held back as well.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!target->isWidgetType() || !isInputEvent(event->type())) return false;
        auto* widget = static_cast<QWidget*>(target);
        if (inputBlocked && !widget->window()->property(FOREIGN_BOX_PROPERTY).toBool()) return true;
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        HWND window = keyWindow(widget);
        // A widget outside any dialog or frame keeps Qt's own key handling.
        if (!window) return false;
        HWND focus = focusedWindow();
        win::input::Key kind = keyOf(key->key());
        if (kind == win::input::Key::Enter) {
            // A list box takes Enter itself (LN_ENTER).
            win::WindowRecord* focused = win::findWindow(focus);
            if (focused && focused->kind == win::Kind::ListBox) return false;
        }
        Qt::KeyboardModifiers modifiers = key->modifiers();
        bool control = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
        bool shift = modifiers & Qt::ShiftModifier;
        // Qt reports letters as capitals, so Shift picks the case: Key_A without Shift gives 'a',
        // with Shift 'A'. Other printable ASCII codes are taken as they are; any other key leaves
        // 0.
        USHORT character = 0;
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            character = static_cast<USHORT>((shift ? 'A' : 'a') + (key->key() - Qt::Key_A));
        else if (key->key() >= 0x20 && key->key() < 0x7f)
            character = static_cast<USHORT>(key->key());
        // A plain key that is none of the four named ones goes on to the widget, so typing still
        // reaches entry fields; otherwise keyPressed decides whether Qt sees the key.
        if (kind == win::input::Key::Other && !control && !alt) return false;
        return win::input::keyPressed(window, focus, kind, character, control, alt, shift);
    }
};

QFont fontFromNameSize(const std::string& nameSize)
{
    // Starts from the application font, so a part that does not parse keeps its default: "10.Helv"
    // gives 10 points in Helv, a name without a dot the default font, and a size that atoi reads
    // as 0 the default size.
    QFont font = QApplication::font();
    size_t dot = nameSize.find('.');
    if (dot == std::string::npos) return font;
    int points = std::atoi(nameSize.substr(0, dot).c_str());
    std::string family = nameSize.substr(dot + 1);
    if (!family.empty()) font.setFamily(QString::fromStdString(family));
    if (points > 0) font.setPointSize(points);
    return font;
}

// Qt's messages while the application object is made. Qt reports a display
// it cannot open in several lines and then aborts; the user gets one line
// and status 1 instead. Other messages are handed on once it stands.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Non-fatal messages wait in heldMessages until the QApplication stands, and startApplication
    // then hands them to the handler that was installed before.
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, context.category ? context.category : "", text});
        return;
    }
    // A fatal message mentioning the platform plugin is taken as a display that could not be
    // opened; any other fatal message is cut to its first line.
    if (text.contains("platform plugin")) {
        const char* display = std::getenv("DISPLAY");
        std::string shown = display ? std::string("\"") + display + "\"" : std::string("(DISPLAY is not set)");
        std::fprintf(stderr, "tandrel: cannot open the display %s; set DISPLAY or run it in a desktop session\n",
                     shown.c_str());
    } else {
        std::fprintf(stderr, "tandrel: %s\n", text.section('\n', 0, 0).toLocal8Bit().constData());
    }
    std::fflush(stderr);
    // Ends at once with status 1, without exit handlers, so the abort that follows a fatal message
    // never runs.
    std::_Exit(1);
}

}  // namespace

QFont qtFontOf(const std::string& nameSize) { return fontFromNameSize(nameSize); }

void startApplication()
{
    if (application) return;
    // Static because QApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "tandrel";
    static char* argv[] = {name, nullptr};
    QtMessageHandler previous = qInstallMessageHandler(holdStartMessage);
    application = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& held : heldMessages) {
        // The replayed context keeps only the category; file, line and function are lost.
        QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
    // Closing the last window does not make Qt quit; the program's own calls decide when it ends.
    QApplication::setQuitOnLastWindowClosed(false);
    application->installEventFilter(new InputFilter);
    watchLostWindows();
    // Stored last, so wakeUp acts only once setup is finished.
    dispatcher = QAbstractEventDispatcher::instance();
}

void processEvents(bool wait)
{
    // With wait, blocks until at least one event arrives.
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    // Nothing here runs Qt's own loop, so deferred deletions are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void processEventsFor(int milliseconds)
{
    // The empty timer makes sure an event arrives after the delay, so the wait lasts no longer
    // than that, or less if another event comes first; a negative delay counts as 0.
    QTimer::singleShot(std::max(milliseconds, 0), [] {});
    processEvents(true);
}

void wakeUp()
{
    // Makes a processEvents(true) that is waiting return.
    if (QAbstractEventDispatcher* d = dispatcher.load()) d->wakeUp();
}

void blockInput(bool blocked) { inputBlocked = blocked; }

int screenWidth()
{
    QScreen* screen = QApplication::primaryScreen();
    // Without a primary screen the sizes fall back to 1024 by 768.
    return screen ? screen->geometry().width() : 1024;
}

int screenHeight()
{
    QScreen* screen = QApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

int defaultFontHeight() { return QFontMetrics(QApplication::font()).height(); }
int defaultFontAverageWidth() { return QFontMetrics(QApplication::font()).averageCharWidth(); }

// One dialog unit: a quarter of the average character width across, an
// eighth of the character height up.
int dialogUnitX(int units) { return units * defaultFontAverageWidth() / 4; }
// Multiplies before dividing, rounding down: with an average width of 7 pixels, 8 units across are
// 8*7/4 = 14 pixels; with a height of 17, 3 units up are 51/8 = 6.
int dialogUnitY(int units) { return units * defaultFontHeight() / 8; }

int styleFrameWidth() { return 4; }

void beep(bool /*warning*/) { QApplication::beep(); }

void setCursorShape(int pointerId)
{
    // Pointer 3 shows a wait cursor, 2 an I-beam, any other value an arrow. It goes on the
    // top-level window under the pointer, and nothing changes when the pointer is over no widget.
    Qt::CursorShape shape = pointerId == 3 ? Qt::WaitCursor : pointerId == 2 ? Qt::IBeamCursor : Qt::ArrowCursor;
    if (QWidget* under = QApplication::widgetAt(QCursor::pos())) under->window()->setCursor(shape);
}

FontFacts fontFacts(const std::string& fontNameSize)
{
    QFont font = fontFromNameSize(fontNameSize);
    QFontInfo info(font);
    QFontMetrics metrics(font);
    FontFacts facts;
    facts.family = info.family().toStdString();
    // Falls back to the requested size when the matched font reports no positive point size.
    facts.pointSize = info.pointSize() > 0 ? info.pointSize() : font.pointSize();
    facts.height = metrics.height();
    facts.ascent = metrics.ascent();
    facts.descent = metrics.descent();
    facts.averageWidth = metrics.averageCharWidth();
    facts.maxWidth = metrics.maxWidth();
    facts.xHeight = metrics.xHeight();
    // A negative leading is reported as 0.
    facts.leading = metrics.leading() > 0 ? metrics.leading() : 0;
    facts.weight = info.weight();
    facts.scalable = QFontDatabase::isScalable(info.family(), QFontDatabase::styleString(font));
    return facts;
}

int logicalDpiX()
{
    QScreen* screen = QApplication::primaryScreen();
    // Falls back to 96 without a screen; the fraction is dropped.
    return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

int logicalDpiY()
{
    QScreen* screen = QApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace present
