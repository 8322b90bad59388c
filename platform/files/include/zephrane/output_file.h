// output_file.h - a file a program writes as its output, so that nothing the
// program did not make is destroyed on the way.
//
// A regular file (or a name not yet taken) is written as a temporary file
// beside it and renamed into its place only once every byte is written, so a
// failure leaves the old file as it was. A symbolic link is followed to the
// file it names, and the link stays. Anything else - a device, a FIFO, a
// socket, and "-" for standard output - is written in place and never
// removed. A directory is refused.
#pragma once

#include <string>

namespace zephrane {

class OutputFile {
public:
    OutputFile() = default;
    // Removes a temporary file that was never committed.
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Opens the output named by path. The descriptor returned belongs to the
    // caller, who closes it (and checks that close) before Commit. -1 with
    // errno on a failure; nothing is then left behind.
    int Open(const std::string &path);
    // After everything was written and closed: puts the temporary file in the
    // target's place. Nothing to do for an output written in place. false
    // with errno; the temporary is then removed.
    bool Commit();
    // Gives up: removes the temporary file, never the target.
    void Abandon();

    // True when the output is written beside the target and renamed.
    bool replaces() const { return !temporary_.empty(); }

private:
    std::string target_;
    std::string temporary_;
};

// True when both names reach the same file (through links too). "-" names
// standard input or output and is never the same file as a name.
bool SameFile(const std::string &a, const std::string &b);

} // namespace zephrane
