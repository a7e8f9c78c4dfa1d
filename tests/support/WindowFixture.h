// A test fixture with the scripted desktop started and a recording window
// class: every message a "Recorder" window gets is kept, with whether it
// came on the UI thread.
#pragma once

#include "platform/Platform.h"
#include "platform/testing/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

struct RecordedMessage {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    bool onUiThread;
    // Copies of what mp2 pointed at, taken while the message was handled.
    NOTIFYRECORDEMPHASIS emphasis;
    OWNERITEM ownerItem;
    CNRDRAWITEMINFO drawItem;
    CNRROWMENUINFO rowMenu;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible frame whose client is a Recorder window.
    HWND createFrame(HWND* client, ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER);

    static std::vector<RecordedMessage> received(ULONG msg);
    static void clearReceived();

public:
    // What the Recorder's procedure answers to WM_USER + 5: mp1 + 1.
    static constexpr ULONG WM_ECHO = WM_USER + 5;
    // Answers WM_DRAWITEM with this.
    static std::atomic<bool> drawItemAnswer;
};
