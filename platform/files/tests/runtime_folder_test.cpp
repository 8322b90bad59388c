// runtime_folder_test.cpp - the runtime directory, its checks, and the
// service lock that tells whether a service runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "netns_lab.h"
#include "zephrane/runtime_folder.h"

namespace zephrane {
namespace {

using zephrane::testing::TempDir;

TEST(RuntimeFolderTest, TheSocketAndLockLieInTheRuntimeDirectory) {
    TempDir t;
    ::setenv("XDG_RUNTIME_DIR", t.path().c_str(), 1);
    EXPECT_EQ(SocketPath("Sniffer"), t.path() + "/zephrane/Sniffer.sock");
    EXPECT_EQ(LockPath("Sniffer"), t.path() + "/zephrane/Sniffer.lock");
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(RuntimeDirectory(), "/run/zephrane") << "a relative XDG_RUNTIME_DIR is ignored";
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeDirectory(), "/run/zephrane");
}

TEST(RuntimeFolderTest, RootNeverUsesAnotherUsersRuntimeFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    TempDir own;
    TempDir users;
    ASSERT_EQ(::chown(users.path().c_str(), 65534, 65534), 0);
    struct Case {
        const char *name;
        std::string xdg;
        std::string expected;
    } cases[] = {
        {"root's own runtime folder", own.path(), own.path() + "/zephrane"},
        {"a user's runtime folder, passed on by sudo -E", users.path(), "/run/zephrane"},
        {"a runtime folder that is not there", own.path() + "/missing", "/run/zephrane"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_RUNTIME_DIR", c.xdg.c_str(), 1);
        EXPECT_EQ(RuntimeDirectory(), c.expected);
        EXPECT_EQ(SocketPath("Sniffer"), c.expected + "/Sniffer.sock");
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(RuntimeFolderTest, ARuntimeDirectoryOthersMayWriteIsRefused) {
    TempDir t;
    std::string problem;
    const std::string made = t.path() + "/zephrane";
    ASSERT_EQ(PrepareRuntimeDirectory(made, &problem), 0) << problem;
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string open = t.path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(PrepareRuntimeDirectory(open, &problem), EPERM);
    EXPECT_NE(problem.find("writable by other users"), std::string::npos) << problem;

    const std::string file = t.path() + "/file";
    ::close(::creat(file.c_str(), 0600));
    EXPECT_EQ(PrepareRuntimeDirectory(file, &problem), ENOTDIR);
}

TEST(RuntimeFolderTest, TheLockTellsWhetherAServiceRuns) {
    TempDir t;
    ::setenv("XDG_RUNTIME_DIR", t.path().c_str(), 1);
    std::string problem;
    ASSERT_EQ(PrepareRuntimeDirectory(RuntimeDirectory(), &problem), 0);
    EXPECT_FALSE(ServiceRunning("Sniffer")) << "no lock file yet";
    {
        UniqueFd lock = TakeServiceLock("Sniffer");
        ASSERT_TRUE(lock.valid());
        EXPECT_TRUE(ServiceRunning("Sniffer"));
        EXPECT_FALSE(ServiceRunning("Other"));
        UniqueFd second = TakeServiceLock("Sniffer");
        EXPECT_FALSE(second.valid());
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_TRUE(ServiceRunning("Sniffer")) << "the failed second lock left the first alone";
    }
    EXPECT_FALSE(ServiceRunning("Sniffer")) << "the lock ends with its holder";
    EXPECT_TRUE(TakeServiceLock("Sniffer").valid());
}

} // namespace
} // namespace zephrane
