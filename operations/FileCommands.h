// The file commands in one table: what each does, to the files of which
// side, what the progress dialog says of it and what its failure question
// says. The window thread, the batch, the progress dialog and the worker all
// read it; nothing writes it. A new command is a line of the table and its
// resources (its id, its button).
#pragma once

#include "platform/Platform.h"

#include <span>

// What the worker does to one file of the batch.
enum class Action { Compare, Copy, Move, Edit, Open, Delete, Protect, Unprotect };

// The side whose files a command acts on: its first path lies there, the
// second on the other side.
enum class Side { Source, Target };

struct FileCommand {
    USHORT id = 0;                  // CMD_...
    USHORT button = 0;              // its button on the side's Functions pop-up; 0 for none
    Action action = Action::Open;
    Side side = Side::Source;
    bool pairsOnly = false;         // takes only rows with a file on both sides
    PCSZ title = nullptr;           // the progress dialog's title; none: it runs at once, without the dialog
    PCSZ label = nullptr;           // "From:" or "In:", before the side's directory in the dialog
    bool twoDirectories = false;    // the dialog also names the other directory, after "To:"
    bool rescans = false;           // a run that changed files lists both sides anew
    bool deletes = false;           // the dialog says where the files go
    bool counts = false;            // each file done counts in the run's processed files
    bool usesSecondPath = false;    // the other side's path must fit as well
    // The failure question, with {first} and {second} for the paths and
    // {program} for the program the command starts.
    PCSZ failure = nullptr;
    PCSZ participle = nullptr;      // "copied": for the box that names the skipped files
};

// The command with id `id`, or none for a command that acts on no files.
const FileCommand* fileCommand(USHORT id);

// The command behind pop-up button `button` on `side`'s Functions pop-up.
const FileCommand* fileCommandOfButton(USHORT button, Side side);

// Every file command, the source side's before the target side's, each
// side's pop-up buttons in their order from the top.
std::span<const FileCommand> fileCommands();
