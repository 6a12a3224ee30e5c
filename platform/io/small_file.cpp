#include "platform/io/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bl {

namespace {

/// Closes the descriptor it holds.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string too_large(std::size_t max_bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    if (max_bytes >= kMiB && max_bytes % kMiB == 0)
        return "is larger than " + std::to_string(max_bytes / kMiB) + " MiB";
    return "is larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

SmallFile read_small_file(const std::filesystem::path& file, std::size_t max_bytes) {
    SmallFile out;
    // Non-blocking, so that opening a FIFO with no writer returns at once;
    // the type is checked on the open descriptor, so a file swapped after a
    // look at its name cannot slip through.
    Fd f;
    f.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (f.fd < 0) {
        const int err = errno;
        out.error = err == ENOENT ? "does not exist" : "cannot be opened: " + std::string(std::strerror(err));
        return out;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        out.error = "cannot be read: " + std::string(std::strerror(errno));
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        return out;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
        out.error = too_large(max_bytes);
        return out;
    }
    out.bytes.reserve(static_cast<std::size_t>(st.st_size));
    // Read to the end, not to the size it had: a file that grows meanwhile
    // is still held to the limit.
    char chunk[64 * 1024];
    while (true) {
        const ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = "cannot be read: " + std::string(std::strerror(errno));
            out.bytes.clear();
            return out;
        }
        if (n == 0) break;
        if (out.bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            out.error = too_large(max_bytes);
            out.bytes.clear();
            return out;
        }
        out.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace bl
