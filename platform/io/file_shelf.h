#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bl {

/// Writes `bytes` to `path` so that a crash or a kill leaves the old file or
/// the new one, never a torn one: a temporary file beside it, flushed to the
/// disk, renamed over the target, and the folder flushed. False with `error`
/// (a sentence without the file's name) when it cannot; the target is then
/// left as it was.
bool write_file_atomically(const std::filesystem::path& path, const std::string& bytes, std::string& error);

/// A folder of small files that the game keeps in memory: the files whose
/// names end in one of `preload` are read once, in the background, when the
/// shelf opens; what the game puts on the shelf is kept in memory at once and
/// written to the folder in the background, atomically, one file or a set
/// of files as one. No disk work ever happens on the caller's thread, and a
/// folder that cannot be read or written costs only the files concerned,
/// each with a note saying why. Opening also finishes the sets a killed
/// game left half written and removes its temporary files.
class FileShelf {
public:
    struct Options {
        /// Names ending so are read when the shelf opens.
        std::vector<std::string> preload;
        /// A larger file is left alone, with a note.
        std::size_t max_file_bytes = 4u << 20;
        /// At most this many files, and this many bytes in all, are read when
        /// the shelf opens.
        std::size_t max_files = 1024;
        std::size_t max_total_bytes = 64u << 20;
        /// When set, the folder the shelf belongs in (the data directory):
        /// the shelf's folder, or a file in it, that is a link out of it is
        /// neither read nor written, with a note, as the store treats its own.
        std::filesystem::path root;
    };
    /// A file as the shelf holds it, with a hash of its bytes (ContentHash).
    struct File {
        std::string bytes;
        std::uint64_t hash = 0;
    };

    FileShelf(std::filesystem::path folder, Options options);
    /// Finishes every write handed over, then ends its thread.
    ~FileShelf();
    FileShelf(const FileShelf&) = delete;
    FileShelf& operator=(const FileShelf&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    /// Whether the files read at opening are in.
    bool ready() const;
    /// Waits until they are (for headless runs, which must not race the disk).
    void wait_ready() const;

    /// The file `name` as last read or put, or null when the shelf has none.
    std::shared_ptr<const File> get(const std::string& name) const;
    /// Keeps `bytes` as the file `name` and writes it to the folder in the
    /// background. A name with a '/' or a leading '.' is refused with a note.
    void put(const std::string& name, std::string bytes);
    /// The same for several files that belong together: a kill at any moment
    /// leaves all of them old or, once the shelf opens again, all new. They
    /// go first into one journal file, then each to its place. Returns the
    /// ticket that `written` takes; a set with a name that is refused is
    /// refused whole, with a note, and its ticket is done at once.
    std::uint64_t put_together(std::vector<std::pair<std::string, std::string>> files);
    /// Whether the work of `ticket` is over, written or failed with a note.
    bool written(std::uint64_t ticket) const;
    /// The names of the files the shelf holds, sorted.
    std::vector<std::string> names() const;
    /// Writes `bytes` to `path`, anywhere, in the background, atomically;
    /// the shelf does not keep it.
    void write_to(std::filesystem::path path, std::string bytes);
    /// Notes since the last call: files refused at opening, writes that failed.
    std::vector<std::string> drain_notes();
    /// Waits until every write handed over so far is done.
    void flush();

    /// The name a shelf accepts: a plain file name of at most 200 bytes.
    static bool valid_name(const std::string& name);

private:
    struct Job {
        /// Each file's place and bytes; more than one only for a set.
        std::vector<std::pair<std::filesystem::path, std::string>> files;
        bool together = false;
        std::uint64_t ticket = 0;
    };
    void run();
    void write(const Job& job);
    /// At opening: finishes the sets a game that is gone left in journals,
    /// and removes the temporary files it left.
    void tidy();
    /// Without a thread of its own: writes every job handed over, now.
    void write_in_place();
    void preload();
    void note(std::string line);
    /// Why the shelf's folder must not be used just now (a link out of
    /// `root`); empty when it may.
    std::string folder_refused() const;

    std::filesystem::path folder_;
    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<const File>, std::less<>> files_;
    std::deque<Job> jobs_;
    std::vector<std::string> notes_;
    bool ready_ = false;
    bool busy_ = false;           // a job is being written
    std::uint64_t tickets_ = 0;   // the last ticket handed out
    std::uint64_t finished_ = 0;  // the last ticket whose work is over (jobs end in order)
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace bl
