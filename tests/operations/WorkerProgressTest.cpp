// What the worker tells the progress window, and how Pause, Resume and
// Cancel hold or end it, between files and within one.
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The run stops after a finished file while hevResume is reset; Resume goes
// on with the next, Cancel ends the run there. With one file this is a
// pause during the last file: the end waits for Resume or Cancel as well.
TEST_F(OperationWorker, HoldsAfterTheFileInHandWhilePaused)
{
    enum class Then { Resume, Cancel };
    struct Case {
        int files;
        Then then;
    };
    const Case cases[] = {{3, Then::Resume}, {3, Then::Cancel}, {1, Then::Resume}, {1, Then::Cancel}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round++);
        TempDir from, to;
        useDirectories(from, to);
        std::vector<std::string> names;
        for (int i = 0; i < c.files; ++i) {
            names.push_back("f" + std::to_string(i));
            from.writeFile(names.back(), std::string(100 * (i + 1), 'x'));
        }
        setBatch(names, from);
        reportToStandIn();
        seen.clear();
        ULONG posts;
        DosResetEventSem(appState.hevResume, &posts);

        start(CMD_COPY_TO_TARGET);
        ASSERT_TRUE(desktop::pumpUntil([] { return seen.size() >= 2; }));
        desktop::pumpPending();
        // Held after the first file: it is done and reported, nothing else.
        std::vector<Seen> firstFile = expectedMessages(1);
        firstFile.pop_back();
        EXPECT_EQ(seen, firstFile);
        EXPECT_TRUE(operationRunning());
        EXPECT_TRUE(exists(to.host("f0")));
        for (int i = 1; i < c.files; ++i) EXPECT_FALSE(exists(to.host(names[i]))) << names[i];

        if (c.then == Then::Cancel) {
            DosEnterCritSec();
            appState.operationActive = 0;
            DosPostEventSem(appState.hevResume);
            DosExitCritSec();
        } else {
            DosPostEventSem(appState.hevResume);
        }
        finish();

        int handled = c.then == Then::Cancel ? 1 : c.files;
        EXPECT_EQ(seen, expectedMessages(handled));
        EXPECT_EQ(appState.processedCount, static_cast<ULONG>(handled));
        for (int i = 0; i < c.files; ++i)
            EXPECT_EQ(exists(to.host(names[i])), i < handled) << names[i];
    }
}

// Sizes travel whole: a size of 4 GiB and more reaches the progress window
// as it is.
TEST_F(OperationWorker, ReportsSizesOfFourGigabytesAndMore)
{
    source.writeFile("big", "");
    setBatch({"big"}, source);
    const ULONGLONG size = 5ull << 30;
    appState.batch.next->fileSize = size;
    appState.batch.fileSize = size;
    reportToStandIn();
    run(CMD_SOURCE_PROTECT);
    EXPECT_EQ(seen, (std::vector<Seen>{{UM_PROGRESS_FILE, appState.batch.next->find.achName, size},
                                       {UM_PROGRESS_FILE, nullptr, size},
                                       {UM_PROGRESS_DONE, nullptr, 0}}));
}

// Within one large file: the progress window hears of its bytes as they are
// written, a pause holds them in the middle of the file, and a Cancel then
// abandons it: no temporary file, the old target whole, nothing counted and
// nothing asked.
TEST_F(OperationWorker, PauseAndCancelActWithinTheFileInHand)
{
    const std::string big(40 << 20, 'n');
    source.writeFile("big", big);
    target.writeFile("big", "the old target");
    setBatch({"big"}, source);
    reportToStandIn();
    ULONG posts;
    DosResetEventSem(appState.hevResume, &posts);  // paused from the start
    start(CMD_COPY_TO_TARGET);
    ASSERT_TRUE(desktop::pumpUntil([] { return !bytesSeen.empty(); }));
    // Held after its first piece, part of the way into the file.
    EXPECT_GT(bytesSeen.front(), 0u);
    EXPECT_LT(bytesSeen.front(), big.size());
    EXPECT_TRUE(operationRunning());

    stopOperation();
    finish();
    EXPECT_EQ(readFile(target.host("big")), "the old target");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.path()), {}), 1) << "no temporary file";
    EXPECT_EQ(appState.processedCount, 0u);
    EXPECT_TRUE(desktop::messageBoxes().empty());
    EXPECT_EQ(bytesSeen.size(), 1u);
}

// Run to its end, the bytes of a large file climb to its size.
TEST_F(OperationWorker, TheBytesOfALargeFileAreReportedAsTheyAreWritten)
{
    source.writeFile("big", std::string(40 << 20, 'n'));
    setBatch({"big"}, source);
    reportToStandIn();
    run(CMD_COPY_TO_TARGET);
    ASSERT_GE(bytesSeen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(bytesSeen.begin(), bytesSeen.end()));
    EXPECT_EQ(bytesSeen.back(), 40u << 20);
    EXPECT_EQ(appState.processedCount, 1u);
}

}  // namespace
