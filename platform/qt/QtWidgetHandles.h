// Qt-side helpers shared by the presentation files.
#pragma once

#include "../WinTypes.h"

#include <QFont>
#include <QString>

#include <string>

class QWidget;

namespace present {

// The property that marks message boxes of other threads (they take input
// while the UI thread waits on a semaphore).
inline constexpr const char* FOREIGN_BOX_PROPERTY = "tandrelForeignBox";

// Dialogs, message boxes and the font chooser on their own: a title bar with
// its menu and a close button, no minimise or maximise button; a question
// that holds the program is never minimised out of sight, and its layout is
// made for one size. Each is also a transient of the window it belongs to.
inline constexpr Qt::WindowFlags DIALOG_WINDOW_FLAGS = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The platform window a widget shows, or 0.
HWND handleOf(const QWidget* widget);
void setHandle(QWidget* widget, HWND hwnd);

// "~Text" with the platform's mnemonic marker as Qt writes it ("&Text").
QString withMnemonic(const std::string& text);
QFont qtFontOf(const std::string& nameSize);

// Closes a top-level window whose native window another client destroyed
// (QtLostWindows.cpp); set up once the application object stands.
void watchLostWindows();

}  // namespace present
