// The calling thread's link mode (LinkMode.h).
#include "LinkMode.h"

#include "../DosFiles.h"

namespace dos {
namespace {

thread_local bool asEntries = false;

}  // namespace

bool linksAsEntries() { return asEntries; }

}  // namespace dos

APIRET DosSetLinkMode(ULONG mode)
{
    if (mode != LINKS_FOLLOWED && mode != LINKS_AS_ENTRIES) return ERROR_INVALID_PARAMETER;
    dos::asEntries = mode == LINKS_AS_ENTRIES;
    return NO_ERROR;
}
