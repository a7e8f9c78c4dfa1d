// Top-level windows whose native window another client destroyed (a tool
// that kills windows, `xdotool windowclose`). Qt notices nothing of it: the
// widget stays "visible" without a window, and a program whose only frame
// went that way would run on unseen. On X the server's DestroyNotify for a
// window the widget still shows means it is gone for good; the widget is
// then closed as if its close button had been pressed, so the program hears
// a close request of that window (a frame's WM_CLOSE, a dialog's Cancel, a
// message box's cancelling answer). The close is queued, not made inside
// Qt's event reading. A window the program destroys itself is no longer its
// widget's by the time the server reports it, and is let be.
#include "QtWidgetHandles.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace present {

namespace {

QWidget* topLevelShowing(WId window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() == window) return widget;
    return nullptr;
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
        if (widget)
            QTimer::singleShot(0, widget, [widget] {
                if (widget) widget->close();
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
