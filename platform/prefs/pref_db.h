#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bl {

/// One key's value as it goes to or comes from the store file.
struct PrefWrite {
    std::string key;
    PrefStore::Entry value;
};

/// The store file `prefs.sqlite3` behind a PrefStore: opening with checks and
/// recovery, and committing batches (from one thread at a time). Copying the
/// log back into the file, which waits on the disk, runs on a thread of its
/// own so that a commit never waits behind it.
class PrefDb {
public:
    using NoteFn = std::function<void(std::string)>;

    /// What opening found.
    struct Opened {
        std::unique_ptr<PrefDb> db;
        /// Without `db`: whether a later `reopen` may write. True when the
        /// values loaded are all the file holds, or when there was no file;
        /// false when the session's values could be based on less than the
        /// file holds, so writing them later could undo the player's progress.
        bool retry = false;
        /// Without `db`: why nothing can be saved now, one short line.
        std::string problem;
    };

    /// Opens (creating `dir` and the file if needed) and loads every row into
    /// `loaded`. A file that is damaged (not a database, a failed integrity
    /// check, a foreign schema, something other than a file of the directory)
    /// is moved aside and a fresh one made. A sound file that the environment
    /// does not let us write (permissions, a read-only directory or disk, no
    /// space) stays where it is; its values are loaded read-only when they
    /// can be. Each step goes to `note`.
    static Opened open(const std::filesystem::path& dir, std::vector<PrefWrite>& loaded, const NoteFn& note);

    /// A later attempt to open the store in `dir` for writing, from the writer
    /// thread: nothing is loaded, nothing is moved aside. Null with `why`.
    static std::unique_ptr<PrefDb> reopen(const std::filesystem::path& dir, std::string& why);

    ~PrefDb();
    PrefDb(const PrefDb&) = delete;
    PrefDb& operator=(const PrefDb&) = delete;

    /// Writes the batch in one transaction, later entries winning; on failure
    /// nothing of it is written and `error` says why. A full disk first has
    /// the log copied back into the file and cut to nothing, then the batch
    /// tried once more.
    bool commit(const std::vector<PrefWrite>& batch, std::string& error);

private:
    struct DbClose {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalize {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using DbHandle = std::unique_ptr<sqlite3, DbClose>;
    using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

    enum class Outcome { ok, read_only, corrupt, unavailable };
    /// How a file is opened: for writing, or as a read-only snapshot that
    /// takes no locks and creates no side files (what can be read when
    /// nothing can be written).
    enum class Mode { write, snapshot };
    struct Attempt;

    PrefDb(DbHandle db, StmtHandle upsert, std::filesystem::path dir);
    static Attempt try_open(const std::filesystem::path& file, Mode mode, std::vector<PrefWrite>& loaded);
    bool try_commit(const std::vector<PrefWrite>& batch, std::string& error, int& code);
    static Opened environment_failure(const std::filesystem::path& file, const std::filesystem::path& target,
                                      const std::string& reason, std::vector<PrefWrite>& loaded,
                                      const std::function<void(std::string)>& note);
    static int on_commit(void* self, sqlite3* db, const char* name, int log_pages);
    void start_checkpointer(const std::filesystem::path& file);
    void run_checkpointer();

    DbHandle db_;
    StmtHandle upsert_;
    std::filesystem::path dir_;  // where the disk's free space is looked at

    DbHandle checkpoint_db_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_cv_;
    bool checkpoint_wanted_ = false;
    bool checkpoint_truncate_ = false;  // the disk is short of space: give the log's back
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace bl
