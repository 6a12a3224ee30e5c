// The shelf of small files the game keeps its replays on: what is put is
// there at once and on disk soon after, whole; what is on disk is read when
// the shelf opens; a folder that cannot be written costs only the files put.
#include "platform/io/file_shelf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/io/content_hash.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// non-empty text also proves that the file is there.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The limits are kept low so that a test can cross them with a handful of tiny files. A test that
// needs other names or limits changes its own copy before it opens the shelf.
bl::FileShelf::Options replay_options() {
    bl::FileShelf::Options o;
    o.preload = {".best.replay"};
    o.max_file_bytes = 1000;
    o.max_files = 3;
    return o;
}

TEST(FileShelf, WhatIsPutIsThereAtOnceAndOnDiskWholeAndReadAtTheNextOpening) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    {
        // This shelf closes at the end of the block, before the folder is listed and opened again,
        // so the second shelf can know only what reached the disk.
        bl::FileShelf shelf(folder, replay_options());
        shelf.wait_ready();
        shelf.put("gt-01.best.replay", "first");
        // A second put under the same name replaces the first, both in what get() returns and in
        // the file found after the flush.
        shelf.put("gt-01.best.replay", "second");
        shelf.put("gt-01.last.replay", "last");
        auto f = shelf.get("gt-01.best.replay");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->bytes, "second");
        // The stored hash belongs to the bytes now held: it equals that of a fresh ContentHash fed
        // the same text, not that of "first".
        EXPECT_EQ(f->hash, bl::ContentHash().bytes("second").value());
        // put() alone does not promise a file on disk yet, so the folder is read only after
        // flush() returns.
        shelf.flush();
        EXPECT_EQ(read(folder / "gt-01.best.replay"), "second");
        EXPECT_TRUE(shelf.drain_notes().empty());
    }
    // Three puts under two names must leave two files. The leading dot is how the shelf's
    // temporary files and journals are told from kept files.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_NE(e.path().filename().string().front(), '.') << "a temporary file was left: " << e.path();
    }
    EXPECT_EQ(files, 2u);
    bl::FileShelf again(folder, replay_options());
    again.wait_ready();
    ASSERT_TRUE(again.get("gt-01.best.replay"));
    EXPECT_EQ(again.get("gt-01.best.replay")->bytes, "second");
    // The file is on disk, as the count of 2 showed, but its name does not end in the one preload
    // entry ".best.replay", so opening passes it over.
    EXPECT_FALSE(again.get("gt-01.last.replay")) << "only the names asked for are read";
}

TEST(FileShelf, AFolderThatCannotBeWrittenCostsOnlyThePutFilesWithAReason) {
    bl::test::TempDir tmp;
    const fs::path blocked = tmp.path() / "replays";
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // shelf opens. A regular file in the folder's place stops the folder from being made whatever
    // rights the test runs with, which permission bits would not do for root.
    std::ofstream(blocked) << "a file where the folder should be";
    bl::FileShelf shelf(blocked, replay_options());
    shelf.wait_ready();
    shelf.put("gt-02.best.replay", "run");
    // This target lies outside the shelf's folder, and "elsewhere" does not exist yet. It must be
    // made and written even though the shelf's own folder cannot be.
    shelf.write_to(tmp.path() / "elsewhere" / "run.replay", "run");
    shelf.flush();
    ASSERT_TRUE(shelf.get("gt-02.best.replay")) << "kept for this run of the game";
    std::vector<std::string> notes = shelf.drain_notes();
    // Only the put leaves a note. Neither opening the shelf on a blocked path nor the write
    // elsewhere adds one.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("gt-02.best.replay not saved: its folder cannot be made"), std::string::npos)
        << notes[0];
    EXPECT_EQ(read(tmp.path() / "elsewhere" / "run.replay"), "run");
    EXPECT_EQ(read(blocked), "a file where the folder should be");
}

TEST(FileShelf, AFolderOrFileThatLinksOutOfItsRootIsRefusedWithANote) {
    // These are two separate directories, so whatever lies in the second is outside the root set
    // below.
    bl::test::TempDir data, outside;
    std::ofstream(outside.path() / "gt-01.best.replay") << "someone else's";
    const fs::path folder = data.path() / "replays";
    fs::create_directory_symlink(outside.path(), folder);
    bl::FileShelf::Options o = replay_options();
    // The root is what links are measured against. Without it set here, the test would depend on
    // the default.
    o.root = data.path();
    {
        bl::FileShelf shelf(folder, o);
        shelf.wait_ready();
        // The file exists behind the link and has a name that is preloaded, so the refusal of the
        // link is what keeps it off the shelf.
        EXPECT_FALSE(shelf.get("gt-01.best.replay")) << "read through a link out";
        shelf.put("gt-02.best.replay", "mine");
        shelf.flush();
        EXPECT_TRUE(shelf.get("gt-02.best.replay")) << "kept for this run of the game";
        // Opening and the failed put each leave a note. They are joined into one text so that the
        // checks do not depend on their order.
        std::string all;
        for (const auto& n : shelf.drain_notes()) all += n + "\n";
        EXPECT_NE(
            all.find("replays is a link out of the data directory; nothing is read from it or kept in it"),
            std::string::npos)
            << all;
        EXPECT_NE(all.find("gt-02.best.replay not saved: its folder is a link out of the data directory"),
                  std::string::npos)
            << all;
    }
    EXPECT_FALSE(fs::exists(outside.path() / "gt-02.best.replay")) << "written through a link out";
    EXPECT_EQ(read(outside.path() / "gt-01.best.replay"), "someone else's");

    // A link that stays inside is the folder it leads to; a file in it that
    // links out is left unread.
    fs::remove(folder);
    // Removing the symlink took away the link alone, not the directory it led to, so the outside
    // file is still there for the second link below.
    fs::create_directories(data.path() / "kept");
    fs::create_directory_symlink(data.path() / "kept", folder);
    std::ofstream(data.path() / "kept" / "gt-03.best.replay") << "inside";
    // The name matches the preload and the target is a readable regular file, so nothing but where
    // the link leads can keep it unread.
    fs::create_symlink(outside.path() / "gt-01.best.replay", data.path() / "kept" / "gt-04.best.replay");
    bl::FileShelf shelf(folder, o);
    shelf.wait_ready();
    ASSERT_TRUE(shelf.get("gt-03.best.replay"));
    EXPECT_EQ(shelf.get("gt-03.best.replay")->bytes, "inside");
    EXPECT_FALSE(shelf.get("gt-04.best.replay"));
    // Writing follows the inner link too: the file put through "replays" is found under "kept".
    shelf.put("gt-05.best.replay", "also inside");
    shelf.flush();
    EXPECT_EQ(read(data.path() / "kept" / "gt-05.best.replay"), "also inside");
    std::string all;
    for (const auto& n : shelf.drain_notes()) all += n + "\n";
    EXPECT_NE(all.find("gt-04.best.replay is a link out of the data directory; left unread"),
              std::string::npos)
        << all;
}

// The process id of a child that has come and gone.
pid_t dead_pid() {
    // The child is waited for because an ended child that nobody has collected still holds its
    // process id and would look alive to a check by id.
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or print a second time.
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

TEST(FileShelf, FilesPutTogetherAreWrittenAsOne) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    bl::FileShelf::Options o = replay_options();
    o.preload = {".best.replay", ".best.ghost"};
    {
        bl::FileShelf shelf(folder, o);
        shelf.wait_ready();
        // The ticket stands for the whole set. written() is asked about it only after the flush,
        // while get() already finds the files before that.
        const std::uint64_t ticket =
            shelf.put_together({{"gt-01.best.ghost", "ghost"}, {"gt-01.best.replay", "run"}});
        EXPECT_EQ(shelf.get("gt-01.best.replay")->bytes, "run") << "there at once";
        shelf.flush();
        EXPECT_TRUE(shelf.written(ticket));
        EXPECT_EQ(shelf.names(), (std::vector<std::string>{"gt-01.best.ghost", "gt-01.best.replay"}));
        // A set with a name the shelf refuses is refused whole, and done at once.
        const std::uint64_t refused = shelf.put_together({{"gt-02.best.ghost", "g"}, {"../escape", "r"}});
        // No flush comes before this check: a refused set has no work waiting, so its ticket
        // counts as done from the start. The valid name in the set is not kept either.
        EXPECT_TRUE(shelf.written(refused));
        EXPECT_FALSE(shelf.get("gt-02.best.ghost"));
    }
    EXPECT_EQ(read(folder / "gt-01.best.ghost"), "ghost");
    EXPECT_EQ(read(folder / "gt-01.best.replay"), "run");
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();

    // A folder that cannot be written: the set's work is over all the same, each file noted.
    const fs::path blocked = tmp.path() / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    bl::FileShelf shelf(blocked, o);
    shelf.wait_ready();
    const std::uint64_t ticket = shelf.put_together({{"a.best.ghost", "g"}, {"a.best.replay", "r"}});
    shelf.flush();
    // written() says that the work on the set has ended, not that it succeeded: here neither file
    // could be saved, and each left its own note.
    EXPECT_TRUE(shelf.written(ticket));
    EXPECT_EQ(shelf.drain_notes().size(), 2u);
}

TEST(FileShelf, OpeningFinishesWhatAGoneGameLeftHalfWrittenAndRemovesItsTemporaries) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    fs::create_directories(folder);
    // The game was killed after its journal, before the second file.
    std::ofstream(folder / "gt-01.best.ghost") << "new ghost";
    // The ghost already has its new content while the replay is still the old one, so only the
    // journal can bring the pair back into step.
    std::ofstream(folder / "gt-01.best.replay") << "old run";
    const std::string dead = std::to_string(dead_pid());
    // After the header line, each entry is a name, a byte count and a newline, then exactly that
    // many bytes with nothing after them. "new ghost" is 9 bytes, so the next name follows it
    // directly; "new\nrun!" is 8 bytes, and its newline is content, not the end of the entry.
    std::ofstream(folder / (".together." + dead), std::ios::binary)
        << "brisklane-shelf-journal 1\ngt-01.best.ghost 9\nnew ghostgt-01.best.replay 8\nnew\nrun!";
    // Its temporary files, and those of a game still running (this one).
    std::ofstream(folder / (".gt-01.last.replay.tmp" + dead)) << "torn";
    // The process id at the end of the name decides what may be touched. This test's own process
    // is running, so both its temporary file and its journal must survive.
    const std::string alive = ".gt-02.last.replay.tmp" + std::to_string(getpid());
    std::ofstream(folder / alive) << "being written";
    std::ofstream(folder / (".together." + std::to_string(getpid()))) << "someone's journal";
    // A journal that is no journal is dropped, the files it names untouched.
    const std::string other = std::to_string(dead_pid());
    // The entry promises 99 bytes but only the 5 of "short" follow. Nothing of it may be applied,
    // so gt-03.best.replay must still read "kept".
    std::ofstream(folder / (".together." + other))
        << "brisklane-shelf-journal 1\ngt-03.best.replay 99\nshort";
    std::ofstream(folder / "gt-03.best.replay") << "kept";

    bl::FileShelf::Options o = replay_options();
    o.preload = {".best.replay", ".best.ghost"};
    bl::FileShelf shelf(folder, o);
    shelf.wait_ready();
    EXPECT_EQ(read(folder / "gt-01.best.replay"), "new\nrun!");
    EXPECT_EQ(shelf.get("gt-01.best.replay")->bytes, "new\nrun!") << "read after it was finished";
    EXPECT_EQ(shelf.get("gt-01.best.ghost")->bytes, "new ghost");
    EXPECT_EQ(read(folder / "gt-03.best.replay"), "kept");
    EXPECT_FALSE(fs::exists(folder / (".together." + dead)));
    EXPECT_FALSE(fs::exists(folder / (".together." + other)));
    EXPECT_FALSE(fs::exists(folder / (".gt-01.last.replay.tmp" + dead)));
    EXPECT_TRUE(fs::exists(folder / alive));
    EXPECT_TRUE(fs::exists(folder / (".together." + std::to_string(getpid()))));
    std::string all;
    for (const auto& n : shelf.drain_notes()) all += n + "\n";
    EXPECT_NE(all.find(".together." + other + " is no whole journal of files written together; removed"),
              std::string::npos)
        << all;
}

TEST(FileShelf, WhatCannotBeReadAtOpeningIsLeftAloneWithANote) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    fs::create_directories(folder);
    // One byte over max_file_bytes, which is 1000 here.
    std::ofstream(folder / "big.best.replay") << std::string(1001, 'x');
    ASSERT_EQ(::mkfifo((folder / "fifo.best.replay").c_str(), 0600), 0);  // no writer: must not wait on it
    // A directory with a matching name must not stop the regular file beside it from being read.
    fs::create_directories(folder / "dir.best.replay");
    std::ofstream(folder / "ok.best.replay") << "fine";
    bl::FileShelf::Options o = replay_options();
    // Four entries match the preload. With the usual limit of 3, reading could stop before it met
    // them all, and an expected note might be missing.
    o.max_files = 10;
    bl::FileShelf shelf(folder, o);
    shelf.wait_ready();
    EXPECT_TRUE(shelf.get("ok.best.replay"));
    EXPECT_FALSE(shelf.get("big.best.replay"));
    EXPECT_FALSE(shelf.get("fifo.best.replay"));
    const std::vector<std::string> notes = shelf.drain_notes();
    std::string all;
    for (const auto& n : notes) all += n + "\n";
    EXPECT_NE(all.find("big.best.replay is larger than 1000 bytes; left unread"), std::string::npos) << all;
    EXPECT_NE(all.find("fifo.best.replay is not a regular file; left unread"), std::string::npos) << all;
}

TEST(FileShelf, AFolderOfTooManyFilesOrBytesIsReadOnlyUpToItsLimits) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    fs::create_directories(folder);
    // Each file holds a single digit, so five files are five bytes. Both limits below count on
    // that.
    for (int i = 0; i < 5; ++i) std::ofstream(folder / (std::to_string(i) + ".best.replay")) << i;
    bl::FileShelf shelf(folder, replay_options());
    shelf.wait_ready();
    int read_in = 0;
    // Each file found adds one. Only the number is checked, not which files were taken.
    for (int i = 0; i < 5; ++i) read_in += shelf.get(std::to_string(i) + ".best.replay") != nullptr;
    EXPECT_EQ(read_in, 3);
    std::vector<std::string> notes = shelf.drain_notes();
    // One note covers the whole cut, although two files were left out.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("more than 3 files; the rest are left unread"), std::string::npos) << notes[0];

    bl::FileShelf::Options o = replay_options();
    // The count limit is raised above the five files so that the byte limit is the one reached:
    // two files of one byte fill it, and the third would pass it.
    o.max_files = 10;
    o.max_total_bytes = 2;  // each file holds one byte
    bl::FileShelf small(folder, o);
    small.wait_ready();
    read_in = 0;
    for (int i = 0; i < 5; ++i) read_in += small.get(std::to_string(i) + ".best.replay") != nullptr;
    EXPECT_EQ(read_in, 2);
    notes = small.drain_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("more than 2 bytes in all; the rest are left unread"), std::string::npos)
        << notes[0];
}

TEST(FileShelf, OnlyPlainFileNamesGoOnTheShelf) {
    bl::test::TempDir tmp;
    bl::FileShelf shelf(tmp.path() / "replays", replay_options());
    // Each name is both put and asked for, yet four notes come in all, one for each refused put.
    for (const char* bad : {"", "../escape", "a/b", ".hidden"}) {
        shelf.put(bad, "x");
        EXPECT_FALSE(shelf.get(bad)) << bad;
    }
    shelf.flush();
    EXPECT_EQ(shelf.drain_notes().size(), 4u);
    // From inside "replays", "../escape" would land here, so this is where a wrongly accepted name
    // would show.
    EXPECT_FALSE(fs::exists(tmp.path() / "escape"));
}

}  // namespace
