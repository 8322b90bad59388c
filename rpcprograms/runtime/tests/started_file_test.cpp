// started_file_test.cpp - where the port mapper's "started" file lives and
// the wait for it with a time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "kvrpc.h"
#include "netns_fixture.h"

namespace kvrpc {
namespace {

std::string StartedPath() {
    char path[4096];
    return pmap_startedpath(path, sizeof path) ? path : "";
}

TEST(KvrpcStartedFile, PathFollowsTheRuntimeFolder) {
    testing::TempDir own;
    ASSERT_FALSE(own.path().empty());
    ::setenv("XDG_RUNTIME_DIR", own.path().c_str(), 1);
    EXPECT_EQ(StartedPath(), own.path() + "/zephrane/pmapstarted");
    if (::geteuid() == 0) {
        // Root (sudo -E mapperd) keeps out of a user's runtime folder.
        testing::TempDir users;
        ASSERT_EQ(::chown(users.path().c_str(), 65534, 65534), 0);
        ::setenv("XDG_RUNTIME_DIR", users.path().c_str(), 1);
        EXPECT_EQ(StartedPath(), "/run/zephrane/pmapstarted");
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(StartedPath(), "/run/zephrane/pmapstarted");
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1); // not usable: the fallback
    EXPECT_EQ(StartedPath(), "/run/zephrane/pmapstarted");
    char small[10];
    EXPECT_FALSE(pmap_startedpath(small, sizeof small));
}

TEST(KvrpcStartedFile, WaitEndsWhenTheFileAppearsOrAtTheLimit) {
    testing::TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    ::setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    EXPECT_FALSE(pmap_waitstarted(50));
    ASSERT_EQ(::mkdir((temp.path() + "/zephrane").c_str(), 0755), 0);
    std::thread creator([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = ::open(StartedPath().c_str(), O_CREAT | O_WRONLY, 0644);
        ::close(fd);
    });
    EXPECT_TRUE(pmap_waitstarted(30000));
    creator.join();
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace kvrpc
