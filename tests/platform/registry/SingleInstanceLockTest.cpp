/*
 * Checks SingleInstanceLock across processes. A forked child tries to take the lock while the test
 * process does or does not hold it. The lock file's path comes from XDG_RUNTIME_DIR, with a /tmp
 * fallback.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TempProfile.h"
#include "platform/instance/SingleInstanceLock.h"

namespace quenvar {
namespace {

// 0: acquired, 1: held elsewhere, 2: other failure.
int TryInChild() {
    // The lock has to be tried from another process, and the child reports only through its exit
    // code.
    pid_t child = fork();
    if (child == 0) {
        SingleInstanceLock lock;
        _exit(lock.Acquired() ? 0 : lock.HeldElsewhere() ? 1 : 2);
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait or a child that did not exit normally.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(SingleInstanceLock, OnlyOneProcessHoldsIt) {
    TempProfile profile;
    EXPECT_EQ(SingleInstanceLock::LockFilePath(), profile.Root() + "/run/Ostrel Quenvar.lock");
    {
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquired()) << first.Failure();
        EXPECT_EQ(TryInChild(), 1);
    }
    // Destroying the holder releases the lock, so a later child gets it.
    EXPECT_EQ(TryInChild(), 0) << "released with its holder";
}

TEST(SingleInstanceLock, ASymbolicLinkIsNeverLocked) {
    TempProfile profile;
    // The lock path is made a link to a file that does not exist.
    std::filesystem::create_symlink(profile.Root() + "/elsewhere",
                                    SingleInstanceLock::LockFilePath());
    SingleInstanceLock lock;
    // The link is refused outright: not acquired, not reported as held elsewhere, and its target
    // is never created.
    EXPECT_FALSE(lock.Acquired());
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_FALSE(std::filesystem::exists(profile.Root() + "/elsewhere"));
}

TEST(SingleInstanceLock, FallsBackToTmpWithTheUserId) {
    TempProfile profile;
    const std::string fallback = "/tmp/Ostrel Quenvar-" + std::to_string(getuid()) + ".lock";
    // Unset, empty and relative values are each rejected, and the path falls back to /tmp with the
    // user id in the name.
    for (std::optional<std::string> runtime :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/run")}) {
        profile.Set("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(SingleInstanceLock::LockFilePath(), fallback) << runtime.value_or("(unset)");
    }
}

}  // namespace
}  // namespace quenvar
