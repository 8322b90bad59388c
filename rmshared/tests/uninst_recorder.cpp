// uninst_recorder.cpp - a stand-in for uninst.exe: appends its whole argument
// vector (argv[0] included) as one tab-separated line to $UNINST_RECORD, then
// waits $UNINST_SLEEP_MS milliseconds when set.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char **argv) {
    const char *record = std::getenv("UNINST_RECORD");
    if (!record) return 2;
    std::ofstream out(record, std::ios::app);
    for (int i = 0; i < argc; ++i) out << (i ? "\t" : "") << argv[i];
    out << "\n";
    out.close();
    if (const char *sleep = std::getenv("UNINST_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    return 0;
}
