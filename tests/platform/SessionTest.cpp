#include "platform/DosSessions.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

class Session : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        fifo = dir.host("report");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }

    APIRET start(const std::string& program, const std::string& inputs)
    {
        STARTDATA data{};
        data.Length = sizeof data;
        data.Related = SSF_RELATED_INDEPENDENT;
        data.FgBg = SSF_FGBG_FORE;
        data.TraceOpt = SSF_TRACEOPT_NONE;
        data.PgmName = const_cast<PSZ>(program.c_str());
        std::string arguments = inputs;
        data.PgmInputs = reinterpret_cast<PBYTE>(arguments.data());
        ULONG session = 0;
        PID pid = 0;
        return DosStartSession(&data, &session, &pid);
    }

    // What the probe wrote: its arguments, one a line. Opening the pipe
    // waits until the probe opens it.
    std::string report()
    {
        int fd = open(fifo.c_str(), O_RDONLY);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        close(fd);
        return text;
    }

    TempDir dir;
    std::string fifo;
};

TEST_F(Session, ArgumentsAreSplitAtBlanksAndReachTheProgramWithoutAShell)
{
    TempDir mapped;
    ASSERT_EQ(platformMapDrive('D', mapped.path().c_str()), NO_ERROR);
    std::string inputs = fifo + "  C:\\a\\FOO.TXT D:\\B\\x.c x;y $HOME 'q'\t`id`|z";
    // The program does not run until this side opens the pipe: the start
    // must not wait for it.
    ASSERT_EQ(start(SESSION_PROBE_PATH, inputs), NO_ERROR);
    EXPECT_EQ(report(), "/a/FOO.TXT\n" + mapped.path() + "/B/x.c\nx;y\n$HOME\n'q'\n`id`|z\n");
}

TEST_F(Session, AQuotedPartIsOneArgumentWithoutItsQuotes)
{
    TempDir mapped;
    ASSERT_EQ(platformMapDrive('D', mapped.path().c_str()), NO_ERROR);
    struct Case {
        std::string inputs;
        std::string arguments;  // one a line
    };
    const Case cases[] = {
        {"\"C:\\My Files\\a b.txt\" \"D:\\B\\x  y.c\"", "/My Files/a b.txt\n" + mapped.path() + "/B/x  y.c\n"},
        {"\"C:\\FOO.TXT\" \"C:\\WORK\\FOO.TXT\"", "/FOO.TXT\n/WORK/FOO.TXT\n"},
        {"one \"\" three", "one\n\nthree\n"},                          // an empty argument stays
        {"pre\"fix mid\"dle end", "prefix middle\nend\n"},             // quotes join with the word around them
        {"\"$HOME; `id` | x\"", "$HOME; `id` | x\n"},                  // no shell sees it
        {"\"open to the end  ", "open to the end  \n"},                 // an unclosed quote runs to the end
        {"'single quoted'", "'single\nquoted'\n"},                       // only double quotes group
    };
    for (const Case& c : cases) {
        ASSERT_EQ(start(SESSION_PROBE_PATH, fifo + " " + c.inputs), NO_ERROR) << c.inputs;
        EXPECT_EQ(report(), c.arguments) << c.inputs;
    }
}

TEST_F(Session, TheProgramIsFoundOnThePathAndLeavesNoChildBehind)
{
    std::string probe = SESSION_PROBE_PATH;
    std::string probeDir = probe.substr(0, probe.rfind('/'));
    std::string name = probe.substr(probe.rfind('/') + 1);
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (probeDir + ":/usr/bin:/bin").c_str(), 1);
    APIRET rc = start(name, fifo + " one");
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(rc, NO_ERROR);
    // The program is no child of this process, so there is nothing to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(report(), "one\n");
}

TEST_F(Session, AMissingProgramIsReported)
{
    EXPECT_EQ(start("NoSuchEditor.EXE", "C:\\x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(start("C:\\no\\such\\program", ""), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(start(dir.path(), ""), ERROR_FILE_NOT_FOUND);  // a directory runs nothing
}

}  // namespace
