// Resource, window and command ids of the program.
#pragma once

// Windows and resources of the main window.
#define ID_MAIN_WINDOW 256
#define ID_PAIR_VIEW 257
#define ID_HELP_TABLE 258
#define ID_HELP_SUBTABLE 256
#define ID_HELP_PANEL 256

// Child windows of the main client.
#define ID_STATUS_TEXT 2004
// The line under the band: what the cursored row is, and how a content
// compare is getting on.
#define ID_ROW_STATUS 2006
#define ID_CONTENT_PROGRESS 2007
#define ID_SOURCE_SUMMARY 2010
#define ID_TARGET_SUMMARY 2020

// Commands (also the ids of the buttons that issue them).
#define CMD_DIRECTORIES 2001
#define CMD_SELECT 2002
#define CMD_COMPARE 2003
#define CMD_REFRESH 2004
#define CMD_HELP 2005
#define CMD_COMPARE_CONTENTS 2008
#define CMD_STOP_CONTENTS 2009
#define CMD_SELECT_ALL 2011
// Hide or show again the rows of one kind (AppState's hiddenKinds).
#define CMD_HIDE_EQUAL 2012
#define CMD_HIDE_DIFFERING 2013
#define CMD_HIDE_SOURCE_ONLY 2014
#define CMD_HIDE_TARGET_ONLY 2015
#define CMD_COPY_TO_TARGET 2100
#define CMD_COPY_TO_SOURCE 2101
#define CMD_FUNCTIONS 2130
#define CMD_SOURCE_FUNCTIONS 2131
#define CMD_SOURCE_OPEN 2132
#define CMD_SOURCE_EDIT 2133
#define CMD_SOURCE_MOVE 2134
#define CMD_SOURCE_DELETE 2135
#define CMD_SOURCE_PROTECT 2136
#define CMD_SOURCE_UNPROTECT 2137
#define CMD_TARGET_FUNCTIONS 2141
#define CMD_TARGET_OPEN 2142
#define CMD_TARGET_EDIT 2143
#define CMD_TARGET_MOVE 2144
#define CMD_TARGET_DELETE 2145
#define CMD_TARGET_PROTECT 2146
#define CMD_TARGET_UNPROTECT 2147
#define CMD_ABOUT 3000
#define CMD_CONFIGURE 4000

// Screening modes (the radio button ids of the Select Directories dialog).
#define SCREEN_COMMON_MISMATCHES 1008
#define SCREEN_MISMATCHES 1009
#define SCREEN_ALL 1010

// Selection rules (the radio button ids of the Select dialog).
#define SELECT_NONE 1101
#define SELECT_EQUAL 1102
#define SELECT_SOURCE_NEWER 1103
#define SELECT_TARGET_NEWER 1104
#define SELECT_SOURCE_ONLY 1105
#define SELECT_TARGET_ONLY 1106
#define SELECT_ALL_SOURCE 1107
#define SELECT_ALL_TARGET 1108

// Controls of the Select Directories dialog.
#define ID_SOURCE_DRIVES 1001
#define ID_SOURCE_DIRECTORIES 1002
#define ID_SOURCE_PATH 1003
#define ID_TARGET_DRIVES 1004
#define ID_TARGET_DIRECTORIES 1005
#define ID_TARGET_PATH 1006
#define ID_FILE_MASK 1007
#define ID_COMPARE_BY_SIZE 1015
#define ID_INCLUDE_SUBDIRECTORIES 1016
#define ID_SHOW_HIDDEN_FILES 1017
#define ID_SKIP_VERSION_CONTROL 1018

// Controls of the Configuration dialog.
#define ID_EDITOR_PROGRAM 1501
#define ID_COMPARE_PROGRAM 1502
#define ID_FONT_BUTTON 1503
#define ID_KEEP_IN_TRASH 1504
#define ID_CONTENTS_AFTER_LISTING 1505
#define ID_EXCLUDE_PATTERNS 1506
#define ID_EDITOR_IN_USE 1507
#define ID_COMPARE_IN_USE 1508
#define ID_ROW_COLOURS 1509

// Buttons of the file pop-up.
#define ID_POPUP_EDIT 1301
#define ID_POPUP_DELETE 1302
#define ID_POPUP_PROTECT 1303
#define ID_POPUP_UNPROTECT 1304
#define ID_POPUP_OPEN 1305
#define ID_POPUP_MOVE 1306

// Controls of the progress dialog.
#define ID_PROGRESS_LIST 1201
#define ID_PROGRESS_FILE 1202
#define ID_PROGRESS_SLIDER 1203
#define ID_PROGRESS_LINE1 1204
#define ID_PROGRESS_LINE2 1205
#define ID_PROGRESS_LINE3 1206
#define ID_PROGRESS_LINE4 1207
#define ID_PROGRESS_NOTE 1208

// Dialogs.
#define DLG_DIRECTORIES 1000
#define DLG_SELECT 1100
#define DLG_PROGRESS 1200
#define DLG_FILE_FUNCTIONS 1300
#define DLG_MAIN_FUNCTIONS 1390
#define DLG_ABOUT 1400
#define DLG_CONFIGURE 1500
#define DLG_CREATE_SUBDIR 1600
