#include "tests/support/MainWindowFixture.h"
