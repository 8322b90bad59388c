// progress_meter.cpp - the percentage of the file read, on one stderr line.
#include "progress_meter.h"

#include <unistd.h>

#include <cstdio>

namespace qmx::dump {

ProgressMeter::ProgressMeter(int64_t fileSize, bool started)
    : enabled_(fileSize >= kLargeFile && isatty(STDERR_FILENO) == 1), started_(started), fileSize_(fileSize) {}

ProgressMeter::~ProgressMeter() { Finish(); }

void ProgressMeter::Show(int64_t position) {
    int percent = fileSize_ > 0 ? static_cast<int>(position * 100 / fileSize_) : 100;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    char text[48];
    int n = std::snprintf(text, sizeof text, "\rqmxdump: %3d%% read", percent > 100 ? 100 : percent);
    if (n > 0 && write(STDERR_FILENO, text, static_cast<size_t>(n)) > 0) shown_ = true;
}

void ProgressMeter::Finish() {
    if (!shown_) return;
    static const char kClear[] = "\r                    \r";
    // A failed write leaves nothing to repair: the line went to a terminal.
    ssize_t ignored = write(STDERR_FILENO, kClear, sizeof kClear - 1);
    (void)ignored;
    shown_ = false;
}

} // namespace qmx::dump
