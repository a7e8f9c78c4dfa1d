// The words a failure's question and the closing list give: the system's,
// and, only where the Trash failed rather than the file, how to delete or
// replace the file for good instead.
#include "operations/FailureWords.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

const std::string DELETE_FOR_GOOD =
    "To delete or replace it for good, clear \"Keep deleted and replaced files in the Trash\" under Configure";

// The home Trash in a directory of the test's own.
class FailureWords : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        if (const char* before = std::getenv("XDG_DATA_HOME")) saved = before;
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (saved)
            setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    TempDir data, work;
    std::optional<std::string> saved;
};

TEST_F(FailureWords, SayHowToDeleteForGoodOnlyWhereTheTrashFailed)
{
    struct Case {
        const char* what;
        std::function<APIRET()> act;
        std::string expected;
    };
    work.writeFile("f", "stays");
    data.writeFile("Trash", "a file where the home Trash should be");
    const Case cases[] = {
        {"a Trash that cannot be used", [&] { return DosTrash(work.platform("f").c_str()); },
         "The Trash " + data.platform("Trash") + " cannot be used: Not a directory. " + DELETE_FOR_GOOD},
        {"no Trash that can keep the file", [] { return ERROR_NO_TRASH; },
         "No Trash on its disk can keep the file. " + DELETE_FOR_GOOD},
        {"the file's own failure", [&] { return DosDelete(work.platform("missing").c_str()); },
         "No such file or directory"},
        {"a refusal of the platform's own", [] { return ERROR_FILENAME_EXCED_RANGE; },
         "The path would pass 260 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosResetErrorText();
        EXPECT_EQ(failureWords(c.act()), c.expected);
    }
    EXPECT_EQ(readFile(work.host("f")), "stays");
}

}  // namespace
