// wait_started_main.cpp - waits for the port mapper's "started" file as any
// kvrpc client does, for tests that run as another user: exit code 0 when
// it appeared within the milliseconds given, else 1.
#include <cstdlib>

#include "kvrpc.h"

int main(int argc, char **argv) {
    const long milliseconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    return kvrpc::pmap_waitstarted(static_cast<kvrpc::u_int>(milliseconds)) ? 0 : 1;
}
