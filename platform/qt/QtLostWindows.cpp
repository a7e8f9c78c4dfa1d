// Top-level windows whose native window another client destroyed (a tool
// that kills windows, `xdotool windowclose`). Qt notices nothing of it: the
// widget stays "visible" without a window, and a program whose only frame
// went that way would run on unseen. On X the server's DestroyNotify for a
// window the widget still shows means it is gone for good; the widget is
// then closed as if its close button had been pressed, so the program hears
// a close request of that window (a frame's WM_CLOSE, a dialog's Cancel, a
// message box's cancelling answer). The close is queued, not made inside
// Qt's event reading, and made only when the server, asked then, no longer
// knows the window: a window the program destroyed itself may have given its
// number to a new one.
#include "QtWidgetHandles.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include <xcb/xcb.h>

namespace present {

namespace {

// The program's own top-level window (a frame, a dialog, a message box)
// that shows through `window`. Qt's passing windows (tool tips, menus) come
// and go with their native windows and are never closed from here.
QWidget* topLevelShowing(WId window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() == window && (handleOf(widget) != 0 || qobject_cast<QDialog*>(widget)))
            return widget;
    return nullptr;
}

// Whether the server still knows the window. The program's own windows are
// destroyed and made anew all the time (a tool tip each time it shows), and
// a new one may get the number of one just destroyed: a notice about that
// number is then stale, and the window it names is alive.
bool windowExists(WId window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* connection = x11->connection();
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window)), &error);
    std::free(error);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

class LostWindowFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Only the notice about the window itself, not the copy its parent gets.
        if (destroyed->event != destroyed->window) return false;
        QPointer<QWidget> widget = topLevelShowing(destroyed->window);
        const WId window = destroyed->window;
        if (widget)
            QTimer::singleShot(0, widget, [widget, window] {
                if (widget && widget->internalWinId() == window && !windowExists(window)) widget->close();
            });
        return false;
    }
};

}  // namespace

void watchLostWindows()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    static LostWindowFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

}  // namespace present
