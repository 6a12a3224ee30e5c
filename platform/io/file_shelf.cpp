/*
 * Keeps a folder's small files in memory and writes changes back through a queue that one worker
 * thread empties. The worker first finishes what dead processes left, then reads the wanted files,
 * and only then takes jobs, in the order handed over. put and put_together change the in-memory
 * map and queue the matching job under one lock, while the disk work runs with the mutex free.
 * Sets go through a journal that a later opening can replay. Where no thread can be started, the
 * same steps run on the caller's thread.
 */
#include "platform/io/file_shelf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/io/content_hash.h"
#include "platform/io/links.h"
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

// write may take only part of the bytes: if the first call takes 6 of 10, the next offers the last
// 4. An interrupted call is tried again; after another failure errno is left for the caller's
// message.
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

constexpr std::string_view kJournalPrefix = ".together.";
constexpr std::string_view kJournalHead = "brisklane-shelf-journal 1\n";

// The process that a journal (".together.PID") or a temporary file
// (".NAME.tmpPID") belongs to; 0 when the name is neither.
long owner_of(const std::string& name) {
    // ".together.4127" has its digits from index 10, ".scores.tmp4127" from index 11; both give
    // 4127. A journal's own temporary file starts with two dots ("..together.4127.tmp4127"), so it
    // misses the journal prefix and counts as a temporary file.
    std::size_t digits_at = std::string::npos;
    if (name.rfind(kJournalPrefix, 0) == 0) {
        digits_at = kJournalPrefix.size();
    } else if (!name.empty() && name.front() == '.') {
        const std::size_t tmp = name.rfind(".tmp");
        if (tmp != std::string::npos && tmp > 1) digits_at = tmp + 4;
    }
    // At most nine digits, so the number built below stays under 1,000,000,000 and fits a long; a
    // longer or missing number counts as no owner.
    if (digits_at == std::string::npos || digits_at >= name.size() || name.size() - digits_at > 9) return 0;
    long pid = 0;
    for (std::size_t i = digits_at; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Whether the process `pid` is gone (so what it left is nobody's work).
bool gone(long pid) {
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it gone:
    // a refusal for lack of permission means it still runs.
    return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A journal: its head, then each file as "NAME SIZE\n" and its bytes.
std::string journal_text(const std::vector<std::pair<fs::path, std::string>>& files) {
    std::string out(kJournalHead);
    for (const auto& [path, bytes] : files)
        out += path.filename().string() + " " + std::to_string(bytes.size()) + "\n" + bytes;
    return out;
}

// The files a journal holds; false when it is not one whole journal.
bool parse_journal(std::string_view text, std::vector<std::pair<std::string, std::string>>& files) {
    if (text.substr(0, kJournalHead.size()) != kJournalHead) return false;
    text.remove_prefix(kJournalHead.size());
    while (!text.empty()) {
        // For "a b.txt 3\nxyz" the last space before the line end is at 7, so names may hold
        // spaces; the size is 3 and the next entry starts after those 3 bytes.
        const std::size_t end = text.find('\n');
        const std::size_t space = text.substr(0, end).rfind(' ');
        if (end == std::string_view::npos || space == std::string_view::npos || space == 0) return false;
        std::size_t size = 0;
        for (std::size_t i = space + 1; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9' || size > (1u << 30)) return false;
            size = size * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        // A size beyond the bytes that remain shows a cut-off journal. Entries parsed before the
        // failure stay in `files`, so the caller must go by the result.
        if (end == space + 1 || text.size() - end - 1 < size) return false;
        files.emplace_back(std::string(text.substr(0, space)), std::string(text.substr(end + 1, size)));
        text.remove_prefix(end + 1 + size);
    }
    return !files.empty();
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
        // The bytes must be on the disk before the rename, or after a power cut the new name could
        // stand for an empty or partial file. The message is built before the removal, which may
        // change errno.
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
        tidy();
        preload();
        ready_ = true;
    }
}

FileShelf::~FileShelf() {
    {
        // Set under the mutex, so the worker cannot check the flag, miss the change and then sleep
        // through the notify. It returns only once the queue is empty, so the join waits for the
        // remaining writes.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool FileShelf::valid_name(const std::string& name) {
    // Refusing a leading dot keeps out "." and "..", and also the names of journals and temporary
    // files, which tidy() may delete. The length limit leaves room for what the temporary name
    // adds.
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
    // A later put places a new File in the map, so the one returned here stays unchanged for as
    // long as the caller holds it.
    std::lock_guard lock(mutex_);
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : it->second;
}

void FileShelf::put(const std::string& name, std::string bytes) {
    if (!valid_name(name)) {
        // note() locks the mutex itself and the mutex is not recursive, so it must be called with
        // the lock free.
        note("not kept: '" + name + "' is not a plain file name");
        return;
    }
    auto file = std::make_shared<File>();
    file->hash = ContentHash().bytes(bytes).value();
    file->bytes = bytes;
    {
        // Map entry and job change under one lock, so with two puts of one name the version
        // written last is also the one in memory. A write that fails later leaves the memory copy
        // in place.
        std::lock_guard lock(mutex_);
        files_[name] = std::move(file);
        Job job;
        job.files.emplace_back(folder_ / name, std::move(bytes));
        job.ticket = ++tickets_;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    if (!worker_.joinable()) write_in_place();
}

std::uint64_t FileShelf::put_together(std::vector<std::pair<std::string, std::string>> files) {
    // The names are checked before anything is stored or queued, so a refused set leaves no part
    // behind. The ticket it returns is already reached.
    for (const auto& [name, bytes] : files) {
        if (valid_name(name)) continue;
        note("not kept: '" + name + "' is not a plain file name, nor the files that go with it");
        std::lock_guard lock(mutex_);
        return finished_;
    }
    Job job;
    job.together = true;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto& named : files) {
            auto file = std::make_shared<File>();
            file->hash = ContentHash().bytes(named.second).value();
            file->bytes = named.second;
            files_[named.first] = std::move(file);
            job.files.emplace_back(folder_ / named.first, std::move(named.second));
        }
        job.ticket = ++tickets_;
        ticket = job.ticket;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    if (!worker_.joinable()) write_in_place();
    return ticket;
}

bool FileShelf::written(std::uint64_t ticket) const {
    std::lock_guard lock(mutex_);
    // Enough for earlier tickets too, as tickets are given out in queue order and jobs end in that
    // order. With finished_ at 5, ticket 4 is over and 6 is not.
    return finished_ >= ticket;
}

std::vector<std::string> FileShelf::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& [name, file] : files_) out.push_back(name);
    return out;
}

void FileShelf::write_to(fs::path path, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        Job job;
        job.files.emplace_back(std::move(path), std::move(bytes));
        job.ticket = ++tickets_;
        jobs_.push_back(std::move(job));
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
    // An empty queue alone does not mean done, since the job being written has already left it;
    // busy_ covers that one.
    changed_.wait(lock, [this] { return ready_ && jobs_.empty() && !busy_; });
}

void FileShelf::note(std::string line) {
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(line));
}

std::string FileShelf::folder_refused() const {
    return options_.root.empty() ? std::string() : link_out_of(folder_, options_.root);
}

void FileShelf::preload() {
    std::error_code ec;
    if (options_.preload.empty() || !fs::is_directory(folder_, ec)) return;
    if (const std::string why = folder_refused(); !why.empty()) {
        note(folder_.string() + " is " + why + "; nothing is read from it or kept in it");
        return;
    }
    std::vector<std::pair<std::string, std::shared_ptr<File>>> found;
    std::size_t seen = 0, total = 0;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool wanted = false;
        for (const std::string& suffix : options_.preload) wanted = wanted || ends_with(name, suffix);
        if (!wanted || !valid_name(name)) continue;
        if (!options_.root.empty()) {
            if (const std::string why = link_out_of(it->path(), options_.root); !why.empty()) {
                note((folder_ / name).string() + " is " + why + "; left unread");
                continue;
            }
        }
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
        // The file that crosses the limit is dropped though already read; those before it are
        // kept. With a limit of 100, files of 60 and 50 bytes leave just the first.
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

// Has to run before preload(), so that preload reads the sets as finished here and not a mix of
// old and new files.
void FileShelf::tidy() {
    std::error_code ec;
    if (!fs::is_directory(folder_, ec) || !folder_refused().empty()) return;
    std::vector<fs::path> journals, temporaries;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // symlink_status judges the entry itself, so a link with a fitting name is left alone.
        // Leftovers of running processes stay, since those may still be writing.
        if (!gone(owner_of(name)) || !fs::is_regular_file(it->symlink_status(ec))) continue;
        (name.rfind(kJournalPrefix, 0) == 0 ? journals : temporaries).push_back(it->path());
    }
    for (const fs::path& t : temporaries) fs::remove(t, ec);
    for (const fs::path& j : journals) {
        // Written whole or not at all: what it holds is the set as it was meant.
        SmallFile f = read_small_file(j, options_.max_total_bytes);
        std::vector<std::pair<std::string, std::string>> files;
        bool valid = f.ok() && parse_journal(f.bytes, files);
        for (const auto& file : files) valid = valid && valid_name(file.first);
        std::string error;
        bool done = true;
        // Repeats files that the dead process may already have put in place, since the journal
        // does not say how far it got. An invalid journal gives an empty list here.
        for (const auto& [name, bytes] : valid ? files : decltype(files){}) {
            if (write_file_atomically(folder_ / name, bytes, error)) continue;
            note((folder_ / name).string() + " could not be finished: " + error);
            done = false;
        }
        if (!valid) note(j.string() + " is no whole journal of files written together; removed");
        // After a failure the journal stays, so a later opening can try the set again.
        if (done) fs::remove(j, ec);
    }
}

void FileShelf::write(const Job& job) {
    std::string error;
    // Looked at again for every file: a link can be put there at any time.
    const std::string refused =
        job.files.front().first.parent_path() == folder_ ? folder_refused() : std::string();
    // Only jobs aimed at the shelf's own folder are held to the root; a write_to path elsewhere is
    // not.
    if (!refused.empty()) error = "its folder is " + refused;
    if (job.together && refused.empty()) {
        // The journal first: once it is whole, the set is as good as written.
        const fs::path journal = folder_ / (std::string(kJournalPrefix) + std::to_string(::getpid()));
        // If the journal fails, no target has been touched and the old set stands whole.
        if (!write_file_atomically(journal, journal_text(job.files), error)) {
            std::lock_guard lock(mutex_);
            for (const auto& file : job.files) notes_.push_back(file.first.string() + " not saved: " + error);
            return;
        }
        bool all = true;
        for (const auto& [path, bytes] : job.files) {
            if (write_file_atomically(path, bytes, error)) continue;
            all = false;
            std::lock_guard lock(mutex_);
            notes_.push_back(path.string() + " not saved: " + error + "; it is finished at the next start");
        }
        std::error_code ec;
        // Removed only when each file is in place; otherwise it stays for tidy() to finish the set
        // once this process is gone.
        if (all) fs::remove(journal, ec);
        return;
    }
    for (const auto& [path, bytes] : job.files) {
        // A refused set ends up here as well: no write is tried, and `error` still holds the
        // refusal for each note.
        const bool ok = refused.empty() && write_file_atomically(path, bytes, error);
        if (ok) continue;
        std::lock_guard lock(mutex_);
        notes_.push_back(path.string() + " not saved: " + error);
    }
}

void FileShelf::run() {
    tidy();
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
            // Set under the same lock as the removal from the queue, or flush() could find an
            // empty queue and no job under way while this one is still unwritten.
            busy_ = true;
        }
        write(job);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            finished_ = job.ticket;
        }
        changed_.notify_all();
    }
}

// Stands in for the worker: put, put_together and write_to call it right after queuing, so the
// write is tried within their own call.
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
        std::lock_guard lock(mutex_);
        busy_ = false;
        finished_ = job.ticket;
    }
}

}  // namespace bl
