// capture_writer.cpp - CaptureFileWriter: creates a capture file and appends
// records, one unbuffered write per field.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace qmx {

bool WriteFully(int fd, const void *data, size_t n) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (n > 0) {
        ssize_t written = write(fd, bytes, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

CaptureFileWriter::~CaptureFileWriter() { Close(); }

int CaptureFileWriter::CreateCaptureFile(const char *name) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return CreateCaptureFile(name, LocalCaptureTime(now.tv_sec, static_cast<uint32_t>(now.tv_usec / 1000)));
}

int CaptureFileWriter::CreateCaptureFile(const char *name, const CaptureStartTime &start) {
    // Other processes may open the file for reading while it is written.
    // "-" is standard output, for pipes.
    return CreateCaptureFile(std::strcmp(name, "-") == 0 ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                                        : open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666),
                             start);
}

int CaptureFileWriter::CreateCaptureFile(int fd, const CaptureStartTime &start) {
    Close();
    fd_ = fd;
    if (fd_ < 0) return 0;
    uint8_t header[kCaptureHeaderSize];
    EncodeCaptureHeader(start, header);
    if (!WriteFully(fd_, header, sizeof header)) {
        int saved = errno;
        Close();
        errno = saved;
        return 0;
    }
    return 1;
}

int CaptureFileWriter::WriteCaptureRecord(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame) {
    if (fd_ < 0) return 0;
    if (frame.size() > UINT32_MAX) return 0;
    uint8_t field[4];
    for (uint32_t value : {sequence, timestamp, static_cast<uint32_t>(frame.size())}) {
        StoreLe32(field, value);
        if (!WriteFully(fd_, field, sizeof field)) return 0;
    }
    return WriteFully(fd_, frame.data(), frame.size()) ? 1 : 0;
}

int CaptureFileWriter::Close() {
    if (fd_ < 0) return 1;
    int result = close(fd_);
    fd_ = -1;
    return result == 0 ? 1 : 0;
}

} // namespace qmx
