// The numbers that tell files of one name apart in a trash (name, name.2,
// name.3 ...). A counter per trash and name, kept while the program runs,
// gives the next number to try, so that many files of one name take one try
// each instead of trying every number from the first. The counters of a
// trash start from what its info/ holds, read once at its first taken name.
// Names are kept by their hash: two names that share one only start higher
// than they need, and the info file's O_EXCL creation stays the judge of
// what is free; a long name cut to fit counts from 2 at first. Any thread
// may call; one lock guards the counters.
#pragma once

#include <string>

namespace dos {

// The number to try for `name` in the trash whose info/ is open as `infoFd`
// after the number `tried` was found taken: past the counter (at least 2)
// after the first, the next one after any other.
int nextTrashNumber(int infoFd, const std::string& name, int tried);

// Notes that `name` took `number` in that trash.
void noteTrashNumber(int infoFd, const std::string& name, int number);

}  // namespace dos
