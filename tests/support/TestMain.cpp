// Test entry point: Qt's offscreen platform unless a display is asked for,
// a private user profile and Trash and the default drive table for every
// process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("TANDREL_DRIVES");
    // A private profile for this process; a death test's child process keeps its parent's.
    std::string profileDir;
    if (!std::getenv("TANDREL_TEST_PROFILE")) {
        profileDir = "/tmp/tandrel-profile-XXXXXX";
        if (mkdtemp(profileDir.data())) {
            setenv("USER_INI", (profileDir + "/user.ini").c_str(), 1);
            setenv("TANDREL_TEST_PROFILE", "1", 1);
            // A Delete puts its files in the Trash: never the running user's.
            setenv("XDG_DATA_HOME", (profileDir + "/data").c_str(), 1);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!profileDir.empty()) {
        std::string remove = "rm -rf '" + profileDir + "'";
        (void)!std::system(remove.c_str());
    }
    return result;
}
