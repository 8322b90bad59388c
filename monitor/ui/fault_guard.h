// fault_guard.h - what the monitor does on a fatal fault.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, the last also
// for an uncaught C++ exception) runs a handler that may only make
// async-signal-safe calls. It shuts down the
// connection to the capture service (which then unbinds the adapter and
// ends, as it does for any client that goes away), starts this program
// again as "--fault-box CODE ADDRESS" to beep and show the message box,
// waits for that box to be closed and lets the signal end the process.
// Settings are not written: a process in an unknown state must not touch
// the registry. Qt-free.
#pragma once

#include <cstdint>
#include <string>

namespace qmx::ui {

// "Unrecoverable Exception %08lX at\naddress %08lX. Program will be stopped."
std::string FaultBoxText(unsigned long code, unsigned long address);

// Installs the handlers (once, at start). The fault box is shown by the
// program at /proc/self/exe.
void InstallFaultGuard();

} // namespace qmx::ui
