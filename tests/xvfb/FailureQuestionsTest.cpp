// A Copy whose files cannot replace their targets, run by the program's own
// main window on a real X server with openbox, answered with real input
// (xdotool's keys and clicks, through the server): every failure question
// stands over the progress dialog and takes the keyboard at once, Cancel
// ends the run while a question is open, one answer can stand for the
// remaining files, and the run ends with one box naming the skipped files.
// After each run the program takes keys again. The question over the dialog
// and the closing box are photographed for a look.
#include "WindowManager.h"
#include "engine/CompareRun.h"
#include "engine/PairList.h"
#include "operations/OperationWorker.h"
#include "platform/win/WindowRecord.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int BOUND = 20000;  // milliseconds for anything to come on screen

QWidget* widgetOf(HWND hwnd)
{
    win::WindowRecord* record = win::findWindow(hwnd);
    return record ? static_cast<QWidget*>(record->widget) : nullptr;
}

std::string xWindow(const QWidget* window) { return std::to_string(window->winId()); }

// The message box on screen, if one is.
QMessageBox* shownBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

// Real input, as the X server gets it from a keyboard and a mouse: a key
// goes to whichever window holds the keyboard.
void pressKey(const std::string& key) { output("xdotool key " + key); }

void clickOn(const QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // Without --sync, which waits for a move that never comes when the
    // pointer stands there already; the server takes the move before the click.
    output("xdotool mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) + " click 1");
}

// The client windows openbox manages, bottom to top.
std::vector<unsigned long> stacking() { return numbers("-root", "_NET_CLIENT_LIST_STACKING"); }

bool stackedAbove(const QWidget* upper, const QWidget* lower)
{
    const std::vector<unsigned long> order = stacking();
    auto at = [&](const QWidget* w) { return std::find(order.begin(), order.end(), w->winId()) - order.begin(); };
    return at(upper) < static_cast<long>(order.size()) && at(upper) > at(lower);
}

// The box once it is on screen, managed, and holds the keyboard; null when
// that does not come within the bound. `asked` boxes have been asked for by
// then, this one among them.
QMessageBox* boxTakingKeys(size_t asked)
{
    QMessageBox* box = nullptr;
    desktop::pumpUntil(
        [&] {
            box = shownBox();
            return box && desktop::messageBoxes().size() == asked && QApplication::activeWindow() == box &&
                   managed(xWindow(box));
        },
        BOUND);
    return box && QApplication::activeWindow() == box ? box : nullptr;
}

// Where a box stands: over the progress dialog, as openbox keeps it.
void expectOver(const QMessageBox* box, const QWidget* dialog)
{
    std::vector<unsigned long> transientFor = numbers("-id " + xWindow(box), "WM_TRANSIENT_FOR");
    EXPECT_EQ(transientFor, std::vector<unsigned long>{dialog->winId()}) << "not a transient of the progress dialog";
    EXPECT_TRUE(stackedAbove(box, dialog)) << "under the progress dialog";
}

std::string boxText(const QMessageBox* box)
{
    return box->text().remove(QChar(0x200B)).toStdString();  // without the marks where paths may break
}

std::vector<std::string> selectedNames()
{
    std::vector<std::string> names;
    for (PRECORDCORE r = cnrNextSelected(appState.hwndContainer, nullptr); r;
         r = cnrNextSelected(appState.hwndContainer, r))
        names.push_back(reinterpret_cast<const PairRecord*>(r)->sourceName);
    return names;
}

std::string names(const std::vector<std::string>& list)
{
    std::string joined;
    for (const std::string& name : list) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

class FailureQuestions : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        openbox = startOpenbox();
        if (openbox && !awaitOpenbox(openbox)) {
            endOpenbox(openbox);
            openbox = 0;
        }
    }
    static void TearDownTestSuite()
    {
        endOpenbox(openbox);
        openbox = 0;
    }

    void SetUp() override
    {
        ASSERT_NE(openbox, 0) << "openbox could not be started";
        MainWindowTest::SetUp();
        // Boxes go on screen and wait for the test's own keys and clicks.
        desktop::answerOnScreen(0);
        frame = widgetOf(appState.hwndFrame);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(desktop::pumpUntil([&] { return managed(xWindow(frame)); }, BOUND))
            << "the main window was never managed";
    }

    void TearDown() override
    {
        EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); })) << "a worker was left running";
        MainWindowTest::TearDown();
    }

    // Sources newer than their targets; the targets named in `kept` are
    // read-only, so that a copy cannot replace them. Every row is selected.
    void layOut(const std::vector<std::string>& all, const std::set<std::string>& kept)
    {
        for (const std::string& name : all) {
            source.writeFile(name, "new " + name);
            target.writeFile(name, "old " + name, kept.count(name) ? 0444 : 0644);
            setLocalMtime(target.host(name), 2001, 1, 1, 12, 0, 0);
        }
        compare(source.platform(), target.platform());
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
        ASSERT_EQ(selectedNames().size(), all.size());
    }

    // Copy, as the user gives it; `respond` works the progress dialog once
    // it is on screen and has been started with a click on OK. A check
    // that failed half-way leaves no box, run or dialog behind.
    void copyWith(const std::function<void(HWND dialog, QWidget* shown)>& respond)
    {
        bool responded = false;
        desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
            responded = true;
            QWidget* shown = widgetOf(dialog);
            ASSERT_TRUE(desktop::pumpUntil(
                [&] { return managed(xWindow(shown)) && QApplication::activeWindow() == shown; }, BOUND))
                << "the progress dialog never took the keyboard";
            clickOn(widgetOf(WinWindowFromID(dialog, DID_OK)));
            respond(dialog, shown);
            // The run ends by itself once its last box is answered.
            if (!desktop::pumpUntil([dialog] { return !WinIsWindowVisible(dialog); }, BOUND)) endByHand(dialog);
        });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
        EXPECT_TRUE(responded);
    }

    static void endByHand(HWND dialog)
    {
        ADD_FAILURE() << "the progress dialog was still open";
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [] {
            if (QMessageBox* box = shownBox())
                if (QAbstractButton* button = box->button(QMessageBox::No) ? box->button(QMessageBox::No)
                                                                          : box->button(QMessageBox::Ok))
                    button->click();
        });
        answerer.start(50);
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        desktop::pumpUntil([dialog] { return !WinIsWindowVisible(dialog); }, BOUND);
    }

    // Answers the box that names the skipped files with Enter, once it
    // stands over the dialog with the keyboard; its text.
    std::string answerSkippedList(size_t asked, const QWidget* dialog, const std::string& screenshot)
    {
        QMessageBox* box = boxTakingKeys(asked);
        if (!box) {
            ADD_FAILURE() << "no box named the skipped files, or it never took the keyboard";
            return {};
        }
        expectOver(box, dialog);
        const std::string text = boxText(box);
        if (!screenshot.empty()) {
            EXPECT_GT(desktop::grabScreen(screenshotPath(screenshot)), 8);
        }
        pressKey("Return");
        EXPECT_TRUE(desktop::pumpUntil([&] { return desktop::messageBoxes().size() == asked && !shownBox(); }, BOUND));
        return text;
    }

    // The main window has the keyboard back by itself, and takes its keys:
    // Ctrl+S opens the Select dialog, Esc closes it.
    void expectResponsive()
    {
        EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }, BOUND));
        ASSERT_TRUE(desktop::pumpUntil([&] { return QApplication::activeWindow() == frame; }, BOUND))
            << "the main window never took the keyboard back";
        bool closed = false;
        desktop::onDialog(DLG_SELECT, [&](HWND select) {
            QWidget* shown = widgetOf(select);
            if (!desktop::pumpUntil([&] { return QApplication::activeWindow() == shown; }, BOUND)) return;
            pressKey("Escape");
            closed = desktop::pumpUntil([select] { return !WinIsWindowVisible(select); }, BOUND);
        });
        pressKey("ctrl+s");
        EXPECT_TRUE(desktop::pumpUntil([&] { return closed; }, BOUND)) << "the main window took no keys";
    }

    static pid_t openbox;
    QWidget* frame = nullptr;
    TempDir source, target;
};

pid_t FailureQuestions::openbox = 0;

const std::string QUESTION_END = ". Continue with remaining files ?\nPermission denied";

// Ten files fail in a row: the first five are answered Yes with Enter, the
// next five with a click on Yes. Each question stands over the progress
// dialog with the keyboard, so Enter never reaches the dialog's Pause.
TEST_F(FailureQuestions, FiveFailuresInARowByKeysThenByClicks)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 10; ++i) files.push_back("file" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    layOut(files, {files.begin(), files.end()});
    std::string skipped;
    copyWith([&](HWND, QWidget* dialog) {
        for (size_t i = 1; i <= files.size(); ++i) {
            SCOPED_TRACE("question " + std::to_string(i));
            QMessageBox* box = boxTakingKeys(i);
            ASSERT_NE(box, nullptr) << "the question never took the keyboard";
            expectOver(box, dialog);
            const std::string name = files[i - 1];
            EXPECT_EQ(boxText(box),
                      "Couldn't copy " + source.platform(name) + " to " + target.platform(name) + QUESTION_END);
            if (i == 2) {
                EXPECT_GT(desktop::grabScreen(screenshotPath("tandrel-failure-question-over-progress.png")), 8);
            }
            if (i <= 5) {
                pressKey("Return");
            } else {
                clickOn(box->button(QMessageBox::Yes));
            }
            ASSERT_TRUE(desktop::pumpUntil([&] { return shownBox() != box; }, BOUND)) << "the answer never reached it";
        }
        skipped = answerSkippedList(files.size() + 1, dialog, "");
    });
    std::string expected = "10 files couldn't be copied and were skipped:";
    for (const std::string& name : files) expected += "\n" + name + ": Permission denied";
    EXPECT_EQ(skipped, expected);
    for (const std::string& name : files) EXPECT_EQ(readFile(target.host(name)), "old " + name);
    // Nothing was copied, so the view stands as it was, every failed row selected.
    EXPECT_EQ(names(selectedNames()), names(files));
    expectResponsive();
}

// The second of three files fails while the first was skipped; Cancel,
// clicked while its question is open, answers it and ends the run: the
// third file is never touched. The box naming the skipped file comes over
// the dialog as the run ends. The rows of the three stay selected.
TEST_F(FailureQuestions, CancelWhileAQuestionIsOpen)
{
    layOut({"a", "b", "c"}, {"a", "b"});
    std::string skipped;
    copyWith([&](HWND dialog, QWidget* shown) {
        QMessageBox* first = boxTakingKeys(1);
        ASSERT_NE(first, nullptr);
        pressKey("Return");
        QMessageBox* second = boxTakingKeys(2);
        ASSERT_NE(second, nullptr) << "the second question never took the keyboard";
        expectOver(second, shown);
        // The dialog waits for the run to end inside its Cancel; the box that
        // names the skipped file comes meanwhile, and is answered as the user
        // would, once it holds the keyboard.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QMessageBox* box = shownBox();
            if (!skipped.empty() || !box || desktop::messageBoxes().size() != 3 ||
                QApplication::activeWindow() != box || !managed(xWindow(box)))
                return;
            expectOver(box, shown);
            skipped = boxText(box);
            pressKey("Return");
        });
        user.start(20);
        clickOn(widgetOf(WinWindowFromID(dialog, DID_CANCEL)));
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !WinIsWindowVisible(dialog); }, BOUND))
            << "the run never ended";
    });
    EXPECT_EQ(skipped, "1 file couldn't be copied and was skipped:\na: Permission denied");
    EXPECT_EQ(desktop::messageBoxes().size(), 3u) << "a question came after the Cancel";
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(readFile(target.host(name)), std::string("old ") + name);
    EXPECT_EQ(names(selectedNames()), "a b c");
    expectResponsive();
}

// Twelve of fifteen files fail. At the first question the check box "Do
// the same for the remaining files" is clicked, then Yes: no question
// comes for the other eleven. One box names the first ten with the reason
// and says how many more there were. The three copies are made; once the
// view is listed again, exactly the twelve rows that failed are selected.
TEST_F(FailureQuestions, OneAnswerForTheRemainingFilesAndTheSkippedList)
{
    std::vector<std::string> files, failing;
    for (int i = 1; i <= 15; ++i) {
        files.push_back("file" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        if (i % 5 != 3) failing.push_back(files.back());
    }
    layOut(files, {failing.begin(), failing.end()});
    std::string skipped;
    copyWith([&](HWND, QWidget* dialog) {
        QMessageBox* box = boxTakingKeys(1);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->checkBox(), nullptr) << "the question has no check box";
        EXPECT_EQ(box->checkBox()->text().toStdString(), "&Do the same for the remaining files");
        EXPECT_FALSE(box->checkBox()->isChecked());
        clickOn(box->checkBox());
        ASSERT_TRUE(desktop::pumpUntil([&] { return box->checkBox()->isChecked(); }, BOUND));
        clickOn(box->button(QMessageBox::Yes));
        skipped = answerSkippedList(2, dialog, "tandrel-skipped-files.png");
    });
    std::string expected = "12 files couldn't be copied and were skipped:";
    for (size_t i = 0; i < 10; ++i) expected += "\n" + failing[i] + ": Permission denied";
    EXPECT_EQ(skipped, expected + "\nand 2 more");
    for (const std::string& name : files) {
        const bool copied = std::find(failing.begin(), failing.end(), name) == failing.end();
        EXPECT_EQ(readFile(target.host(name)), (copied ? "new " : "old ") + name);
    }
    EXPECT_TRUE(desktop::pumpUntil([&] { return !compareRunActive() && names(selectedNames()) == names(failing); },
                                   BOUND))
        << names(selectedNames());
    expectResponsive();
}

}  // namespace
