/*
 * Exercises PrefStore through its public calls, then checks the result by reopening the store, by
 * reading the SQLite file over a separate connection, or by listing what lies in the data
 * directory. The first tests run once in memory and once on disk, so both kinds must answer alike.
 * The persistence tests depend on when a write is committed: by end_frame, by flush or by the
 * destructor. The rest put something unusable at the store's path and check that it is moved aside
 * unchanged and that a fresh store takes its place. Each test works in a temporary directory of
 * its own, and a store has to be closed before its file is reopened, compared or overwritten.
 */
#include "platform/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace bl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Entries = std::vector<std::pair<std::string, PrefStore::Entry>>;

// Binary mode keeps the bytes exact for the before-and-after comparisons. A file that cannot be
// opened reads as an empty string, not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are complete before a
// store opens the path.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The store files moved aside in `dir` (not their side files), sorted.
std::vector<fs::path> moved_aside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The size test has to come first: for a name shorter than the suffix the subtraction
        // would wrap round and compare would throw.
        auto ends_with = [&](std::string_view s) {
            return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
        };
        // rfind with position 0 matches only at the start of the name, so this is a prefix test.
        // The live prefs.sqlite3 and its own side files fail it, and the side files of a moved
        // store are dropped by their endings.
        if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && !ends_with("-wal") && !ends_with("-shm") &&
            !ends_with("-journal"))
            out.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting by path makes the result repeatable,
    // though it says nothing about which file was moved first.
    std::sort(out.begin(), out.end());
    return out;
}

// Runs SQL on a file with a connection of the test's own.
void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this function, so a caller that depends on the SQL having run
    // must check HasFatalFailure itself.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The text is copied before SQLite's buffer is freed, and the result is asserted only after
    // the close, because a failing ASSERT returns at once and would leave the connection open. On
    // success the pointer stays null.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// ---- Behaviour shared by the in-memory and the file-backed store ----

class PrefStoreKinds : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the kind: true opens a file in dir_, false keeps the store in memory. A
    // new directory must produce no notes.
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        store_ = GetParam() ? PrefStore::open(dir_.path(), &notes_) : PrefStore::in_memory();
        ASSERT_TRUE(store_);
        EXPECT_TRUE(notes_.empty());
    }
    // Declared before store_, and members are destroyed in reverse order, so the store does its
    // last flush while its directory object still exists.
    TempDir dir_;
    std::vector<std::string> notes_;
    std::unique_ptr<PrefStore> store_;
};

// A fallback is returned in two cases: the key is absent, or it holds the other kind. has() tells
// a stored 0 or empty string from an absent key, which the default fallbacks cannot.
TEST_P(PrefStoreKinds, AbsentKeysAndOtherKindsReadTheFallback) {
    PrefStore& s = *store_;
    EXPECT_EQ(s.get_int("Coins"), 0);
    EXPECT_EQ(s.get_int("Coins", 400), 400);
    EXPECT_EQ(s.get_string("Name"), "");
    EXPECT_EQ(s.get_string("Name", "guest"), "guest");
    EXPECT_FALSE(s.has("Coins"));
    EXPECT_TRUE(s.entries().empty());

    s.set_int("Coins", 0);
    s.set_string("Name", "");
    EXPECT_TRUE(s.has("Coins"));
    EXPECT_TRUE(s.has("Name"));
    EXPECT_EQ(s.get_int("Coins", 400), 0);         // a stored 0 is not absent
    EXPECT_EQ(s.get_string("Name", "guest"), "");  // nor is a stored empty string
    EXPECT_EQ(s.get_string("Coins", "none"), "none");
    EXPECT_EQ(s.get_int("Name", -7), -7);
}

// A key has one value whatever its kind, so entries() must list k once after each change, not once
// as a number and once as a string.
TEST_P(PrefStoreKinds, WritingTheOtherKindReplacesTheValue) {
    PrefStore& s = *store_;
    s.set_int("k", 3);
    s.set_string("k", "three");
    EXPECT_EQ(s.get_int("k", -1), -1);
    EXPECT_EQ(s.get_string("k"), "three");
    EXPECT_EQ(s.entries(), (Entries{{"k", std::string("three")}}));

    s.set_int("k", 4);
    EXPECT_EQ(s.get_string("k", "none"), "none");
    EXPECT_EQ(s.get_int("k"), 4);
    EXPECT_EQ(s.entries(), (Entries{{"k", 4}}));
}

// The order is by byte value, capitals before small letters: CARID precedes CarID because 'A' is
// 65 and 'a' is 97 in the second place.
TEST_P(PrefStoreKinds, KeysAreCaseSensitiveAndListedSorted) {
    PrefStore& s = *store_;
    s.set_int("carid", 2);
    s.set_int("CarID", 1);
    s.set_int("CARID", 3);
    s.set_string("Alpha", "a");
    EXPECT_EQ(s.get_int("CarID"), 1);
    EXPECT_EQ(s.get_int("carid"), 2);
    EXPECT_EQ(s.get_int("CARID"), 3);
    EXPECT_FALSE(s.has("CarId"));
    EXPECT_EQ(s.entries(), (Entries{{"Alpha", std::string("a")}, {"CARID", 3}, {"CarID", 1}, {"carid", 2}}));
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndFile, PrefStoreKinds, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "File" : "InMemory"; });

// ---- Persistence ----

TEST(PrefStorePersist, EverythingSurvivesCloseAndReopen) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    Entries before;
    {
        std::vector<std::string> notes;
        auto s = PrefStore::open(dir.path(), &notes);
        EXPECT_TRUE(notes.empty());
        s->set_int("Coins", 1200);
        s->set_int("Low", INT_MIN);
        s->set_int("High", INT_MAX);
        for (int i = 0; i < 50; ++i) s->set_int("Busy", i);  // many writes in one frame: the last wins
        // The length is given because the text has a zero byte in second place; without it the
        // string would end after "n". The 14 bytes count the two-byte é as two.
        s->set_string("Name", std::string("n\0l \xC3\xA9 'q' \"d\"", 14));
        s->set_int("k'); DROP TABLE prefs; --", 9);  // keys come from outside
        s->set_string("", "empty key");
        s->set_int("Swap", 5);
        // Puts the number in Swap into an earlier batch than the string that follows, so the later
        // kind must win on disk as well.
        s->end_frame();
        s->set_string("Swap", "now a string");  // replaced in a later frame, never end_frame'd:
        s->set_int("Late", 42);                 // the destructor's flush saves these
        // Taken from the open store, then compared with what a second store loads after this block
        // has closed the first.
        before = s->entries();
    }
    EXPECT_TRUE(fs::exists(dir.path() / "prefs.sqlite3"));

    std::vector<std::string> notes;
    auto s = PrefStore::open(dir.path(), &notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(s->entries(), before);
    EXPECT_EQ(s->get_int("Busy"), 49);
    EXPECT_EQ(s->get_int("Low"), INT_MIN);
    EXPECT_EQ(s->get_string("Name"), std::string("n\0l \xC3\xA9 'q' \"d\"", 14));
    EXPECT_EQ(s->get_string("Swap"), "now a string");
    EXPECT_EQ(s->get_int("Late"), 42);
}

TEST(PrefStorePersist, FlushCommitsWritesSinceTheLastFrame) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    auto s = PrefStore::open(dir.path());
    s->set_int("Coins", 1200);
    s->end_frame();
    s->set_int("Coins", 1300);
    s->set_string("Name", "x");
    s->flush();

    // Read through a connection of our own while the store is still open.
    sqlite3* db = nullptr;
    // A separate connection sees only committed rows, so the check cannot be satisfied by values
    // the store merely holds in memory.
    ASSERT_EQ(sqlite3_open_v2((dir.path() / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, kind, ivalue, svalue FROM prefs ORDER BY key", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // A NULL column gives a null pointer, shown as "NULL"; numbers are converted to text. The
        // expected rows thus show that a number has kind 0 and no svalue, and a string kind 1 and
        // no ivalue.
        auto text = [&](int col) {
            const auto* t = sqlite3_column_text(stmt, col);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL");
        };
        rows.push_back(text(0) + "|" + text(1) + "|" + text(2) + "|" + text(3));
    }
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Copied into a string before the finalize, which ends the life of SQLite's text.
    const std::string mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    EXPECT_EQ(rows, (std::vector<std::string>{"Coins|0|1300|NULL", "Name|1|NULL|x"}));
    EXPECT_EQ(mode, "wal");
}

TEST(PrefStorePersist, AFailedCommitIsRetriedAndLosesNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path file = dir.path() / "prefs.sqlite3";
    auto s = PrefStore::open(dir.path());
    s->set_int("Coins", 1);
    s->flush();

    // Another connection holds the write lock longer than the writer waits.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &blocker), SQLITE_OK);
    // IMMEDIATE takes the write lock now; a plain BEGIN would take none until its first write and
    // would not block the store.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->set_int("Coins", 2);
    s->set_string("Name", "kept");
    s->flush();  // the commit fails (locked); flush must still return
    ASSERT_EQ(sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(blocker);

    s->set_int("Other", 3);
    s.reset();  // the destructor's flush retries the failed batch with the new one

    auto reopened = PrefStore::open(dir.path());
    // Coins must be 2, from the failed batch, not the 1 committed before the lock.
    EXPECT_EQ(reopened->entries(), (Entries{{"Coins", 2}, {"Name", std::string("kept")}, {"Other", 3}}));
}

// ---- Files that are not a usable store ----

struct BadFile {
    // make receives the path where the store expects its file and puts the unusable thing there.
    // The name becomes the test's suffix.
    const char* name;
    std::function<void(const fs::path& file)> make;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the
// object's raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class PrefStoreBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(PrefStoreBadFile, IsMovedAsideWithANoteAndTheStoreStartsFresh) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path file = dir.path() / "prefs.sqlite3";
    GetParam().make(file);
    // An ASSERT inside make returns only from make, so the test has to stop here itself.
    if (HasFatalFailure()) return;
    // This follows links: a link to an existing store counts as regular and its target's bytes are
    // compared, while a directory or a dangling link has no bytes to compare.
    const bool regular = fs::is_regular_file(file);
    const std::string original = regular ? read_file(file) : "";
    const bool had_wal = fs::exists(dir.path() / "prefs.sqlite3-wal");
    const std::string original_wal = had_wal ? read_file(dir.path() / "prefs.sqlite3-wal") : "";

    std::vector<std::string> notes;
    auto s = PrefStore::open(dir.path(), &notes);
    ASSERT_TRUE(s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("moved aside to prefs.sqlite3.corrupt-"), std::string::npos) << notes[0];
    EXPECT_EQ(notes[0].find('\n'), std::string::npos) << notes[0];
    EXPECT_TRUE(s->entries().empty());

    const auto moved = moved_aside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    if (regular) {
        EXPECT_EQ(read_file(moved[0]), original);  // moved as found, not rewritten
    }
    // A log beside the bad file must travel with it under the same new name, so that the pair
    // stays together and the fresh store does not meet a foreign log.
    if (had_wal) {
        fs::path wal = moved[0];
        wal += "-wal";
        EXPECT_EQ(read_file(wal), original_wal);
    }

    s->set_int("Coins", 77);
    // Closed explicitly first, because assigning the result of open directly would open the second
    // store before destroying the first.
    s.reset();
    notes.clear();
    s = PrefStore::open(dir.path(), &notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(s->get_int("Coins"), 77);
    EXPECT_EQ(moved_aside(dir.path()).size(), 1u);
    // The fresh store is a file of the data directory; a link led nowhere new.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    // Same path as the DanglingLink case builds. Opening through that link could have created its
    // target, so the target must still be absent.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / (dir.path().filename().string() + "-gone.db")));
    const fs::path elsewhere = dir.path().parent_path() / (dir.path().filename().string() + "-elsewhere");
    if (fs::exists(elsewhere)) {
        // Only the LinkOutOfTheDirectory case makes this directory. Its value is still 3 although
        // 77 was saved above, so nothing was written through the link. The temporary store closes
        // at the end of the statement, before the directory is removed.
        EXPECT_EQ(PrefStore::open(elsewhere)->get_int("Coins"), 3);
        fs::remove_all(elsewhere);
    }
}

// Returns at least size bytes, ending on a whole line: garbage(10) gives the 17 bytes of "not a
// database 0" and its newline. The output is the same on every call, so tests can build the
// expected contents again.
std::string garbage(std::size_t size) {
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i)
        out += "not a database " + std::to_string(i * 7919) + "\n";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefStoreBadFile,
    ::testing::Values(
        BadFile{"Garbage",
                [](const fs::path& file) {
                    // The log is garbage too, which lets the test check that side files are moved
                    // along.
                    write_file(file, garbage(5000));
                    fs::path wal = file;
                    wal += "-wal";
                    write_file(wal, garbage(700));
                }},
        BadFile{"ForeignSchema",
                [](const fs::path& file) {
                    // A sound SQLite database, but one without a prefs table.
                    run_sql(file,
                            "CREATE TABLE scores(id INTEGER, name TEXT); INSERT INTO scores VALUES(1, 'x');");
                }},
        BadFile{"PrefsTableWithOtherColumns",
                [](const fs::path& file) {
                    run_sql(file,
                            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER);"
                            "INSERT INTO prefs VALUES('Coins', 5);");
                }},
        BadFile{"RowOfUnknownKind",
                [](const fs::path& file) {
                    // The columns match the store's own, so only the row can give it away: kind 7
                    // is neither of the two that the store writes.
                    run_sql(
                        file,
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, ivalue INTEGER, svalue TEXT);"
                        "INSERT INTO prefs VALUES('Coins', 7, 5, NULL);");
                }},
        BadFile{"DamagedPage",
                [](const fs::path& file) {
                    {
                        // The inner block closes the store, so its data is in the main file before
                        // the size is checked and the damage done.
                        auto s = PrefStore::open(file.parent_path());
                        for (int i = 0; i < 400; ++i)
                            s->set_string("key" + std::to_string(i), std::string(100, 'v'));
                    }
                    // The 400 values alone are 40,000 bytes, so the file should pass 16,384 and
                    // the block overwritten below lies well inside it.
                    ASSERT_GT(fs::file_size(file), 4u * 4096);
                    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
                    // Overwrites bytes 8192 to 12287 and leaves the header and the start of the
                    // file intact, so the damage is not visible from the header alone.
                    f.seekp(2 * 4096);
                    const std::string junk = garbage(4096).substr(0, 4096);
                    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                }},
        BadFile{"DirectoryInTheWay", [](const fs::path& file) { fs::create_directory(file); }},
        BadFile{"OneByte", [](const fs::path& file) { write_file(file, "x"); }},
        BadFile{"HeaderOnly",
                [](const fs::path& file) { write_file(file, std::string("SQLite format 3\0", 16)); }},
        BadFile{"DanglingLink",
                [](const fs::path& file) {
                    // To a file in a directory that exists, outside the data directory.
                    fs::create_symlink(file.parent_path().parent_path() /
                                           (file.parent_path().filename().string() + "-gone.db"),
                                       file);
                }},
        BadFile{"LinkOutOfTheDirectory",
                [](const fs::path& file) {
                    // A store elsewhere, sound but not ours to use: it stays untouched.
                    const fs::path elsewhere = file.parent_path().parent_path() /
                                               (file.parent_path().filename().string() + "-elsewhere");
                    fs::create_directories(elsewhere);
                    // The temporary store is destroyed at the end of this statement, which saves
                    // the value before the link to its file is made.
                    PrefStore::open(elsewhere)->set_int("Coins", 3);
                    fs::create_symlink(elsewhere / "prefs.sqlite3", file);
                }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PrefStoreBadFileAgain, ASecondBadFileDoesNotReplaceTheFirstMovedAside) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path file = dir.path() / "prefs.sqlite3";
    write_file(file, "first " + garbage(3000));
    // Moves the first file aside and closes the fresh store made in its place, which the second
    // bad file then overwrites.
    PrefStore::open(dir.path()).reset();
    for (const char* side : {"-wal", "-shm"}) {
        fs::path p = file;
        p += side;
        // Clears any side files of the fresh store, so that the second bad file stands alone;
        // removing one that does not exist is no error.
        fs::remove(p);
    }
    write_file(file, "second " + garbage(3000));
    std::vector<std::string> notes;
    auto s = PrefStore::open(dir.path(), &notes);
    EXPECT_EQ(notes.size(), 1u);

    const auto moved = moved_aside(dir.path());
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {read_file(moved[0]), read_file(moved[1])};
    // The order of the moved names need not be the order of the moves, so the contents are sorted
    // before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first " + garbage(3000), "second " + garbage(3000)}));
}

// A path beneath a regular file cannot be created by any user, root included, so this needs no
// change of permissions. The store must still work for the session, and the file in the way must
// keep its contents.
TEST(PrefStoreNoDisk, ADirectoryThatCannotBeCreatedKeepsTheStoreInMemory) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    write_file(dir.path() / "blocker", "a file, not a directory");

    std::vector<std::string> notes;
    auto s = PrefStore::open(dir.path() / "blocker" / "prefs", &notes);
    ASSERT_TRUE(s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("will not be saved"), std::string::npos) << notes[0];
    s->set_int("Coins", 5);
    s->end_frame();
    s->flush();
    EXPECT_EQ(s->get_int("Coins"), 5);
    EXPECT_EQ(read_file(dir.path() / "blocker"), "a file, not a directory");
}

}  // namespace
}  // namespace bl
