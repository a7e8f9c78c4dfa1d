/*
 * Checks the platform layer's event semaphores, threads and critical section against the return
 * codes each call is expected to give. Each test creates its own event semaphores and uses them to
 * order the main thread against the one thread it starts. The started thread waits for or posts a
 * semaphore, and the main thread waits on another one before it reads what the thread wrote. The
 * handles and the values the threads write are globals, because a thread function receives only
 * its ULONG argument.
 */
#include "platform/DosThreads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(EventSemaphore, PostAndResetCountAndReportTheirState)
{
    HEV sem = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(sem, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosPostEventSem(sem), NO_ERROR);
    // The second post is refused while the semaphore is still posted. The reset below still
    // reports a count of 2, so the refused post is counted too.
    EXPECT_EQ(DosPostEventSem(sem), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosWaitEventSem(sem, SEM_INDEFINITE_WAIT), NO_ERROR);
    // Waiting does not consume the post, so this zero-timeout wait succeeds as well.
    EXPECT_EQ(DosWaitEventSem(sem, 0), NO_ERROR);  // a wait does not reset
    ULONG count = 0;
    EXPECT_EQ(DosResetEventSem(sem, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosResetEventSem(sem, &count), ERROR_ALREADY_RESET);
    // Resetting a semaphore that is already reset is refused, and the count comes back as 0.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosCloseEventSem(sem), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(sem), ERROR_INVALID_HANDLE);

    HEV posted = 0;
    // With TRUE as its last argument the semaphore starts out posted, so an immediate wait on it
    // succeeds.
    ASSERT_EQ(DosCreateEventSem(nullptr, &posted, 0, TRUE), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(posted, SEM_IMMEDIATE_RETURN), NO_ERROR);
    DosCloseEventSem(posted);
}

HEV go, done;
std::atomic<ULONG> seenArgument{0};

void handshake(ULONG argument)
{
    DosWaitEventSem(go, SEM_INDEFINITE_WAIT);
    seenArgument = argument;
    DosPostEventSem(done);
    DosExit(EXIT_THREAD, 0);
}

TEST(Threads, AThreadRunsAtOnceWithItsArgumentAndEndsItself)
{
    ASSERT_EQ(DosCreateEventSem(nullptr, &go, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &done, 0, FALSE), NO_ERROR);
    TID tid = 0;
    // Given CREATE_READY, the thread starts at once but blocks on go. seenArgument is therefore
    // written only after the post below, and waiting on done makes the read that follows see that
    // write.
    ASSERT_EQ(DosCreateThread(&tid, handshake, 42, CREATE_READY, 2048000), NO_ERROR);
    EXPECT_NE(tid, 0u);
    DosPostEventSem(go);
    ASSERT_EQ(DosWaitEventSem(done, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(seenArgument.load(), 42u);
}

HEV started, finished;
std::atomic<int> passedCritSec{0};
// A plain long rather than an atomic: only the critical section keeps the two threads' increments
// from being lost.
long sharedCounter = 0;

void enterAndMark(ULONG)
{
    DosPostEventSem(started);
    DosEnterCritSec();
    passedCritSec = 1;
    DosExitCritSec();
    DosPostEventSem(finished);
}

TEST(CriticalSection, HoldsOtherThreadsOutUntilItIsLeft)
{
    ASSERT_EQ(DosCreateEventSem(nullptr, &started, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &finished, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);  // its holder may enter again
    ASSERT_EQ(DosCreateThread(nullptr, enterAndMark, 0, 0, 2048000), NO_ERROR);
    DosWaitEventSem(started, SEM_INDEFINITE_WAIT);
    // The started post only shows that the thread got as far as entering. Whether it is blocked or
    // has not yet tried, it cannot get past the section the main thread holds.
    EXPECT_EQ(passedCritSec.load(), 0);
    DosExitCritSec();
    // Two entries need two exits; after the first exit the section is still held.
    EXPECT_EQ(passedCritSec.load(), 0) << "left once of twice: still held";
    DosExitCritSec();
    DosWaitEventSem(finished, SEM_INDEFINITE_WAIT);
    EXPECT_EQ(passedCritSec.load(), 1);
    // There is no entry left to leave, so this exit reports an underflow.
    EXPECT_EQ(DosExitCritSec(), ERROR_CRITSEC_UNDERFLOW);
}

void countInside(ULONG)
{
    for (int i = 0; i < 100000; ++i) {
        DosEnterCritSec();
        ++sharedCounter;
        DosExitCritSec();
    }
    DosPostEventSem(finished);
}

TEST(CriticalSection, MakesUpdatesFromSeveralThreadsExclusive)
{
    ASSERT_EQ(DosCreateEventSem(nullptr, &finished, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateThread(nullptr, countInside, 0, 0, 2048000), NO_ERROR);
    for (int i = 0; i < 100000; ++i) {
        DosEnterCritSec();
        ++sharedCounter;
        DosExitCritSec();
    }
    DosWaitEventSem(finished, SEM_INDEFINITE_WAIT);
    DosEnterCritSec();
    // 100000 increments from each of the two threads make 200000; any lost update would leave
    // less. The read is made inside the section as well.
    EXPECT_EQ(sharedCounter, 200000);
    DosExitCritSec();
}

}  // namespace
