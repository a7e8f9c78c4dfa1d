// Where the test desktop (platform/testing) looks in. Without it installed
// every hook does nothing and the window services behave as for a user.
#pragma once

#include "../WinTypes.h"

#include <string>

namespace testhooks {

// What a font chooser shows as it opens.
struct FontDialogShown {
    std::string title;
    std::string preview;
    std::string family;
    double pointSize;
};

struct Hooks {
    // A dialog's modal loop has started (the dialog is on screen).
    void (*modalLoopStarted)(HWND dialog) = nullptr;
    // A message box is asked for, from any thread: true with an answer (and
    // whether its check box was checked) when the test answers it, so that
    // none is shown.
    bool (*messageBox)(const std::string& caption, const std::string& text, ULONG style, ULONG* answer,
                       bool* checked) = nullptr;
    // A message box is on screen (UI thread): the Qt widget that shows it.
    void (*messageBoxShown)(void* box) = nullptr;
    void (*alarm)(ULONG type) = nullptr;
    // A file is to be opened with its default application: true when the
    // test takes it.
    bool (*openObject)(const std::string& hostPath) = nullptr;
    void (*helpShown)(ULONG panel) = nullptr;
    // The font chooser is asked for, with its title, preview text and the
    // font it opens on: true when the test answers it, with whether a font
    // was chosen, its family and point size, whether it is an outline font,
    // and its nominal size in decipoints (0: the point size).
    bool (*fontDialog)(const FontDialogShown& shown, bool* chosen, std::string* family, double* pointSize,
                       bool* outline, SHORT* nominalPointSize) = nullptr;
};

void install(const Hooks& hooks);

void modalLoopStarted(HWND dialog);
bool messageBox(const std::string& caption, const std::string& text, ULONG style, ULONG* answer, bool* checked);
void messageBoxShown(void* box);
void alarm(ULONG type);
bool openObject(const std::string& hostPath);
void helpShown(ULONG panel);
bool fontDialog(const FontDialogShown& shown, bool* chosen, std::string* family, double* pointSize, bool* outline,
                SHORT* nominalPointSize);
// The message loop has ended: message boxes of other threads are answered.
void messageLoopEnded();

}  // namespace testhooks
