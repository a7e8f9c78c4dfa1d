// Real windows on an X server (run under xvfb-run): a dialog built from a
// template and a container with a few rows, photographed for a look; a
// summary text and a container laid out with the server's own fonts; the
// program itself ended from outside (signals, its window destroyed) while
// it idles, shows a dialog or a message box, or copies a large file.
#include "WindowManager.h"
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "tests/support/DetailView.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowFixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr ULONG DLG_SHOWCASE = 950;

MRESULT showcaseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        HWND list = WinWindowFromID(hwnd, 20);
        for (const char* item : {"..", "docs", "src", "tests"})
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
        WinSendDlgItemMsg(hwnd, 12, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        WinSendDlgItemMsg(hwnd, 30, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                          MPFROMLONG(40));
        WinSetDlgItemText(hwnd, 10, "*.cpp");
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class RealWindows : public WindowTest {};

TEST_F(RealWindows, ADialogFromATemplateAndAContainerShowOnScreen)
{
    HWND client = 0;
    HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU);
    WinSetWindowText(frame, "Tandrel - 0 selected");
    WinSetWindowPos(frame, HWND_TOP, 40, 40, 760, 420, SWP_SIZE | SWP_MOVE);
    HWND view = createDetailView(client, 257, 760, 420);
    const char* names[] = {"Makefile", "README.TXT", "main.cpp", "pairs.cpp", "view.cpp"};
    for (int i = 0; i < 5; ++i)
        insertTestRow(view, names[i], 1000u * (i + 1) + 17, CDATE{static_cast<UCHAR>(10 + i), 3, 2026},
                      CTIME{13, static_cast<UCHAR>(40 + i), 58, 0});
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::clickRow(view, 1);
    desktop::clickRow(view, 3);
    desktop::pumpPending();

    WinRegisterDialogTemplate(
        {DLG_SHOWCASE, "Showcase", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0, 200, 130,
         {{WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 4, 4, 40, 14},
          {WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 50, 4, 40, 14},
          {WC_STATIC, "File Mask", 999, SS_GROUPBOX | WS_VISIBLE, 4, 100, 100, 26},
          {WC_ENTRYFIELD, "", 10, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 10, 106, 88, 9},
          {WC_BUTTON, "Show ~all", 12, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 112, 86, 10},
          {WC_BUTTON, "Show all ~mismatches", 13, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 102, 86, 10},
          {WC_BUTTON, "Compare by si~ze", 14, BS_AUTOCHECKBOX | WS_VISIBLE, 110, 88, 86, 10},
          {WC_LISTBOX, "", 20, WS_VISIBLE | WS_TABSTOP, 4, 40, 100, 56},
          {WC_STATIC, "Progress", 21, SS_TEXT | DT_CENTER | WS_VISIBLE, 110, 60, 86, 8},
          {WC_SLIDER, "", 30, SLS_HORIZONTAL | SLS_READONLY | SLS_RIBBONSTRIP | WS_VISIBLE, 110, 44, 86, 10, nullptr, 0,
           false, 100}}});
    int colours = 0;
    desktop::onDialog(DLG_SHOWCASE, [&](HWND dialog) {
        desktop::pumpPending();
        colours = desktop::grabScreen(screenshotPath("tandrel-dialog-and-container.png"));
        WinDismissDlg(dialog, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, showcaseProc, 0, DLG_SHOWCASE, nullptr), DID_OK);
    EXPECT_GT(colours, 8) << "the screen shows nothing";
}

TEST_F(RealWindows, ASummaryKeepsItsLinesAndTheColumnsFillTheView)
{
    HWND client = 0;
    HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU);
    WinSetWindowPos(frame, HWND_TOP, 40, 40, 900, 460, SWP_SIZE | SWP_MOVE);
    std::string path = "C:\\home\\me";
    while (path.size() < 250) path += "\\some\\very\\long\\path";
    std::string text = path + "\n12 files\n34567 bytes";
    HWND summary = WinCreateWindow(client, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_CENTER | DT_WORDBREAK,
                                   0, 380, 300, 60, client, HWND_TOP, 30, nullptr, nullptr);
    HWND view = createDetailView(client, 257, 900, 370);
    for (const char* name : {"Makefile", "README.TXT", "main.cpp"}) insertTestRow(view, name, 1017);
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();

    std::vector<std::string> lines;
    std::istringstream shown(present::shownText(*win::findWindow(summary)));
    for (std::string line; std::getline(shown, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\xE2\x80\xA6"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "12 files");
    EXPECT_EQ(lines[2], "34567 bytes");

    for (LONG width : {900, 640}) {
        WinSetWindowPos(view, HWND_TOP, 0, 0, width, 370, SWP_SIZE);
        auto fills = [&] {
            present::ShownColumns columns = present::shownColumns(*win::findWindow(view));
            return std::accumulate(columns.widths.begin(), columns.widths.end(), 0) == columns.viewportWidth;
        };
        EXPECT_TRUE(desktop::pumpUntil(fills)) << width;
        present::ShownColumns columns = present::shownColumns(*win::findWindow(view));
        EXPECT_GT(columns.widths[0], columns.needed[0]) << "the name column takes the spare width";
        for (size_t i = 1; i < columns.widths.size(); ++i) EXPECT_EQ(columns.widths[i], columns.needed[i]) << i;
    }
    desktop::pumpPending();
    desktop::grabScreen(screenshotPath("tandrel-summary-and-columns.png"));
}

// The program as a user starts it, beside this test in the build, on this
// test's display and with its profile (seeded, so that no first-run dialog
// comes up). Windows are found and keys typed with xdotool.
class Program {
public:
    explicit Program(const std::vector<std::string>& arguments)
    {
        seedProfile();
        std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tandrel";
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
        pidfd_ = pid_ ? static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)) : -1;
    }
    ~Program()
    {
        if (pid_ && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) close(pidfd_);
    }

    bool started() const { return pidfd_ >= 0; }

    // The first shown window of the program whose whole title matches, once
    // there is one (xdotool waits for it, within the bound).
    std::string window(const std::string& title) const
    {
        return firstLine(xdotool("timeout 20 xdotool search --sync --all --onlyvisible --pid " + std::to_string(pid_) +
                                 " --name '^" + title + "$'"));
    }
    // Whether `count` windows of that title are shown, polled within the bound.
    bool windows(const std::string& title, size_t count) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream ids(xdotool("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                                           " --name '^" + title + "$'"));
            size_t found = 0;
            for (std::string id; std::getline(ids, id);) found += !id.empty();
            if (found >= count) return true;
        }
        return false;
    }
    static void type(const std::string& window, const std::string& keys)
    {
        xdotool("xdotool windowfocus --sync " + window + " key " + keys);
    }
    static void destroy(const std::string& window) { xdotool("xdotool windowclose " + window); }
    void signal(int number) const { kill(pid_, number); }

    // The wait status once the program has ended, or -1 when it runs on past the bound.
    int ended(int boundMilliseconds = 30000)
    {
        pollfd exited{pidfd_, POLLIN, 0};
        if (poll(&exited, 1, boundMilliseconds) != 1) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return status;
    }

private:
    static void seedProfile()
    {
        PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
        PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "KERLWISE.EXE");
        FATTRS font{};
        font.usRecordLength = sizeof font;
        std::strcpy(font.szFacename, "DejaVu Sans");
        PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
        USHORT size = 10;
        PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
    }
    static std::string xdotool(const std::string& command)
    {
        std::string output;
        if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
            pclose(pipe);
        }
        return output;
    }
    static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    pid_t pid_ = 0;
    int pidfd_ = -1;
    bool reaped_ = false;
};

// How the end comes from outside: a signal, or the main window's X window
// destroyed by another client.
struct Ending {
    const char* name;
    int signal;  // 0: the window is destroyed
};
constexpr Ending ENDINGS[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"windowclose", 0}};

void end(Program& program, const Ending& ending, const std::string& mainWindow)
{
    if (ending.signal)
        program.signal(ending.signal);
    else
        Program::destroy(mainWindow);
}

// Ends as after a close: status 0, not killed by the signal.
void expectClosedCleanly(Program& program)
{
    int status = program.ended();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(ProgramEnding, IdleWithADialogOrWithAMessageBoxOpen)
{
    TempDir started;
    // A directory whose files' paths would pass 260 characters: the program
    // warns in a message box of its window thread before its loop runs.
    std::string tooLong = started.path() + "/" + std::string(257 - started.path().size() - 1, 'a');
    std::filesystem::create_directory(tooLong);
    struct State {
        const char* what;
        std::vector<std::string> arguments;
        const char* shownTitle;  // the window that shows the state
        size_t shownCount;       // how many windows of that title
    };
    const State states[] = {
        {"idle", {started.path()}, "Tandrel", 1},
        {"the Select Directories dialog open", {}, "Select Directories", 1},
        {"a message box open", {started.path(), tooLong}, "Tandrel", 2},
    };
    for (const State& state : states) {
        for (const Ending& ending : ENDINGS) {
            SCOPED_TRACE(std::string(state.what) + ", " + ending.name);
            Program program(state.arguments);
            ASSERT_TRUE(program.started());
            std::string mainWindow = program.window("Tandrel");
            ASSERT_FALSE(mainWindow.empty()) << "no main window";
            ASSERT_TRUE(program.windows(state.shownTitle, state.shownCount));
            end(program, ending, mainWindow);
            expectClosedCleanly(program);
        }
    }
}

// A file of 256 MiB copied under the progress dialog, the program ended
// while its temporary file is being written: the copy is abandoned or
// finished, the target is whole (old or new), and no temporary file stays.
TEST(ProgramEnding, DuringACopyOfALargeFile)
{
    constexpr std::uintmax_t SIZE = std::uintmax_t{256} << 20;
    for (const Ending& ending : ENDINGS) {
        SCOPED_TRACE(ending.name);
        TempDir source, target;
        // Written out, not sparse: a copy skips holes, and this one must take a while.
        {
            std::ofstream big(source.host("big"), std::ios::binary);
            const std::string block(1 << 20, 'b');
            for (std::uintmax_t written = 0; written < SIZE; written += block.size()) big << block;
        }
        target.writeFile("big", "the old target");
        setLocalMtime(target.host("big"), 2001, 1, 1, 12, 0, 0);
        auto temporaryFiles = [&] {
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(target.path()))
                if (entry.path().filename().string().rfind(".tandrel-copy-", 0) == 0)
                    found.push_back(entry.path().filename());
            return found;
        };

        Program program({source.path(), target.path()});
        ASSERT_TRUE(program.started());
        std::string mainWindow = program.window("Tandrel - 0 selected");
        ASSERT_FALSE(mainWindow.empty()) << "the comparison never ended";
        // Select "All SOURCE newer than TARGET", then Copy and OK.
        Program::type(mainWindow, "ctrl+s");
        std::string select = program.window("Select");
        ASSERT_FALSE(select.empty());
        Program::type(select, "Return");
        ASSERT_FALSE(program.window("Tandrel - 1 selected").empty());
        Program::type(mainWindow, "alt+c");
        std::string copy = program.window("Copy");
        ASSERT_FALSE(copy.empty());
        Program::type(copy, "Return");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (temporaryFiles().empty() && std::chrono::steady_clock::now() < deadline) {
        }
        ASSERT_FALSE(temporaryFiles().empty()) << "the copy was never seen under way";

        end(program, ending, mainWindow);
        expectClosedCleanly(program);
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        if (std::filesystem::file_size(target.host("big")) != SIZE) {
            EXPECT_EQ(readFile(target.host("big")), "the old target");
        }
        EXPECT_EQ(std::filesystem::file_size(source.host("big")), SIZE);
    }
}

}  // namespace
