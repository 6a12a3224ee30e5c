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

    /// Opens (creating `dir` and the file if needed) and loads every row into
    /// `loaded`. A corrupt or foreign file is moved aside and a fresh one made.
    /// Returns null when nothing can be saved (each reason goes to `note`);
    /// `loaded` may still hold values then (a read-only file).
    static std::unique_ptr<PrefDb> open(const std::filesystem::path& dir, std::vector<PrefWrite>& loaded,
                                        const NoteFn& note);

    ~PrefDb();
    PrefDb(const PrefDb&) = delete;
    PrefDb& operator=(const PrefDb&) = delete;

    /// Writes the batch in one transaction, later entries winning; on failure
    /// nothing of it is written and `error` says why.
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
    struct Attempt;

    PrefDb(DbHandle db, StmtHandle upsert);
    static Attempt try_open(const std::filesystem::path& file, std::vector<PrefWrite>& loaded);
    static int on_commit(void* self, sqlite3* db, const char* name, int log_pages);
    void start_checkpointer(const std::filesystem::path& file);
    void run_checkpointer();

    DbHandle db_;
    StmtHandle upsert_;

    DbHandle checkpoint_db_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_cv_;
    bool checkpoint_wanted_ = false;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace bl
