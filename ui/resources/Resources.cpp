/*
 * Builds in code the program's dialog templates, its two pop-up panels of buttons, the main
 * window's accelerator table and its icon, and registers each under its id. Each dialog's register
 * function fills one template and passes it to WinRegisterDialogTemplate. A template holds a
 * title, style, frame flags, position and size in dialog units, then its controls in template
 * order, each with class, text, id, style, position and size. registerResources runs them all.
 * initialiseState calls it after creating the message queue and before the main window exists.
 * NO_ID serves as the id of several labels and group boxes.
 */
#include "Resources.h"

#include "platform/Platform.h"
#include "state/TandrelRes.h"

namespace {

constexpr ULONG NO_ID = 0xffff;

void registerAboutDialog()
{
    // Built outside the item list because it alone sets a font and a foreground colour, with
    // foregroundSet raised beside the colour.
    DialogItem product{WC_STATIC, "Tandrel", 1409, SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, 42, 132, 219, 18};
    product.fontNameSize = "24.Helv";
    product.foregroundColor = 0x9D9D9D;
    product.foregroundSet = true;
    // The name and version lines share x 42 and width 219, so both are centred over the span 42 to
    // 261, right of the icon at 12 to 34. OK, at 127 and 40 wide, sits near the middle of the
    // 297-unit dialog.
    WinRegisterDialogTemplate({DLG_ABOUT,
                               "Product Information",
                               WS_VISIBLE | FS_DLGBORDER,
                               FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                               9,
                               -27,
                               297,
                               159,
                               {{WC_STATIC, "#256", 0xffff, SS_ICON | WS_VISIBLE, 12, 132, 22, 16},
                                product,
                                {WC_STATIC, "Version " TANDREL_VERSION, NO_ID, SS_TEXT | DT_CENTER | WS_VISIBLE,
                                 42, 116, 219, 10},
                                {WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE,
                                 127, 12, 40, 15}}});
}

// Flags shared by the dialogs below. Radio buttons carry no tab stop of their own: the first of a
// group adds WS_GROUP and WS_TABSTOP, so the group is one tab stop and the arrow keys move within
// it. OK_BUTTON alone is a default push button, the one Enter presses.
constexpr ULONG DIALOG_STYLE = WS_VISIBLE | FS_DLGBORDER;
constexpr ULONG DIALOG_FRAME = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
constexpr ULONG ENTRY_FIELD = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG GROUP_BOX = SS_GROUPBOX | WS_VISIBLE;
constexpr ULONG LIST_BOX = WS_TABSTOP | WS_VISIBLE;
constexpr ULONG PATH_LINE = SS_TEXT | DT_LEFT | WS_VISIBLE;
constexpr ULONG RADIO = BS_AUTORADIOBUTTON | WS_VISIBLE;
constexpr ULONG OK_BUTTON = BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG PUSH_BUTTON = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// Dialog y grows upward. The left column has File Mask from 183 to 211, then size at 151+20,
// hidden at 161 and subdirectories at 151, ten units apart. The version-control box, set in to x
// 16, sits at 141 and ends at 151, just above the Compare Directories group, which ends at
// 21+117=138. The screening group spans 151 to 211, the column's height. Its radio ids are the
// SCREEN_ values that appState.screenMode holds.
void registerDirectoriesDialog()
{
    // Unlike RADIO, each check box takes its own tab stop, since each is a separate choice.
    constexpr ULONG CHECK_BOX = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    // Taller than its first form by three lines: under the mask, the choices
    // of what a comparison lists stand above "Compare by size", and the
    // screening box grows beside them to the same height. The check box of
    // the version-control directories, too wide for the column, has the
    // dialog's width to itself below them, set in under "Include
    // subdirectories", which comes last in the column for it.
    WinRegisterDialogTemplate({DLG_DIRECTORIES,
                               "Select Directories",
                               DIALOG_STYLE,
                               DIALOG_FRAME,
                               0,
                               0,
                               288,
                               216,
                               {{WC_STATIC, "File Mask", 999, GROUP_BOX, 6, 183, 108, 28},
                                {WC_ENTRYFIELD, "", ID_FILE_MASK, ENTRY_FIELD, 14, 191, 92, 8},
                                {WC_STATIC, "File Match Screening", NO_ID, GROUP_BOX, 120, 151, 162, 60},
                                {WC_BUTTON, "Show ~all", SCREEN_ALL, RADIO | WS_GROUP | WS_TABSTOP, 126, 190, 111, 10},
                                {WC_BUTTON, "Show all ~mismatches", SCREEN_MISMATCHES, RADIO, 126, 176, 111, 10},
                                {WC_BUTTON, "Show all ~common mismatches", SCREEN_COMMON_MISMATCHES, RADIO,
                                 126, 162, 144, 10},
                                {WC_BUTTON, "Compare by si~ze", ID_COMPARE_BY_SIZE, CHECK_BOX, 6, 171, 90, 10},
                                {WC_BUTTON, "Show ~hidden files", ID_SHOW_HIDDEN_FILES, CHECK_BOX, 6, 161, 108, 10},
                                {WC_BUTTON, "Include ~subdirectories", ID_INCLUDE_SUBDIRECTORIES, CHECK_BOX,
                                 6, 151, 108, 10},
                                {WC_BUTTON, "Skip ~version-control directories", ID_SKIP_VERSION_CONTROL, CHECK_BOX,
                                 16, 141, 180, 10},
                                {WC_STATIC, "Compare Directories", NO_ID, GROUP_BOX, 6, 21, 276, 117},
                                {WC_LISTBOX, "", ID_SOURCE_DRIVES, LIST_BOX, 12, 27, 27, 93},
                                {WC_LISTBOX, "", ID_SOURCE_DIRECTORIES, LIST_BOX, 45, 27, 93, 90},
                                {WC_STATIC, "?", ID_SOURCE_PATH, PATH_LINE, 12, 120, 129, 8},
                                {WC_LISTBOX, "", ID_TARGET_DRIVES, LIST_BOX, 147, 27, 27, 90},
                                {WC_LISTBOX, "", ID_TARGET_DIRECTORIES, LIST_BOX, 180, 27, 93, 90},
                                {WC_STATIC, "?", ID_TARGET_PATH, PATH_LINE, 147, 120, 129, 8},
                                {WC_BUTTON, "OK", DID_OK, OK_BUTTON, 3, 3, 40, 14},
                                {WC_BUTTON, "Cancel", DID_CANCEL, PUSH_BUTTON, 48, 3, 40, 14}}});
}

void registerConfigureDialog()
{
    // The Trash's check box has a row of its own above the buttons, and its
    // text a line as wide as the dialog: the groups stand 12 units higher and
    // everything is 60 units wider than the dialog was without it. The
    // Exclude group, with a line of example under its field, stands under
    // the programs: they and the dialog's top are 44 units higher. Each
    // program's group is as tall as the Exclude group, for the line under its
    // field that tells the program it will run: 24 units more in all. The
    // colours' check box, under the contents', put all but the buttons 12
    // units higher.
    WinRegisterDialogTemplate({DLG_CONFIGURE,
                               "Configuration",
                               DIALOG_STYLE,
                               DIALOG_FRAME,
                               0,
                               0,
                               216,
                               197,
                               {{WC_STATIC, "Editor", 999, GROUP_BOX, 3, 149, 210, 40},
                                {WC_ENTRYFIELD, "", ID_EDITOR_PROGRAM, ENTRY_FIELD, 8, 169, 200, 8},
                                {WC_STATIC, "", ID_EDITOR_IN_USE, PATH_LINE, 8, 154, 200, 8},
                                {WC_STATIC, "Compare", 999, GROUP_BOX, 3, 105, 210, 40},
                                {WC_ENTRYFIELD, "", ID_COMPARE_PROGRAM, ENTRY_FIELD, 8, 125, 200, 8},
                                {WC_STATIC, "", ID_COMPARE_IN_USE, PATH_LINE, 8, 110, 200, 8},
                                {WC_STATIC, "Exclude (patterns separated by spaces)", 999, GROUP_BOX, 3, 60, 210, 40},
                                {WC_ENTRYFIELD, "", ID_EXCLUDE_PATTERNS, ENTRY_FIELD, 8, 80, 200, 8},
                                {WC_STATIC, "For example: .git *.o build/", NO_ID, PATH_LINE, 8, 65, 200, 8},
                                {WC_BUTTON, "Keep deleted and replaced files in the Trash", ID_KEEP_IN_TRASH,
                                 BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 3, 45, 210, 10},
                                {WC_BUTTON, "Compare contents after listing", ID_CONTENTS_AFTER_LISTING,
                                 BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 3, 33, 210, 10},
                                {WC_BUTTON, "Colour rows by kind", ID_ROW_COLOURS,
                                 BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 3, 21, 210, 10},
                                {WC_BUTTON, "OK", DID_OK, OK_BUTTON, 3, 3, 40, 14},
                                {WC_BUTTON, "Cancel", DID_CANCEL, PUSH_BUTTON, 48, 3, 40, 14},
                                {WC_BUTTON, "Font...", ID_FONT_BUTTON, PUSH_BUTTON, 150, 3, 63, 14}}});
}

void registerSelectDialog()
{
    // Each rule takes its own tab stop. Read top to bottom by y, they run: All SOURCE 90, All
    // TARGET 81, SOURCE not in TARGET 69, TARGET not in SOURCE 60, SOURCE newer 48, TARGET newer
    // 39, equal 27, Deselect all 18. The button ids are the SELECT_ values that
    // appState.selectRule holds. Unlike the other dialogs, no FCF_SYSMENU is given.
    constexpr ULONG RULE = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    // Template order is the tab order; on screen the rules stand in the
    // order of their y positions.
    WinRegisterDialogTemplate({DLG_SELECT,
                               "Select",
                               WS_VISIBLE | WS_SAVEBITS | WS_CLIPSIBLINGS | FS_DLGBORDER,
                               FCF_TITLEBAR | FCF_DLGBORDER,
                               57,
                               39,
                               266,
                               105,
                               {{WC_BUTTON, "OK", DID_OK, OK_BUTTON, 73, 2, 52, 13},
                                {WC_BUTTON, "Cancel", DID_CANCEL, PUSH_BUTTON, 163, 2, 38, 13},
                                {WC_BUTTON, "Deselect all", SELECT_NONE, RULE, 3, 18, 212, 10},
                                {WC_BUTTON, "All TARGET newer than SOURCE", SELECT_TARGET_NEWER, RULE, 3, 39, 260, 10},
                                {WC_BUTTON, "All SOURCE newer than TARGET", SELECT_SOURCE_NEWER, RULE, 3, 48, 260, 10},
                                {WC_BUTTON, "All TARGET not in SOURCE", SELECT_TARGET_ONLY, RULE, 3, 60, 260, 10},
                                {WC_BUTTON, "All SOURCE not in TARGET", SELECT_SOURCE_ONLY, RULE, 3, 69, 260, 10},
                                {WC_BUTTON, "All SOURCE", SELECT_ALL_SOURCE, RULE, 3, 90, 260, 10},
                                {WC_BUTTON, "All TARGET", SELECT_ALL_TARGET, RULE, 3, 81, 260, 10},
                                {WC_BUTTON, "All SOURCE equal to TARGET", SELECT_EQUAL, RULE, 3, 27, 212, 10}}});
}

void registerProgressDialog()
{
    // Four text lines stand 9 units apart, from LINE1 at y 141 down to LINE4 at 114. Below them
    // are the list from 54 up to 115, the slider at 39 and the file line at 24, above OK and
    // Cancel at 6.
    constexpr ULONG LINE = SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE;
    DialogItem slider{WC_SLIDER, "", ID_PROGRESS_SLIDER,
                      SLS_HORIZONTAL | SLS_READONLY | SLS_RIBBONSTRIP | SLS_BOTTOM | WS_GROUP | WS_VISIBLE,
                      9, 39, 159, 9};
    // The read-only slider is divided into 100 increments, and its ribbon strip fills up to where
    // it is set.
    slider.sliderIncrements = 100;
    WinRegisterDialogTemplate({DLG_PROGRESS,
                               "Copy",
                               WS_VISIBLE | WS_SAVEBITS | WS_CLIPSIBLINGS | FS_DLGBORDER,
                               FCF_TITLEBAR | FCF_DLGBORDER,
                               69,
                               -3,
                               174,
                               153,
                               {{WC_BUTTON, "OK", DID_OK, OK_BUTTON, 6, 6, 38, 13},
                                {WC_BUTTON, "Cancel", DID_CANCEL, PUSH_BUTTON, 54, 6, 38, 13},
                                {WC_LISTBOX, "", ID_PROGRESS_LIST, LIST_BOX, 3, 54, 165, 61},
                                {WC_STATIC, ".", ID_PROGRESS_FILE, SS_TEXT | DT_CENTER | WS_GROUP | WS_VISIBLE,
                                 3, 24, 168, 8},
                                slider,
                                {WC_STATIC, "Text", ID_PROGRESS_LINE4, LINE, 3, 114, 168, 8},
                                {WC_STATIC, "Text", ID_PROGRESS_LINE3, LINE, 3, 123, 168, 8},
                                {WC_STATIC, "Text", ID_PROGRESS_LINE2, LINE, 3, 132, 168, 8},
                                {WC_STATIC, "Text", ID_PROGRESS_LINE1, LINE, 3, 141, 168, 8},
                                // Where a Delete's files go: two lines beside the buttons, the
                                // one place the dialog has room for them.
                                {WC_STATIC, "", ID_PROGRESS_NOTE,
                                 SS_TEXT | DT_LEFT | DT_VCENTER | DT_WORDBREAK | WS_VISIBLE, 98, 4, 73, 17}}});
}

// The pop-ups: borderless panels of stacked buttons; their places and sizes
// are set in pixels when they open.
void registerFunctionPopups()
{
    // With no WS_VISIBLE and no frame flags, the panels are created hidden and without a frame.
    // FS_MOUSEALIGN places them relative to the mouse pointer.
    constexpr ULONG POPUP = WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_MOUSEALIGN;
    // Only FIRST has BS_DEFAULT, so each panel's top button is its default.
    constexpr ULONG FIRST = BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE;
    constexpr ULONG NEXT = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // The ~ marks each label's mnemonic letter. These buttons carry CMD_ ids, several of them also
    // reached by the accelerators below.
    WinRegisterDialogTemplate({DLG_MAIN_FUNCTIONS,
                               "Functions",
                               POPUP,
                               0,
                               0,
                               0,
                               0,
                               0,
                               {{WC_BUTTON, "~Select", CMD_SELECT, FIRST, 0, 0, 0, 0},
                                {WC_BUTTON, "~Compare", CMD_COMPARE, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Compare co~ntents", CMD_COMPARE_CONTENTS, NEXT, 0, 0, 0, 0},
                                // Each says "Show" instead while its rows are hidden.
                                {WC_BUTTON, "Hide ~equal rows", CMD_HIDE_EQUAL, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Hide ~differing rows", CMD_HIDE_DIFFERING, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Hide only in so~urce", CMD_HIDE_SOURCE_ONLY, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Hide only in ~target", CMD_HIDE_TARGET_ONLY, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Con~figure", CMD_CONFIGURE, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~Help", CMD_HELP, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~About", CMD_ABOUT, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Cancel", DID_CANCEL, NEXT, 0, 0, 0, 0}}});
    // Unlike the main panel, these buttons carry ID_POPUP_ ids rather than CMD_ commands. Like it,
    // the panel ends with a Cancel giving DID_CANCEL.
    WinRegisterDialogTemplate({DLG_FILE_FUNCTIONS,
                               "Functions",
                               POPUP,
                               0,
                               0,
                               0,
                               0,
                               0,
                               {{WC_BUTTON, "~Open", ID_POPUP_OPEN, FIRST, 0, 0, 0, 0},
                                {WC_BUTTON, "~Edit", ID_POPUP_EDIT, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~Move", ID_POPUP_MOVE, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~Delete", ID_POPUP_DELETE, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~Protect", ID_POPUP_PROTECT, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "~Unprotect", ID_POPUP_UNPROTECT, NEXT, 0, 0, 0, 0},
                                {WC_BUTTON, "Cancel", DID_CANCEL, NEXT, 0, 0, 0, 0}}});
}

// Ctrl+1 to Ctrl+4 take their digit as '1' plus the command's distance from CMD_HIDE_EQUAL. The
// four hide commands must therefore be consecutive ids in this order. For example, if they are,
// CMD_HIDE_TARGET_ONLY gives '1'+3, the '4' key.
void registerAcceleratorTable()
{
    // Registered under ID_MAIN_WINDOW, the id createMainWindow gives its frame along with
    // FCF_ACCELTABLE.
    AcceleratorTable table{ID_MAIN_WINDOW, 437, {}};
    // A character entry matches one character code, so each letter is entered twice, the second
    // time as key - 32 ('d', 100, gives 'D', 68). That holds only for the lower-case letters
    // listed. Ctrl+F and Alt+F split one letter between the target and source panels, and Ctrl+C
    // and Alt+C between copying to source and to target.
    const struct {
        USHORT modifier;
        char key;
        USHORT command;
    } keys[] = {{AF_CONTROL, 'd', CMD_DIRECTORIES},      {AF_CONTROL, 's', CMD_SELECT},
                {AF_CONTROL, 'm', CMD_FUNCTIONS},        {AF_CONTROL, 'f', CMD_TARGET_FUNCTIONS},
                {AF_ALT, 'f', CMD_SOURCE_FUNCTIONS},     {AF_CONTROL, 'c', CMD_COPY_TO_SOURCE},
                {AF_ALT, 'c', CMD_COPY_TO_TARGET},       {AF_CONTROL, 'b', CMD_COMPARE_CONTENTS},
                {AF_CONTROL, 'a', CMD_SELECT_ALL}};
    // The lower-case entries, then the same in upper case.
    for (bool upper : {false, true})
        for (const auto& k : keys)
            table.entries.push_back(
                {static_cast<USHORT>(AF_CHAR | k.modifier), static_cast<USHORT>(upper ? k.key - 32 : k.key),
                 k.command});
    // Ctrl+1 to Ctrl+4 hide and show again the rows of one kind.
    for (USHORT command : {CMD_HIDE_EQUAL, CMD_HIDE_DIFFERING, CMD_HIDE_SOURCE_ONLY, CMD_HIDE_TARGET_ONLY})
        table.entries.push_back({static_cast<USHORT>(AF_CHAR | AF_CONTROL),
                                 static_cast<USHORT>('1' + command - CMD_HIDE_EQUAL), command});
    // F5 lists both directories again.
    table.entries.push_back({AF_VIRTUALKEY, VK_F5, CMD_REFRESH});
    // Esc stops a content compare.
    table.entries.push_back({AF_VIRTUALKEY, VK_ESC, CMD_STOP_CONTENTS});
    // Registered once complete: 18 letter entries, 4 digit entries, F5 and Esc, 24 in all.
    WinRegisterAccelTable(table);
}

}  // namespace

void registerResources()
{
    registerAboutDialog();
    registerDirectoriesDialog();
    registerConfigureDialog();
    registerSelectDialog();
    registerFunctionPopups();
    registerProgressDialog();
    registerAcceleratorTable();
    // The icon shares ID_MAIN_WINDOW, which createMainWindow's frame requests through FCF_ICON.
    WinRegisterIcon(ID_MAIN_WINDOW, "tandrel.png");
}
