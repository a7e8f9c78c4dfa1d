/*
 * Forwards each hook call to the function pointer last given to install, or does nothing when none
 * is set; the bool forwards then return false. The whole Hooks set is copied under the mutex and
 * the hook is called after the lock is released. As a result a hook can call install itself, or
 * run for a long time, without blocking other threads.
 */
#include "TestHooks.h"

#include "Presentation.h"

#include <mutex>

namespace testhooks {

namespace {

std::mutex hooksMutex;
Hooks installed;

// Returns a copy, so callers invoke hooks without holding hooksMutex.
Hooks current()
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    return installed;
}

}  // namespace

void install(const Hooks& hooks)
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    installed = hooks;
}

void modalLoopStarted(HWND dialog)
{
    if (auto hook = current().modalLoopStarted) hook(dialog);
}

bool messageBox(const std::string& caption, const std::string& text, ULONG style, ULONG* answer, bool* checked)
{
    auto hook = current().messageBox;
    // False, including when no hook is set, means the test did not answer the box.
    return hook && hook(caption, text, style, answer, checked);
}

void messageBoxShown(void* box)
{
    if (auto hook = current().messageBoxShown) hook(box);
}

void alarm(ULONG type)
{
    if (auto hook = current().alarm) hook(type);
}

bool openObject(const std::string& hostPath)
{
    auto hook = current().openObject;
    return hook && hook(hostPath);
}

void helpShown(ULONG panel)
{
    if (auto hook = current().helpShown) hook(panel);
}

bool fontDialog(const FontDialogShown& shown, bool* chosen, std::string* family, double* pointSize, bool* outline,
                SHORT* nominalPointSize)
{
    auto hook = current().fontDialog;
    return hook && hook(shown, chosen, family, pointSize, outline, nominalPointSize);
}

}  // namespace testhooks
