/*
 * Holds the single table of file commands and finds entries in it by command id or by pop-up
 * button and side. Both lookups walk the table from the top and return the first match. The table
 * is constant, so the pointers and the span they hand out stay valid for the whole program. Each
 * entry's failure text keeps its placeholders here, and the worker fills them for each file.
 */
#include "FileCommands.h"

#include "state/TandrelRes.h"

namespace {

// Failure questions: {first} is the path on the command's own side and {second} the other side's,
// so both copy directions share COPY_FAILED. Only Compare and Edit name a {program}.
constexpr PCSZ COMPARE_FAILED = "Couldn't compare {first} and {second} with {program}. Continue with remaining files ?";
constexpr PCSZ COPY_FAILED = "Couldn't copy {first} to {second}. Continue with remaining files ?";
constexpr PCSZ MOVE_FAILED = "Couldn't move {first} to {second}. Continue with remaining files ?";
constexpr PCSZ OPEN_FAILED = "Couldn't open {first}. Continue with remaining files ?";
constexpr PCSZ EDIT_FAILED = "Couldn't edit {first} with {program}. Continue with remaining files ?";
constexpr PCSZ DELETE_FAILED = "Couldn't delete {first}. Continue with remaining files ?";
constexpr PCSZ PROTECT_FAILED = "Couldn't protect {first}. Continue with remaining files ?";
constexpr PCSZ UNPROTECT_FAILED = "Couldn't remove protection on {first}. Continue with remaining files ?";

// Short names that keep each table row on a few lines.
constexpr Side S = Side::Source;
constexpr Side T = Side::Target;

// Compare, Open and Edit start a program at once; the others run under the
// progress dialog. Each side's pop-up buttons come in their order from the top.
constexpr FileCommand COMMANDS[] = {
    {.id = CMD_COMPARE, .action = Action::Compare, .side = S, .pairsOnly = true, .usesSecondPath = true,
     .failure = COMPARE_FAILED, .participle = "compared"},

    {.id = CMD_COPY_TO_TARGET, .action = Action::Copy, .side = S, .title = "Copy", .label = "From:",
     .twoDirectories = true, .rescans = true, .counts = true, .usesSecondPath = true, .failure = COPY_FAILED,
     .participle = "copied"},
    {.id = CMD_SOURCE_OPEN, .button = ID_POPUP_OPEN, .action = Action::Open, .side = S, .failure = OPEN_FAILED,
     .participle = "opened"},
    {.id = CMD_SOURCE_EDIT, .button = ID_POPUP_EDIT, .action = Action::Edit, .side = S, .usesSecondPath = true,
     .failure = EDIT_FAILED, .participle = "edited"},
    {.id = CMD_SOURCE_MOVE, .button = ID_POPUP_MOVE, .action = Action::Move, .side = S, .title = "Move",
     .label = "From:", .twoDirectories = true, .rescans = true, .counts = true, .usesSecondPath = true,
     .failure = MOVE_FAILED, .participle = "moved"},
    {.id = CMD_SOURCE_DELETE, .button = ID_POPUP_DELETE, .action = Action::Delete, .side = S, .title = "Delete",
     .label = "From:", .rescans = true, .deletes = true, .counts = true, .failure = DELETE_FAILED,
     .participle = "deleted"},
    {.id = CMD_SOURCE_PROTECT, .button = ID_POPUP_PROTECT, .action = Action::Protect, .side = S, .title = "Protect",
     .label = "In:", .counts = true, .failure = PROTECT_FAILED, .participle = "protected"},
    {.id = CMD_SOURCE_UNPROTECT, .button = ID_POPUP_UNPROTECT, .action = Action::Unprotect, .side = S,
     .title = "Unprotect", .label = "In:", .counts = true, .failure = UNPROTECT_FAILED, .participle = "unprotected"},

    {.id = CMD_COPY_TO_SOURCE, .action = Action::Copy, .side = T, .title = "Copy", .label = "From:",
     .twoDirectories = true, .rescans = true, .counts = true, .usesSecondPath = true, .failure = COPY_FAILED,
     .participle = "copied"},
    {.id = CMD_TARGET_OPEN, .button = ID_POPUP_OPEN, .action = Action::Open, .side = T, .failure = OPEN_FAILED,
     .participle = "opened"},
    {.id = CMD_TARGET_EDIT, .button = ID_POPUP_EDIT, .action = Action::Edit, .side = T, .usesSecondPath = true,
     .failure = EDIT_FAILED, .participle = "edited"},
    {.id = CMD_TARGET_MOVE, .button = ID_POPUP_MOVE, .action = Action::Move, .side = T, .title = "Move",
     .label = "From:", .twoDirectories = true, .rescans = true, .counts = true, .usesSecondPath = true,
     .failure = MOVE_FAILED, .participle = "moved"},
    {.id = CMD_TARGET_DELETE, .button = ID_POPUP_DELETE, .action = Action::Delete, .side = T, .title = "Delete",
     .label = "From:", .rescans = true, .deletes = true, .counts = true, .failure = DELETE_FAILED,
     .participle = "deleted"},
    {.id = CMD_TARGET_PROTECT, .button = ID_POPUP_PROTECT, .action = Action::Protect, .side = T, .title = "Protect",
     .label = "In:", .counts = true, .failure = PROTECT_FAILED, .participle = "protected"},
    {.id = CMD_TARGET_UNPROTECT, .button = ID_POPUP_UNPROTECT, .action = Action::Unprotect, .side = T,
     .title = "Unprotect", .label = "In:", .counts = true, .failure = UNPROTECT_FAILED, .participle = "unprotected"},
};

}  // namespace

// Linear search over the table in its order, so with equal ids the earlier entry wins. An id with
// no entry, such as a view command, gives nullptr, which gatherBatch takes as an empty batch.
const FileCommand* fileCommand(USHORT id)
{
    for (const FileCommand& command : COMMANDS)
        if (command.id == id) return &command;
    return nullptr;
}

const FileCommand* fileCommandOfButton(USHORT button, Side side)
{
    // The button check rules out 0, which Compare and both Copy entries carry as "no button".
    // Without it, fileCommandOfButton(0, Side::Source) would return Compare. Among entries that
    // share a button, the side decides: ID_POPUP_MOVE on Side::Target gives CMD_TARGET_MOVE.
    for (const FileCommand& command : COMMANDS)
        if (button != 0 && command.button == button && command.side == side) return &command;
    // Also reached for a button that no entry on that side carries.
    return nullptr;
}

// The span covers the static table, source-side entries first, in the order the table lists them.
std::span<const FileCommand> fileCommands() { return COMMANDS; }
