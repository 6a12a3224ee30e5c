#include "platform/prefs/pref_db.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/io/links.h"

namespace bl {

namespace {

constexpr const char* file_name = "prefs.sqlite3";
constexpr std::array<const char*, 3> side_suffixes = {"-wal", "-shm", "-journal"};
constexpr int kind_int = 0;
constexpr int kind_string = 1;
// Only another process holding the file locks it; wait a little for it.
constexpr int busy_timeout_ms = 2000;
// Log size (pages of 4 KiB) at which the log is copied back into the file;
// SQLite's own default. Each copy ends in a restart of the log, whose first
// commit waits for the disk once, so fewer is better for the writer.
constexpr int checkpoint_pages = 1000;
// The store's page size (SQLite's default), for the log's size in bytes.
constexpr std::uint64_t kPageBytes = 4096;

// Bytes free for this process on the disk that holds `dir`; the most there
// is when it cannot be told.
std::uint64_t free_bytes(const std::filesystem::path& dir) {
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0) return UINT64_MAX;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text += std::string(": ") + detail;
    }
    return text;
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

// Moves `file` and its side files to `<file>.corrupt-<unix time>[-n]`, never
// over an existing file. The side files must follow: a stale write-ahead log
// left next to a fresh file would be replayed into it.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file, std::string& error) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path target = file;
        target += ".corrupt-" + std::to_string(now);
        if (n > 1) target += "-" + std::to_string(n);
        bool taken = path_exists(target);
        for (const char* suffix : side_suffixes) taken = taken || path_exists(with_suffix(target, suffix));
        if (taken) continue;

        std::error_code ec;
        if (path_exists(file)) {
            std::filesystem::rename(file, target, ec);
            if (ec) {
                error = ec.message();
                return std::nullopt;
            }
        }
        for (const char* suffix : side_suffixes) {
            const auto side = with_suffix(file, suffix);
            if (!path_exists(side)) continue;
            std::filesystem::rename(side, with_suffix(target, suffix), ec);
            if (ec) {
                error = "moving " + side.filename().string() + ": " + ec.message();
                return std::nullopt;
            }
        }
        return target;
    }
    error = "no free name to move it to";
    return std::nullopt;
}

bool exec(sqlite3* db, const char* sql, int& rc) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK;
}

std::string column_string(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    const int bytes = sqlite3_column_bytes(stmt, col);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

// Notes are one line each, whatever a path or a library message holds.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return text;
}

// What lies at the store's path: the file to open, or why it is no store
// file of the data directory (then it is moved aside, never followed).
struct Target {
    std::filesystem::path path;
    std::string damage;
};

Target resolve(const std::filesystem::path& dir, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::symlink_status(file, ec);
    if (ec || st.type() == fs::file_type::not_found) return {file, {}};
    fs::path path = file;
    if (fs::is_symlink(st)) {
        if (std::string why = link_out_of(file, dir); !why.empty()) return {file, why};
        const fs::path target = fs::canonical(file, ec);
        if (ec) return {file, "a link to nothing"};
        st = fs::status(target, ec);
        path = target;
    }
    if (!fs::is_regular_file(st)) return {file, "not a regular file"};
    // A store file starts with SQLite's header; SQLite itself would take a
    // file too short for one as empty and write over it. A file that cannot be
    // read says nothing about its contents.
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0) return {path, {}};
    static constexpr char magic[] = "SQLite format 3";  // and its NUL: 16 bytes
    char header[sizeof magic] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {path, {}};
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (got != sizeof header || std::memcmp(header, magic, sizeof header) != 0)
        return {path, "not a database: no SQLite header"};
    return {path, {}};
}

// A "file:" URI for SQLite, every byte that could end the path escaped.
std::string file_uri(const std::filesystem::path& path, const char* query) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path.string()) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20 || c >= 0x7f) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// v2: a connection closed while a statement is still alive closes once the
// statement is finalized.
void PrefDb::DbClose::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void PrefDb::StmtFinalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

struct PrefDb::Attempt {
    Outcome outcome = Outcome::unavailable;
    std::string reason;
    DbHandle db;
    StmtHandle upsert;
    /// Every row was read, through the log: what was loaded is all the file
    /// holds, even if what came after (setting up for writing) failed.
    bool loaded_all = false;
};

PrefDb::PrefDb(DbHandle db, StmtHandle upsert, std::filesystem::path dir)
    : db_(std::move(db)), upsert_(std::move(upsert)), dir_(std::move(dir)) {}

PrefDb::~PrefDb() {
    if (checkpointer_.joinable()) {
        {
            std::lock_guard lock(checkpoint_mutex_);
            stopping_ = true;
        }
        checkpoint_cv_.notify_one();
        checkpointer_.join();
    }
    checkpoint_db_.reset();
    upsert_.reset();
    // The last connection to close copies the log into the file and removes it.
    db_.reset();
}

int PrefDb::on_commit(void* self, sqlite3*, const char*, int log_pages) {
    auto* me = static_cast<PrefDb*>(self);
    // A log that has grown to half the disk's free space is copied back at
    // once, whatever its size: on a nearly full disk it would otherwise take
    // the last of the space, and a log that cannot grow cannot be copied
    // back into a file that must grow for it.
    const bool short_of_space =
        free_bytes(me->dir_) / 2 <= static_cast<std::uint64_t>(log_pages) * kPageBytes;
    if (log_pages >= checkpoint_pages || short_of_space) {
        {
            std::lock_guard lock(me->checkpoint_mutex_);
            me->checkpoint_wanted_ = true;
            me->checkpoint_truncate_ = me->checkpoint_truncate_ || short_of_space;
        }
        me->checkpoint_cv_.notify_one();
    }
    return SQLITE_OK;
}

void PrefDb::start_checkpointer(const std::filesystem::path& file) {
    // Without a second connection the writer's own connection checkpoints,
    // which is slower per commit but just as safe.
    sqlite3_wal_autocheckpoint(db_.get(), checkpoint_pages);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) return;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A connection checkpoints only once it has read the file in log mode.
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    checkpoint_db_ = std::move(db);
    try {
        checkpointer_ = std::thread([this] { run_checkpointer(); });
    } catch (const std::system_error&) {
        checkpoint_db_.reset();
        return;
    }
    sqlite3_wal_hook(db_.get(), &PrefDb::on_commit, this);
}

void PrefDb::run_checkpointer() {
    std::unique_lock lock(checkpoint_mutex_);
    for (;;) {
        checkpoint_cv_.wait(lock, [&] { return stopping_ || checkpoint_wanted_; });
        if (stopping_) return;
        checkpoint_wanted_ = false;
        const bool truncate = std::exchange(checkpoint_truncate_, false);
        lock.unlock();
        // Passive: copies what it can without ever holding up the writer. A
        // failure leaves the log as it is, which is safe; the next commit asks
        // again. Short of space, the log is also cut back to nothing once
        // copied, if the writer is between commits (it is never waited for).
        int log_pages = 0;
        int copied = 0;
        sqlite3_wal_checkpoint_v2(checkpoint_db_.get(), nullptr,
                                  truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                  &log_pages, &copied);
        lock.lock();
    }
}

PrefDb::Attempt PrefDb::try_open(const std::filesystem::path& file, Mode mode,
                                 std::vector<PrefWrite>& loaded) {
    Attempt result;
    // What a failed call means: the file's own fault (its contents), or the
    // environment's (locked by another process, disk full, no permission, a
    // read-only directory or disk), which must not cost the player their file.
    auto fail = [&](sqlite3* db, int rc, const std::string& what) {
        const int primary = rc & 0xff;
        const bool file_fault =
            primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
        result.outcome = file_fault ? Outcome::corrupt : Outcome::unavailable;
        result.reason = what + ": " + describe(db, rc);
        result.db.reset();
        result.upsert.reset();
        return std::move(result);
    };
    auto corrupt = [&](std::string why) {
        result.outcome = Outcome::corrupt;
        result.reason = std::move(why);
        result.db.reset();
        return std::move(result);
    };

    sqlite3* raw = nullptr;
    // The path was resolved before: a link put there since is not followed.
    int rc = mode == Mode::write ? sqlite3_open_v2(file.c_str(), &raw,
                                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                                   nullptr)
                                 : sqlite3_open_v2(file_uri(file, "immutable=1").c_str(), &raw,
                                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI |
                                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                                   nullptr);
    result.db.reset(raw);
    if (rc != SQLITE_OK) return fail(raw, rc, "cannot open");
    sqlite3* db = raw;
    sqlite3_busy_timeout(db, busy_timeout_ms);
    // Closing the last connection normally checkpoints the log into the file
    // and deletes the log: a file about to be moved aside must keep both as
    // they were. Turned back on once the file has passed its checks.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Checks and loading read only, so a file that fails them is moved aside
    // exactly as it was found.
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &s, nullptr);
        StmtHandle stmt(s);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot read");
        rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) return fail(db, rc, "cannot read");
        const std::string verdict = column_string(s, 0);
        if (verdict != "ok") return corrupt("integrity check failed: " + verdict);
    }

    bool fresh = false;
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db,
                                "SELECT type, name FROM sqlite_schema "
                                "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                                -1, &s, nullptr);
        StmtHandle stmt(s);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot read the schema");
        int objects = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++objects;
            const std::string type = column_string(s, 0);
            const std::string name = column_string(s, 1);
            if (type != "table" || name != "prefs")
                return corrupt("foreign schema (" + type + " '" + name + "')");
        }
        if (rc != SQLITE_DONE) return fail(db, rc, "cannot read the schema");
        fresh = objects == 0;
    }

    if (!fresh) {
        struct Column {
            const char* name;
            const char* type;
            int pk;
        };
        static constexpr std::array<Column, 4> expected = {
            {{"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ivalue", "INTEGER", 0}, {"svalue", "TEXT", 0}}};
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &s, nullptr);
        StmtHandle stmt(s);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot read the schema");
        std::size_t i = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::string name = column_string(s, 1);
            const std::string type = column_string(s, 2);
            const int pk = sqlite3_column_int(s, 5);
            if (i >= expected.size() || name != expected[i].name || !iequals(type, expected[i].type) ||
                pk != expected[i].pk)
                return corrupt("foreign schema (table 'prefs' has column '" + name + " " + type + "')");
            ++i;
        }
        if (rc != SQLITE_DONE) return fail(db, rc, "cannot read the schema");
        if (i != expected.size()) return corrupt("foreign schema (table 'prefs' lacks columns)");

        rc = sqlite3_prepare_v2(db, "SELECT key, kind, ivalue, svalue FROM prefs", -1, &s, nullptr);
        stmt.reset(s);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot read");
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return corrupt("a row has no text key");
            std::string key = column_string(s, 0);
            const int kind = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int(s, 1) : -1;
            if (kind == kind_int && sqlite3_column_type(s, 2) == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    return corrupt("a row holds an integer out of range");
                loaded.push_back(PrefWrite{std::move(key), static_cast<int>(v)});
            } else if (kind == kind_string && sqlite3_column_type(s, 3) == SQLITE_TEXT) {
                loaded.push_back(PrefWrite{std::move(key), column_string(s, 3)});
            } else {
                return corrupt("a row holds no valid value");
            }
        }
        if (rc != SQLITE_DONE) return fail(db, rc, "cannot read");
    }
    result.loaded_all = true;

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (mode == Mode::snapshot || sqlite3_db_readonly(db, "main") == 1) {
        result.outcome = Outcome::read_only;
        result.reason = "the file is read-only";
        result.db.reset();
        return result;
    }

    // A committed transaction lives in the log as soon as COMMIT returns, so a
    // killed process loses nothing it committed; NORMAL skips the per-commit
    // fsync, which only guards against power loss.
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
        StmtHandle stmt(s);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot set up");
        rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) return fail(db, rc, "cannot set up");
    }
    if (!exec(db, "PRAGMA synchronous=NORMAL", rc)) return fail(db, rc, "cannot set up");
    if (fresh &&
        !exec(db,
              // Without a rowid the key's b-tree is the table: one page touched per commit, not two.
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
              "ivalue INTEGER, svalue TEXT) WITHOUT ROWID",
              rc))
        return fail(db, rc, "cannot create the table");
    // The schema's version, for later migrations. Being the session's first
    // write it also starts the log, which waits for the disk once: better
    // here at start-up than in the writer's first commit during play, where
    // a busy disk would hold up every frame's writes behind it.
    if (!exec(db, "PRAGMA user_version = 1", rc)) {
        // A full disk may have room once the log is copied back and cut.
        if ((rc & 0xff) != SQLITE_FULL ||
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
                SQLITE_OK ||
            !exec(db, "PRAGMA user_version = 1", rc))
            return fail(db, rc, "cannot write");
    }

    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v3(db,
                            "INSERT OR REPLACE INTO prefs(key, kind, ivalue, svalue) VALUES(?1, ?2, ?3, ?4)",
                            -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    result.upsert.reset(s);
    if (rc != SQLITE_OK) return fail(db, rc, "cannot prepare");
    result.outcome = Outcome::ok;
    return result;
}

PrefDb::Opened PrefDb::environment_failure(const std::filesystem::path& file,
                                           const std::filesystem::path& target, const std::string& reason,
                                           std::vector<PrefWrite>& loaded,
                                           const std::function<void(std::string)>& note) {
    loaded.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(target, ec)) {
        note("prefs: cannot create " + file.string() + " (" + reason +
             "); progress cannot be saved until it can be created");
        return {nullptr, true, reason};
    }
    Attempt snapshot = try_open(target, Mode::snapshot, loaded);
    if (snapshot.outcome == Outcome::read_only) {
        // A snapshot does not read the log: what it holds is all there is only
        // when the log holds nothing.
        const auto wal = with_suffix(target, "-wal");
        const bool complete = !path_exists(wal) || std::filesystem::file_size(wal, ec) == 0;
        if (complete) {
            note("prefs: cannot write " + file.string() + " (" + reason +
                 "); its values are loaded, and progress cannot be saved until it can be written");
            return {nullptr, true, reason};
        }
        note("prefs: cannot write " + file.string() + " (" + reason +
             "); its values are loaded as of its last checkpoint, and progress will not be saved this "
             "session");
        return {nullptr, false, reason};
    }
    loaded.clear();
    note("prefs: cannot read " + file.string() + " (" + reason +
         "); it is left as it is, and progress will not be saved this session");
    return {nullptr, false, reason};
}

PrefDb::Opened PrefDb::open(const std::filesystem::path& dir, std::vector<PrefWrite>& loaded,
                            const NoteFn& note_fn) {
    auto note = [&](std::string line) { note_fn(one_line(std::move(line))); };
    const std::string not_saved = "; preferences will not be saved this session";
    std::error_code ec;
    if (dir.empty()) {
        note("prefs: no preference directory given" + not_saved);
        return {nullptr, false, "no preference directory"};
    }
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        const std::string why = ec ? ec.message() : std::string("not a directory");
        note("prefs: cannot create the directory " + dir.string() + " (" + why + ")" + not_saved);
        return {nullptr, false, "cannot create the directory (" + why + ")"};
    }

    const std::filesystem::path file = dir / file_name;
    for (int attempt = 0; attempt < 2; ++attempt) {
        loaded.clear();
        const Target target = resolve(dir, file);
        Attempt a;
        if (target.damage.empty()) {
            a = try_open(target.path, Mode::write, loaded);
        } else {
            a.outcome = Outcome::corrupt;
            a.reason = target.damage;
        }
        switch (a.outcome) {
            case Outcome::ok: {
                auto db = std::unique_ptr<PrefDb>(new PrefDb(std::move(a.db), std::move(a.upsert), dir));
                db->start_checkpointer(target.path);
                return {std::move(db), false, {}};
            }
            case Outcome::read_only:
                note("prefs: " + file.string() +
                     " is read-only; its values are loaded, and progress cannot be saved until it can be "
                     "written");
                return {nullptr, true, "the file is read-only"};
            case Outcome::unavailable:
                if (a.loaded_all) {
                    // Read whole, log and all; only writing failed (a full disk).
                    note("prefs: cannot write " + file.string() + " (" + a.reason +
                         "); its values are loaded, and progress cannot be saved until it can be written");
                    return {nullptr, true, a.reason};
                }
                return environment_failure(file, target.path, a.reason, loaded, note);
            case Outcome::corrupt: {
                loaded.clear();
                if (attempt > 0) {
                    note("prefs: a fresh " + file.string() + " is unusable too (" + a.reason + ")" +
                         not_saved);
                    return {nullptr, false, a.reason};
                }
                std::string error;
                const auto moved = move_aside(file, error);
                if (!moved) {
                    note("prefs: " + file.string() + " is unusable (" + a.reason +
                         ") and could not be moved aside (" + error + ")" + not_saved);
                    return {nullptr, false, a.reason};
                }
                note("prefs: " + file.string() + " is unusable (" + a.reason + "); moved aside to " +
                     moved->filename().string() + ", starting from defaults");
                break;
            }
        }
    }
    return {nullptr, false, "no usable store file"};
}

std::unique_ptr<PrefDb> PrefDb::reopen(const std::filesystem::path& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / file_name;
    const Target target = resolve(dir, file);
    if (!target.damage.empty()) {
        why = target.damage;
        return nullptr;
    }
    std::vector<PrefWrite> ignored;
    Attempt a = try_open(target.path, Mode::write, ignored);
    if (a.outcome != Outcome::ok) {
        why = a.outcome == Outcome::read_only ? std::string("the file is read-only") : a.reason;
        return nullptr;
    }
    auto db = std::unique_ptr<PrefDb>(new PrefDb(std::move(a.db), std::move(a.upsert), dir));
    db->start_checkpointer(target.path);
    return db;
}

bool PrefDb::commit(const std::vector<PrefWrite>& batch, std::string& error) {
    int code = SQLITE_OK;
    if (try_commit(batch, error, code)) return true;
    if ((code & 0xff) != SQLITE_FULL) return false;
    // The log cannot grow: copied back into the file and cut to nothing, it
    // gives its space back (the file needs none for pages it has already).
    if (sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
        SQLITE_OK)
        return false;
    return try_commit(batch, error, code);
}

bool PrefDb::try_commit(const std::vector<PrefWrite>& batch, std::string& error, int& code) {
    sqlite3* db = db_.get();
    sqlite3_stmt* stmt = upsert_.get();
    int rc = SQLITE_OK;
    if (!exec(db, "BEGIN IMMEDIATE", rc)) {
        error = describe(db, rc);
        code = rc;
        return false;
    }
    for (const PrefWrite& w : batch) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_text64(stmt, 1, w.key.data(), w.key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (const int* v = std::get_if<int>(&w.value)) {
            sqlite3_bind_int(stmt, 2, kind_int);
            sqlite3_bind_int(stmt, 3, *v);
        } else {
            const std::string& text = std::get<std::string>(w.value);
            sqlite3_bind_int(stmt, 2, kind_string);
            sqlite3_bind_text64(stmt, 4, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            error = describe(db, rc);
            code = rc;
            sqlite3_reset(stmt);
            exec(db, "ROLLBACK", rc);
            return false;
        }
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!exec(db, "COMMIT", rc)) {
        error = describe(db, rc);
        code = rc;
        exec(db, "ROLLBACK", rc);
        return false;
    }
    return true;
}

}  // namespace bl
