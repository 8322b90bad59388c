// fault_guard.cpp - the fatal-signal handler.
#include "fault_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char **environ;

namespace qmx::ui {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kHighestFd = 1024;

// Prepared at installation, so that the handler needs no allocation.
char programPath[4096];
char faultOption[] = "--fault-box";
char codeText[20];
char addressText[20];
std::atomic<bool> faulted{false};
// The handler runs on its own stack, so a stack overflow can be reported.
alignas(16) char alternateStack[64 * 1024];

// Upper-case hexadecimal of v into out (at least 17 bytes), at least 8
// digits: what "%08lX" gives, without the C library.
void HexText(unsigned long v, char *out) {
    char digits[17];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < 8) digits[n++] = '0';
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

bool EndsWith(const char *text, size_t length, const char *tail) {
    const size_t t = std::strlen(tail);
    return length >= t && std::memcmp(text + length - t, tail, t) == 0;
}

// Shuts down every Unix socket connected to a capture service socket
// ("<runtime>/zephrane/NAME.sock"). shutdown, not close: no descriptor
// number is freed for another thread to reuse.
void ShutDownCaptureConnections() {
    for (int fd = 3; fd < kHighestFd; ++fd) {
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0) continue;
        if (peer.sun_family != AF_UNIX || size <= offsetof(sockaddr_un, sun_path)) continue;
        const size_t length = ::strnlen(peer.sun_path, sizeof peer.sun_path);
        if (EndsWith(peer.sun_path, length, ".sock") && std::strstr(peer.sun_path, "/zephrane/") != nullptr &&
            !EndsWith(peer.sun_path, length, "/QMX.sock")) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

unsigned long FaultAddress(const siginfo_t *info, const void *context) {
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    if (uc != nullptr) return static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc != nullptr) return static_cast<unsigned long>(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    return reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr);
}

extern "C" void OnFatalSignal(int signo, siginfo_t *info, void *context) {
    if (faulted.exchange(true)) {
        // A second fault while the first is handled: end at once.
        ::_exit(128 + signo);
    }
    ShutDownCaptureConnections();
    HexText(static_cast<unsigned long>(signo), codeText);
    HexText(FaultAddress(info, context), addressText);
    // _Fork: no fork handlers, which could wait for a lock the fault holds.
    const pid_t box = ::_Fork();
    if (box == 0) {
        char *argv[] = {programPath, faultOption, codeText, addressText, nullptr};
        ::execve(programPath, argv, environ);
        ::_exit(127);
    }
    if (box > 0) {
        int status = 0;
        while (::waitpid(box, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // SA_RESETHAND restored the default action: the signal ends the process.
    ::raise(signo);
    ::_exit(128 + signo);
}

} // namespace

std::string FaultBoxText(unsigned long code, unsigned long address) {
    char text[160];
    std::snprintf(text, sizeof text, "Unrecoverable Exception %08lX at\naddress %08lX. Program will be stopped.", code,
                  address);
    return text;
}

void InstallFaultGuard() {
    const ssize_t n = ::readlink("/proc/self/exe", programPath, sizeof programPath - 1);
    programPath[n > 0 ? n : 0] = '\0';
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction fatal {};
    fatal.sa_sigaction = OnFatalSignal;
    fatal.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&fatal.sa_mask);
    for (int signo : kFatalSignals) ::sigaction(signo, &fatal, nullptr);
}

} // namespace qmx::ui
