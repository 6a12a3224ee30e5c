#include "platform/io/file_shelf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/io/content_hash.h"
#include "platform/io/small_file.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/browser_files.h"
#endif

namespace bl {

namespace {

namespace fs = std::filesystem;

/// Closes the descriptor it holds.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string errno_text() { return std::strerror(errno); }

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool write_file_atomically(const fs::path& path, const std::string& bytes, std::string& error) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "its folder cannot be made: " + ec.message();
        return false;
    }
    // Beside the target, so the rename stays on one file system; the process
    // id keeps two games on one folder apart.
    fs::path temp = folder / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (f.fd < 0) {
            error = "cannot be written: " + errno_text();
            return false;
        }
        if (!write_all(f.fd, bytes) || ::fsync(f.fd) != 0) {
            error = "cannot be written: " + errno_text();
            fs::remove(temp, ec);
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot be written: " + errno_text();
        fs::remove(temp, ec);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
#ifdef __EMSCRIPTEN__
    // A page's files lie in memory: the browser's storage keeps them.
    keep_in_browser_store(path, bytes);
#endif
    return true;
}

FileShelf::FileShelf(fs::path folder, Options options)
    : folder_(std::move(folder)), options_(std::move(options)) {
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had (a web page has none): the shelf reads and
        // writes in place, from a file system that lies in memory there.
        preload();
        ready_ = true;
    }
}

FileShelf::~FileShelf() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool FileShelf::valid_name(const std::string& name) {
    return !name.empty() && name.size() <= 200 && name.front() != '.' &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool FileShelf::ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

void FileShelf::wait_ready() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
}

std::shared_ptr<const FileShelf::File> FileShelf::get(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : it->second;
}

void FileShelf::put(const std::string& name, std::string bytes) {
    if (!valid_name(name)) {
        note("not kept: '" + name + "' is not a plain file name");
        return;
    }
    auto file = std::make_shared<File>();
    file->hash = ContentHash().bytes(bytes).value();
    file->bytes = bytes;
    {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(file);
        jobs_.push_back({folder_ / name, std::move(bytes)});
    }
    changed_.notify_all();
    if (!worker_.joinable()) write_in_place();
}

void FileShelf::write_to(fs::path path, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(path), std::move(bytes)});
    }
    changed_.notify_all();
    if (!worker_.joinable()) write_in_place();
}

std::vector<std::string> FileShelf::drain_notes() {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

void FileShelf::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_ && jobs_.empty() && !busy_; });
}

void FileShelf::note(std::string line) {
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(line));
}

void FileShelf::preload() {
    std::error_code ec;
    if (options_.preload.empty() || !fs::is_directory(folder_, ec)) return;
    std::vector<std::pair<std::string, std::shared_ptr<File>>> found;
    std::size_t seen = 0, total = 0;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool wanted = false;
        for (const std::string& suffix : options_.preload) wanted = wanted || ends_with(name, suffix);
        if (!wanted || !valid_name(name)) continue;
        if (++seen > options_.max_files) {
            note(folder_.string() + ": more than " + std::to_string(options_.max_files) +
                 " files; the rest are left unread");
            break;
        }
        SmallFile f = read_small_file(it->path(), options_.max_file_bytes);
        if (!f.ok()) {
            note((folder_ / name).string() + " " + f.error + "; left unread");
            continue;
        }
        total += f.bytes.size();
        if (total > options_.max_total_bytes) {
            note(folder_.string() + ": more than " + std::to_string(options_.max_total_bytes) +
                 " bytes in all; the rest are left unread");
            break;
        }
        auto file = std::make_shared<File>();
        file->hash = ContentHash().bytes(f.bytes).value();
        file->bytes = std::move(f.bytes);
        found.emplace_back(name, std::move(file));
    }
    if (ec) note(folder_.string() + " cannot be read: " + ec.message());
    std::lock_guard lock(mutex_);
    // What the game put meanwhile is newer than the disk.
    for (auto& [name, file] : found) files_.emplace(name, std::move(file));
}

void FileShelf::run() {
    preload();
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    changed_.notify_all();
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left to write
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        write(job);
        changed_.notify_all();
    }
}

void FileShelf::write(const Job& job) {
    std::string error;
    const bool ok = write_file_atomically(job.path, job.bytes, error);
    std::lock_guard lock(mutex_);
    busy_ = false;
    if (!ok) notes_.push_back(job.path.string() + " not saved: " + error);
}

void FileShelf::write_in_place() {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        write(job);
    }
}

}  // namespace bl
