#include "FailureWords.h"

namespace {

// The Configuration dialog's check box that sends files to the Trash.
const char DELETE_FOR_GOOD[] =
    "To delete or replace it for good, clear \"Keep deleted and replaced files in the Trash\" under Configure";

}  // namespace

std::string failureWords(APIRET rc)
{
    char words[600];  // room for a Trash named by its whole path
    DosQueryErrorText(rc, words, sizeof words);
    BOOL trash = FALSE;
    DosQueryTrashFailure(rc, &trash);
    return trash ? std::string(words) + " " + DELETE_FOR_GOOD : std::string(words);
}
