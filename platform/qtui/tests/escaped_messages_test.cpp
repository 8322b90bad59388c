// escaped_messages_test.cpp - Qt's messages reach standard error with the
// terminal controls of their texts escaped and their lines kept.
#include "qtui/window_application.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "offscreen_app.h"

namespace zephrane::qtui {
namespace {

// What the messages written during `write` put on standard error.
template <typename Write>
std::string StandardErrorOf(Write write) {
    std::fflush(stderr);
    char path[] = "/tmp/qtui-messages-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_GE(file, 0);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char buffer[512];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return text;
}

TEST(EscapedMessages, ControlsInQtMessagesAreEscaped) {
    OffscreenApp();
    qputenv("QT_MESSAGE_PATTERN", "%{message}");
    qputenv("LC_ALL", "C.UTF-8");
    InstallEscapedMessages();
    const std::string written = StandardErrorOf([] {
        qWarning("wrong permissions on runtime directory %s", "/tmp/a\x1b]0;owned\x07\x1b[2Jb");
        qWarning("C1 %s and override %s", "\xc2\x9b" "31m", "\xe2\x80\xae" "txt.exe");
        qWarning("two\nlines");
    });
    qInstallMessageHandler(nullptr);
    qunsetenv("QT_MESSAGE_PATTERN");
    EXPECT_EQ(written,
              "wrong permissions on runtime directory /tmp/a\\x1B]0;owned\\x07\\x1B[2Jb\n"
              "C1 \\u009B31m and override \\u202Etxt.exe\n"
              "two\nlines\n");
}

} // namespace
} // namespace zephrane::qtui
