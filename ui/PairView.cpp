/*
 * Builds and arranges the main client's children: the button and text windows from a table, and a
 * detail-view container whose columns read their cells straight out of each PairRecord by field
 * offset. createPairView runs from the client's WM_CREATE and stores the container in
 * appState.hwndContainer; layoutMainWindow runs on each WM_SIZE and sizes that container and the
 * band of buttons above it. The font and row-colour helpers change the existing container in
 * place. describeCell and showCursoredRow turn the same records back into tip text and the row
 * status line.
 */
#include "PairView.h"

#include "engine/DirectoryListing.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One child of the client, created by createPairView in table order with its id, class and text.
struct ChildWindow {
    PCSZ windowClass;
    ULONG id;
    PCSZ text;
    ULONG style = 0;  // a text's own, else the summaries'; added to a button's
};

// The buttons the layout shows are reached with Tab and Shift+Tab.
constexpr ULONG SHOWN_BUTTON = WS_TABSTOP;

// The style for a static whose entry gives none: the status text and both summaries, centred and
// wrapped over the three lines the layout gives them.
constexpr ULONG SUMMARY_STYLE = WS_VISIBLE | SS_TEXT | DT_CENTER | DT_WORDBREAK;

// Buttons without SHOWN_BUTTON (Select, Compare and the two Moves) are created but never placed by
// layoutMainWindow, so they keep the zero size they were created with.
const ChildWindow CHILDREN[] = {
    {WC_BUTTON, CMD_DIRECTORIES, "Change Directory", SHOWN_BUTTON},
    {WC_BUTTON, CMD_FUNCTIONS, "Functions", SHOWN_BUTTON},
    {WC_BUTTON, CMD_SELECT, "Select"},
    {WC_BUTTON, CMD_COMPARE, "Compare"},
    {WC_STATIC, ID_STATUS_TEXT, " "},
    {WC_BUTTON, CMD_COPY_TO_TARGET, "Copy --->", SHOWN_BUTTON},
    {WC_BUTTON, CMD_SOURCE_MOVE, "Move --->"},
    {WC_BUTTON, CMD_SOURCE_FUNCTIONS, "Functions", SHOWN_BUTTON},
    {WC_STATIC, ID_SOURCE_SUMMARY, " "},
    {WC_BUTTON, CMD_COPY_TO_SOURCE, "<--- Copy", SHOWN_BUTTON},
    {WC_BUTTON, CMD_TARGET_MOVE, "<--- Move"},
    {WC_BUTTON, CMD_TARGET_FUNCTIONS, "Functions", SHOWN_BUTTON},
    {WC_STATIC, ID_TARGET_SUMMARY, " "},
    {WC_STATIC, ID_ROW_STATUS, " ", WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER},
    {WC_STATIC, ID_CONTENT_PROGRESS, " ", WS_VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER},
};

// A detail column: its heading, its container attributes, and the PairRecord offset of the field
// its cells show.
struct Column {
    PCSZ title;
    ULONG flags;
    size_t offset;
};

constexpr ULONG NAME_COLUMN = CFA_STRING | CFA_LEFT | CFA_TOP | CFA_HORZSEPARATOR | CFA_FIREADONLY;
// Sizes are whole 64-bit numbers, so a file past 4 GiB shows its real size.
constexpr ULONG SIZE_COLUMN = CFA_ULONGLONG | CFA_RIGHT | CFA_TOP | CFA_HORZSEPARATOR;
constexpr ULONG DATE_COLUMN = CFA_DATE | CFA_RIGHT | CFA_TOP | CFA_HORZSEPARATOR;
constexpr ULONG TIME_COLUMN = CFA_TIME | CFA_RIGHT | CFA_TOP | CFA_HORZSEPARATOR;

// Source columns come first, then the mark, then the target; askForRowMenu relies on this order
// and takes any offset above the mark's as the target side.
const Column COLUMNS[] = {
    {"File", NAME_COLUMN, offsetof(PairRecord, sourceName)},
    {"Size", SIZE_COLUMN, offsetof(PairRecord, sourceSize)},
    {"Date", DATE_COLUMN, offsetof(PairRecord, sourceDate)},
    {"Time", TIME_COLUMN, offsetof(PairRecord, sourceTime)},
    {">>", NAME_COLUMN, offsetof(PairRecord, mark)},
    {"File", NAME_COLUMN, offsetof(PairRecord, targetName)},
    {"Size", SIZE_COLUMN, offsetof(PairRecord, targetSize)},
    {"Date", DATE_COLUMN, offsetof(PairRecord, targetDate)},
    {"Time", TIME_COLUMN, offsetof(PairRecord, targetTime)},
};

void place(HWND client, ULONG id, LONG x, LONG y, LONG cx, LONG cy)
{
    WinSetWindowPos(WinWindowFromID(client, id), HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
}

}  // namespace

// The font is named as "points.face", so 10 points in Helv gives "10.Helv". The face is cut to
// FACESIZE-1 characters, which leaves the 16 spare bytes for the number, the dot and the NUL; the
// length passed counts the NUL.
BOOL applyListFont(HWND window, FIXED pointSize, const FATTRS& font)
{
    char text[FACESIZE + 16];
    std::snprintf(text, sizeof text, "%d.%.*s", static_cast<int>(pointSize >> 16), FACESIZE - 1, font.szFacename);
    return WinSetPresParam(window, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(text) + 1), text);
}

void createPairView(HWND client)
{
    for (const ChildWindow& child : CHILDREN) {
        // A button is a visible push button plus its own style bits; a static takes its own style,
        // or SUMMARY_STYLE when it has none.
        ULONG style = child.windowClass != WC_STATIC ? (BS_PUSHBUTTON | WS_VISIBLE | child.style)
                      : child.style                ? child.style
                                                   : SUMMARY_STYLE;
        WinCreateWindow(client, child.windowClass, child.text, style, 0, 0, 0, 0, client, HWND_TOP, child.id, nullptr,
                        nullptr);
    }
    // Created with zero size; layoutMainWindow gives it its place.
    appState.hwndContainer = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE, 0,
                                             0, 0, 0, client, HWND_TOP, ID_PAIR_VIEW, nullptr, nullptr);
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES | (appState.rowColours != 0 ? CA_KINDCOLOURS : 0);
    WinSendMsg(appState.hwndContainer, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    // Whole points go into the high 16 bits of the FIXED value.
    applyListFont(appState.hwndContainer, static_cast<FIXED>(static_cast<SHORT>(appState.listFontSize)) << 16,
                  appState.listFont);
    for (const Column& column : COLUMNS)
        cnrAddColumn(appState.hwndContainer, column.title, CFA_CENTER, column.flags, static_cast<ULONG>(column.offset));
    cnrAttachCounter(appState.hwndContainer, 0, 0);
}

// Only the CA_KINDCOLOURS bit changes; the other window attributes are read back first so they
// stay as they are.
void showRowColours(HWND container, bool on)
{
    CNRINFO info{};
    info.cb = sizeof info;
    WinSendMsg(container, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    const ULONG wanted = on ? (info.flWindowAttr | CA_KINDCOLOURS) : (info.flWindowAttr & ~CA_KINDCOLOURS);
    if (wanted == info.flWindowAttr) return;  // the view keeps its columns as they are
    info.flWindowAttr = wanted;
    WinSendMsg(container, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
}

// PM origin is the bottom-left corner, so the band is built down from the top. With width 900,
// height 600, buttonHeight 30 and lineHeight 16: the columns start at x 0, 300 and 600; the
// buttons sit at y 570 and 540; the summaries sit at y 492, 48 high; and the row-status line sits
// at y 476.
void layoutMainWindow(HWND client, LONG width, LONG height)
{
    const LONG b = appState.buttonHeight, l = appState.lineHeight;
    // A client lower than the band leaves the pair view no height, never a negative one.
    WinSetWindowPos(appState.hwndContainer, HWND_TOP, 0, 0, width, std::max<LONG>(height - appState.headerHeight, 0),
                    SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // The third width is kept in appState, so any leftover pixels fall on the right.
    appState.columnWidth = width / 3;
    const LONG c = appState.columnWidth;
    const LONG h = height;
    place(client, CMD_DIRECTORIES, c, h - b, c, b);
    place(client, CMD_FUNCTIONS, c, h - 2 * b, c, b);
    place(client, ID_STATUS_TEXT, c, h - 2 * b - 3 * l, c, 3 * l);
    place(client, CMD_COPY_TO_TARGET, 0, h - b, c, b);
    place(client, CMD_SOURCE_FUNCTIONS, 0, h - 2 * b, c, b);
    place(client, ID_SOURCE_SUMMARY, 0, h - 2 * b - 3 * l, c, 3 * l);
    place(client, CMD_COPY_TO_SOURCE, 2 * c, h - b, c, b);
    place(client, CMD_TARGET_FUNCTIONS, 2 * c, h - 2 * b, c, b);
    place(client, ID_TARGET_SUMMARY, 2 * c, h - 2 * b - 3 * l, c, 3 * l);
    // One line across, over the pair view: the cursored row on the left, a
    // content compare's progress on the right, half the width each.
    const LONG half = width / 2;
    // Each text is inset 4 pixels from the outer edge of its half.
    place(client, ID_ROW_STATUS, 4, h - 2 * b - 4 * l, half - 4, l);
    place(client, ID_CONTENT_PROGRESS, half, h - 2 * b - 4 * l, width - half - 4, l);
}

namespace {

// The link's target is named only when it is known and fits with 32 bytes left over for the words
// around it; otherwise the tip says just "Symbolic link".
void describeLink(CNRTIPINFO& tip, PCSZ directory, PCSZ name)
{
    const std::string text = listedLinkText(directory, name);
    if (!text.empty() && text.size() < sizeof tip.szTip - 32)
        std::snprintf(tip.szTip, sizeof tip.szTip, "Symbolic link to %s", text.c_str());
    else
        std::snprintf(tip.szTip, sizeof tip.szTip, "Symbolic link");
}

}  // namespace

// Only a linked file's name cell and the mark cell get a tip text; any other cell leaves szTip as
// the container passed it in.
void describeCell(CNRTIPINFO& tip)
{
    const auto* row = reinterpret_cast<const PairRecord*>(tip.pRecord);
    const ULONG field = tip.pFieldInfo ? tip.pFieldInfo->offStruct : 0;
    if (field == offsetof(PairRecord, sourceName) && row->sourceName && row->sourceLink)
        describeLink(tip, appState.sourceDir, row->sourceName);
    else if (field == offsetof(PairRecord, targetName) && row->targetName && row->targetLink)
        describeLink(tip, appState.targetDir, row->targetName);
    else if (field == offsetof(PairRecord, mark))
        std::snprintf(tip.szTip, sizeof tip.szTip, "%s", describeRow(*row).c_str());
}

// Shows the first cursored row's description, or a blank when no row has the cursor.
void showCursoredRow(HWND client)
{
    const auto* row = static_cast<const PairRecord*>(PVOIDFROMMR(WinSendMsg(
        appState.hwndContainer, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED))));
    WinSetDlgItemText(client, ID_ROW_STATUS, row ? describeRow(*row).c_str() : " ");
}
