// mapperd_started_file_test.cpp - the "started" file when mapperd runs as
// root in a folder someone else may control: links planted at the file or
// the folder, a folder of another user or writable by others, another
// user's runtime folder (root uses /run/zephrane instead), the fallback
// /run/zephrane for a user without XDG_RUNTIME_DIR, and a file replaced
// while mapperd serves. Each case runs in a private mount namespace with a
// tmpfs on /run, so the machine's /run is never touched.
#include <sstream>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::testing::RunCommand;

struct Case {
    const char *what;
    std::string setup;      // shell commands before mapperd starts
    std::string runAs;      // prefix of the mapperd command (environment, user)
    std::string whileUp;    // shell commands while it serves
    bool serves;            // whether it may start at all
    std::string message;    // part of its message when it refuses
    std::string fileAfter;  // what stands at the file's place after the end
};

std::string OrNothing(const std::string &commands) { return commands.empty() ? ":" : commands; }

// Runs one case; the shell's report lines.
std::string RunCase(const Case &c, const std::string &registry, const std::string &mapperd) {
    const std::string script = std::string("set -u; mount -t tmpfs tmpfs /run || exit 9; mkdir /run/victim; ") +
                               "echo precious > /run/victim/file; : > /run/message; F=/run/zephrane/pmapstarted; " + OrNothing(c.setup) +
                               "; " + c.runAs + " \"$0\" 2>/run/message & pid=$!; i=0; " +
                               "while { [ ! -f $F ] || [ -L $F ]; } && kill -0 $pid 2>/dev/null && [ $i -lt 200 ]; do sleep 0.05; "
                               "i=$((i+1)); done; "
                               "if [ -f $F ] && [ ! -L $F ]; then echo served; fi; " +
                               OrNothing(c.whileUp) + "; kill -TERM $pid 2>/dev/null; wait $pid; echo exit=$?; " +
                               "echo victim=$(cat /run/victim/file); ls /run/victim | sed 's/^/in-victim=/'; "
                               "if [ -L $F ]; then echo after=link; elif [ -e $F ]; then echo after=file; "
                               "else echo after=none; fi; sed 's/^/message=/' /run/message";
    std::string output;
    RunCommand({"env", "ZEPHRANE_REGISTRY=" + registry, "ASAN_OPTIONS=detect_leaks=1:exitcode=86", "unshare", "-m",
                "--propagation", "private", "sh", "-c", script, mapperd},
               &output, 30000);
    return output;
}

TEST_F(MapperdTest, StartedFileIsNeverMadeThroughAnotherUsersFolderOrALink) {
    const std::string asRoot = "env -u XDG_RUNTIME_DIR";
    const std::string otherUsersFolder = "env XDG_RUNTIME_DIR=/run/user/65534";
    const std::vector<Case> cases = {
        {"a link planted at the file", "mkdir -m 755 /run/zephrane; ln -s /run/victim/file $F", asRoot, "", true, "",
         "none"},
        {"a link planted at the folder", "ln -s /run/victim /run/zephrane", asRoot, "", false, "not a folder",
         "none"},
        {"the folder owned by another user", "mkdir -m 755 /run/zephrane; chown 65534 /run/zephrane", asRoot, "",
         false, "owned by another user", "none"},
        {"the folder writable by others", "mkdir -m 1777 /run/zephrane", asRoot, "", false, "writable by others",
         "none"},
        // Root keeps out of it and serves from /run/zephrane.
        {"another user's runtime folder (su, sudo -E)",
         "mkdir -p -m 700 /run/user/65534/zephrane; chown -R 65534 /run/user/65534; "
         "ln -s /run/victim/file /run/user/65534/zephrane/pmapstarted",
         otherUsersFolder, "", true, "", "none"},
        {"a user without XDG_RUNTIME_DIR", "", "env -u XDG_RUNTIME_DIR setpriv --reuid=65534 --regid=65534 --clear-groups",
         "", false, "/run/zephrane belongs to root", "none"},
        {"the file replaced by a link while it serves", "", asRoot, "rm $F; ln -s /run/victim/file $F", true, "",
         "link"},
    };
    // One case runs mapperd as nobody.
    const std::string mapperd = zephrane::testing::CopyForAnyUser(MAPPERD_PATH, temp_->path());
    ASSERT_FALSE(mapperd.empty());
    for (const Case &c : cases) {
        const std::string report = RunCase(c, temp_->path() + "/registry.db", mapperd);
        EXPECT_EQ(report.find("served") != std::string::npos, c.serves) << c.what << "\n" << report;
        EXPECT_NE(report.find("exit=1\n"), std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find("victim=precious\n"), std::string::npos) << c.what << "\n" << report;
        EXPECT_EQ(report.find("in-victim=pmapstarted"), std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find("after=" + c.fileAfter + "\n"), std::string::npos) << c.what << "\n" << report;
        if (!c.message.empty()) {
            EXPECT_NE(report.find(c.message), std::string::npos) << c.what << "\n" << report;
        } else {
            EXPECT_EQ(report.find("message="), std::string::npos) << c.what << "\n" << report;
        }
    }
}

TEST_F(MapperdTest, StartedFileInAFreshRootFolderIsSeenByClients) {
    // The fallback folder made by root: root's, readable by all, and the
    // runtime's wait for the file still finds it.
    const std::string script =
        "mount -t tmpfs tmpfs /run || exit 9; \"$0\" & pid=$!; "
        "if setpriv --reuid=65534 --regid=65534 --clear-groups \"$1\" 20000; then echo seen; fi; "
        "stat -c 'folder=%U %a' /run/zephrane; stat -c 'file=%U %a %F' /run/zephrane/pmapstarted; "
        "kill -TERM $pid; wait $pid; echo exit=$?";
    const std::string waiter = zephrane::testing::CopyForAnyUser(WAIT_STARTED_PATH, temp_->path());
    ASSERT_FALSE(waiter.empty());
    std::string output;
    RunCommand({"env", "-u", "XDG_RUNTIME_DIR", "ZEPHRANE_REGISTRY=" + temp_->path() + "/registry.db",
                "ASAN_OPTIONS=detect_leaks=1:exitcode=86", "unshare", "-m", "--propagation", "private", "sh", "-c",
                script, MAPPERD_PATH, waiter},
               &output, 30000);
    EXPECT_NE(output.find("seen\n"), std::string::npos) << output;
    EXPECT_NE(output.find("folder=root 755\n"), std::string::npos) << output;
    EXPECT_NE(output.find("file=root 644 regular"), std::string::npos) << output;
    EXPECT_NE(output.find("exit=1\n"), std::string::npos) << output;
}

} // namespace
} // namespace mapperd::testing
