/*
 * Runs test actions in forked children, so process-wide changes such as groups and user ids end
 * with the child. Results come back either as an exit status or as text through a pipe; asUser and
 * textAsNobody add a change of identity on top of exitStatusOf and textFromChild.
 */
#include "ChildProcess.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

bool becomeNobody()
{
    // Groups go first and the user id last, since once setresuid gives up root the process can no
    // longer change its groups or group id.
    return setgroups(0, nullptr) == 0 && setresgid(NOBODY, NOBODY, NOBODY) == 0 &&
           setresuid(NOBODY, NOBODY, NOBODY) == 0;
}

APIRET exitStatusOf(const std::function<APIRET()>& action)
{
    pid_t child = fork();
    // Only the low 8 bits survive as the exit status: an action returning 300 comes back as 44.
    if (child == 0) _exit(static_cast<int>(action() & 0xff));
    int status = 0;
    // A failed fork or wait reports 255, the same as a child that did not end normally.
    if (child < 0 || waitpid(child, &status, 0) != child) return 255;
    return WIFEXITED(status) ? static_cast<APIRET>(WEXITSTATUS(status)) : 255;
}

APIRET asUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<APIRET()>& action)
{
    return exitStatusOf([&] {
        // Any refused step returns before the action runs, so the child exits with NOT_THAT_USER
        // instead of the action's result.
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(uid, uid, uid) != 0)
            return NOT_THAT_USER;
        return action();
    });
}

std::string textFromChild(const std::function<std::string()>& body)
{
    int ends[2];
    if (pipe(ends) != 0) return "FAIL no pipe";
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return "FAIL no fork";
    }
    if (child == 0) {
        close(ends[0]);
        std::string text = body();
        for (size_t done = 0; done < text.size();) {
            ssize_t n = write(ends[1], text.data() + done, text.size() - done);
            // A failed or zero-byte write ends the loop; the parent then gets the text cut short
            // while the child still exits 0.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // The parent closes its write end, so read reaches end of file once the child's copy closes at
    // its exit.
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "FAIL the child ended with status " + std::to_string(status);
    return text;
}

std::string textAsNobody(const std::function<std::string()>& body)
{
    // The change to NOBODY happens only in the child, so the test process keeps its own user.
    return textFromChild([&] { return becomeNobody() ? body() : std::string("SKIP cannot become user 65534"); });
}
