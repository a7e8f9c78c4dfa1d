/*
 * Checks that the global appState starts with every pointer null, every handle, counter and flag
 * zero and every list head empty, and that the platform records keep fixed sizes and field
 * offsets. The first test reads the state as loaded, so no earlier test may have changed it.
 */
#include "state/AppState.h"

#include <gtest/gtest.h>

namespace {

// Byte-wise check for records that have no single value to compare, such as fonts and find
// buffers; a size of zero gives true.
bool isZero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

// Runs in a process of its own, before anything touches the state.
TEST(AppState, EveryFieldIsZeroAtLoad)
{
    const AppState& s = appState;
    EXPECT_EQ(s.sourceDir, nullptr);
    EXPECT_EQ(s.targetDir, nullptr);
    EXPECT_EQ(s.fileMask, nullptr);
    EXPECT_EQ(s.pickedSourcePath, nullptr);
    EXPECT_EQ(s.pickedTargetPath, nullptr);
    EXPECT_EQ(s.editorProgram, nullptr);
    EXPECT_EQ(s.compareProgram, nullptr);
    EXPECT_EQ(s.screenMode, 0);
    EXPECT_EQ(s.compareBySize, 0u);
    EXPECT_EQ(s.selectRule, 0);
    EXPECT_TRUE(isZero(&s.listFont, sizeof s.listFont));
    EXPECT_TRUE(isZero(&s.pendingFont, sizeof s.pendingFont));
    EXPECT_EQ(s.listFontSize + s.pendingFontSize, 0);
    EXPECT_EQ(s.pendingPointSize, 0);
    // One sum covers six window handles; any handle left set shows up as a non-zero total.
    EXPECT_EQ(s.hwndFrame + s.hwndClient + s.hwndContainer + s.hwndHelp + s.hwndProgress + s.hwndPopup, 0u);
    // The three list heads are whole entries: cleared, they are empty lists.
    for (const FileEntry* head : {&s.sourceList, &s.targetList, &s.batch}) {
        EXPECT_EQ(head->next, nullptr);
        EXPECT_EQ(head->find.cbFile, 0u);
        // Beyond the size field, the whole find buffer of each head must be cleared.
        EXPECT_TRUE(isZero(&head->find, sizeof head->find));
    }
    EXPECT_EQ(s.differences + s.processedCount, 0u);
    EXPECT_EQ(s.currentCommand, 0);
    EXPECT_EQ(s.operationActive + s.moveByCopy + s.rescanAfterCommand, 0u);
    EXPECT_EQ(s.hevResume + s.hevFinished, 0u);
    EXPECT_EQ(s.ptrArrow + s.ptrWait + s.ptrCurrent, 0u);
    EXPECT_EQ(s.buttonsEnabled, 0u);
    EXPECT_EQ(s.lineHeight + s.buttonHeight + s.headerHeight + s.columnWidth, 0);
}

TEST(AppState, RecordsKeepThePlatformLayouts)
{
    // Fixed sizes and offsets guard the binary layout of these records, so a change in padding or
    // field order fails here.
    EXPECT_EQ(sizeof(FILEFINDBUF3), 286u);
    EXPECT_EQ(sizeof(FATTRS), 56u);
    EXPECT_EQ(offsetof(FILEFINDBUF3, achName), 29u);
    EXPECT_EQ(offsetof(FATTRS, szFacename), 8u);
    EXPECT_EQ(offsetof(FATTRS, fsFontUse), 54u);
}

}  // namespace
