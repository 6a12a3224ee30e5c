// The replay file: what the game writes reads back exactly, and anything
// else is refused with the line that is wrong. The ghost file: damage of any
// byte is found.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "game/level/replay.h"

namespace {

using game::Replay;
using game::ReplayItem;

// Builds the replay the tests below share. Its timeline has seven items: 120 steps, 1 step,
// revive, controls, torque, reset, 7 steps. The expected line numbers, step totals and timeline
// indices further down are counted from this, so a change here means recounting them.
Replay sample() {
    Replay r;
    r.game = "0.1.0";
    r.course.kind = game::ReplayCourse::Kind::MR;
    r.course.level = 6;
    r.car = 4;
    r.controls = 1;
    r.layout = "0123456789abcdef";
    r.torque = 1700;
    game::StepInput a;
    a.accelerate = true;
    // add_step lengthens the last item while the input stays the same, so this loop leaves one
    // item with a count of 120.
    for (int i = 0; i < 120; ++i) r.add_step(a);
    game::StepInput b = a;
    b.left = true;
    b.tilt = -0.0f;  // the sign of a zero steers differently: it must survive
    b.wheel = 0.1f;
    r.add_step(b);
    // Items that are not steps go straight into the timeline and add nothing to steps(), but their
    // place between the runs of steps is part of the replay.
    r.timeline.push_back(ReplayItem::of(ReplayItem::Kind::Revive));
    ReplayItem c = ReplayItem::of(ReplayItem::Kind::Controls);
    c.controls = 2;
    r.timeline.push_back(c);
    ReplayItem t = ReplayItem::of(ReplayItem::Kind::Torque);
    t.torque = 3000;
    r.timeline.push_back(t);
    r.timeline.push_back(ReplayItem::of(ReplayItem::Kind::Reset));
    game::StepInput d;
    d.brake = true;
    d.right = true;
    // This value and those of the result below need all their bits kept, so a writer that rounded
    // its decimals would be caught.
    d.tilt = 0.333333343f;
    d.stick = -0.75f;
    for (int i = 0; i < 7; ++i) r.add_step(d);
    r.result.finished = true;
    // The step of the result has to equal the steps of the timeline, here 120 + 1 + 7 = 128, or
    // the parser refuses the file. Set it after the last add_step.
    r.result.step = r.steps();
    r.result.position = {12.3456789f, 0.799987f, -301.000031f};
    r.result.rotation = {-0.0f, 0.7071068f, 1e-30f, 0.7071067f};
    return r;
}

TEST(ReplayFile, WhatIsWrittenReadsBackBitForBit) {
    const Replay r = sample();
    EXPECT_EQ(r.timeline.size(), 7u);  // 120 alike steps are one run
    const std::string text = game::format_replay(r);
    game::ReplayRead back = game::parse_replay(text);
    // An assertion that stops the test, since the lines below dereference the replay.
    ASSERT_TRUE(back.replay) << back.error << "\n" << text;
    // Writing the parsed replay again and comparing the text covers every field that is written,
    // including those with no check of their own below.
    EXPECT_EQ(game::format_replay(*back.replay), text);
    const Replay& b = *back.replay;
    EXPECT_TRUE(b.course == r.course);
    EXPECT_EQ(b.steps(), 128);
    // -0.0f == 0.0f holds, so a plain comparison would pass with the sign lost; signbit sees it.
    EXPECT_TRUE(std::signbit(b.timeline[1].input.tilt));
    EXPECT_EQ(b.timeline.back().input.stick, -0.75f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.result.rotation.z), std::bit_cast<std::uint32_t>(1e-30f));
    // sample() never sets the frame, so this is the default of a new Replay, come back through the
    // file as exactly the same double.
    EXPECT_EQ(b.frame, 1.0 / 60);
    EXPECT_NE(text.find("level mr 7\n"), std::string::npos) << "levels are written as players count them";
}

TEST(ReplayFile, CommentsBlankLinesAndWindowsLineEndsAreRead) {
    std::string text = game::format_replay(sample());
    std::string crlf;
    for (char ch : text) {
        // Each line end becomes trailing spaces, a comment, a CRLF and then an empty CRLF line, so
        // one input covers all three allowances on every line, header and result included.
        if (ch == '\n') crlf += "   # a note\r\n\r\n";
        else crlf += ch;
    }
    EXPECT_TRUE(game::parse_replay(crlf).replay) << game::parse_replay(crlf).error;
}

TEST(ReplayFile, AnythingElseIsRefusedWithTheLineThatIsWrong) {
    const std::string good = game::format_replay(sample());
    // Swaps the first occurrence only: "controls 1" is the header's, not the later change in the
    // timeline. Text that is not found fails the test and gives the file back unchanged, because
    // replace() at npos would throw.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "empty"},
        {"hello\n", "line 1: not a replay file (expected \"brisklane-replay 1\")"},
        {with("brisklane-replay 1", "brisklane-replay 2"),
         "line 1: a replay of format version 2; this game reads version 1"},
        {with("car 4\n", ""), "line 8: the header has no car line"},
        {with("car 4\n", "car 4\ncar 4\n"), "line 5: car is given twice"},
        {with("car 4", "car 9"), "line 4: car needs a car index, 0 to 8"},
        {with("level mr 7", "level mr 20"), "line 3: there is no level '20' (levels are 1 to 19)"},
        {with("level mr 7", "course 12345"),
         "line 3: course needs the course's content hash (16 hexadecimal digits)"},
        {with("controls 1", "controls 3"), "line 5: controls needs 0 (buttons), 1 (tilt) or 2 (wheel)"},
        {with("frame 0x1.1111111111111p-6", "frame 5"),
         "line 7: frame needs the seconds of a frame, more than 0 and at most 0.1"},
        {with("torque 0x1.a9p+10", "torque nan"), "line 8: torque needs the engine torque, 0 to 1000000"},
        {with("steps\n", "step\n"), "line 9: unknown statement 'step' in the header"},
        {with("120 a\n", "120 x\n"), "line 10: a count of steps needs its keys: '-' or some of a, b, l, r"},
        {with("120 a\n", "120 aa\n"), "line 10: a count of steps needs its keys: '-' or some of a, b, l, r"},
        {with("120 a\n", "0 a\n"), "line 10: the count '0' is not 1 to 36000"},
        {with("120 a\n", "36001 a\n"), "line 10: the count '36001' is not 1 to 36000"},
        {with("120 a\n", "120 a tilt 2\n"), "line 10: tilt needs a number from -1 to 1"},
        {with("120 a\n", "120 a spin 1\n"), "line 10: unknown or repeated word 'spin' after the keys"},
        {with("120 a\n", "120 a stick -1.5\n"), "line 10: stick needs a number from -1 to 1"},
        {with("120 a\n", "120 a stick 0 stick 0\n"),
         "line 10: unknown or repeated word 'stick' after the keys"},
        {with("revive\n", "revive now\n"), "line 12: revive takes nothing after it"},
        {with("revive\n", "jump\n"), "line 12: unknown statement 'jump'"},
        {with("result finished 128", "result finished 127"),
         "line 17: the result names step 127 but the steps cover 128"},
        {with(" rot ", " rotation "),
         "line 17: result needs finished or unfinished, a step, pos X Y Z and rot X Y Z W"},
        {with(" pos 0x", " pos 1e999 0x"),
         "line 17: result needs finished or unfinished, a step, pos X Y Z and rot X Y Z W"},
        {good + "7 a\n", "line 19: nothing may follow the result"},
        {good.substr(0, good.find("result")), "the file ends before its result (is it cut short?)"},
        {good.substr(0, good.find("steps")), "the file ends in its header (is it cut short?)"},
        {with("car 4", std::string("car 4") + std::string(300, ' ')),
         "line 4: the line is longer than 256 characters"},
        {with("car 4", std::string("car\0 4", 6)), "not a text file"},
        {std::string(game::kMaxReplayBytes + 1, '#'), "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        game::ReplayRead r = game::parse_replay(c.text);
        EXPECT_FALSE(r.replay) << c.error;
        // Messages are compared whole, so rewording one in the parser means changing it here too.
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ReplayFile, AnUnfinishedRunAtStepZeroIsARunThatNeverMoved) {
    Replay r = sample();
    r.timeline.clear();
    // A default result is unfinished at step 0, which agrees with the empty timeline.
    r.result = {};
    EXPECT_TRUE(game::parse_replay(game::format_replay(r)).replay);
    r.result.finished = true;
    EXPECT_EQ(game::parse_replay(game::format_replay(r)).error, "line 10: a run finished at step 0");
}

TEST(ReplayFile, TruncateKeepsTheFirstStepsAndWhatCameBetweenThem) {
    Replay r = sample();  // 120 a, 1 al, revive, controls, torque, reset, 7 br
    // 121 is exactly the first two runs. The cut falls on the border between items, so the revive
    // and the changes after it go too.
    r.truncate(121);
    EXPECT_EQ(r.steps(), 121);
    ASSERT_EQ(r.timeline.size(), 2u);  // what came after the 121st step is gone
    r = sample();
    // 125 falls inside the last run: 121 steps come before it, so its count drops from 7 to 4 and
    // the items between the runs stay.
    r.truncate(125);
    EXPECT_EQ(r.steps(), 125);
    EXPECT_EQ(r.timeline.size(), 7u);
    EXPECT_EQ(r.timeline.back().count, 4);
    // Cuts the already shortened replay again, this time inside the first run, so a single item is
    // left.
    r.truncate(50);
    ASSERT_EQ(r.timeline.size(), 1u);
    EXPECT_EQ(r.timeline[0].count, 50);
}

// A ghost of 40 poses with a different value in each field, so that fields swapped in reading
// would show.
game::GhostTrack sample_track() {
    game::GhostTrack t;
    t.replay_hash = 0x1122334455667788ull;
    t.course = "level gt 3";
    t.layout = "fedcba9876543210";
    t.car = 8;
    // Whole and half numbers are exact in a float, so the test can compare with equality: the last
    // pose has z = 39 * 0.5 = 19.5.
    for (int i = 0; i < 40; ++i)
        t.poses.push_back(
            {{static_cast<float>(i), 0.8f, static_cast<float>(i) * 0.5f}, {0, 0.1f, 0, 0.995f}});
    return t;
}

TEST(GhostFile, ReadsBackAndEveryDamagedByteIsFound) {
    const std::string bytes = game::format_ghost(sample_track());
    std::string error;
    auto t = game::parse_ghost(bytes, error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->replay_hash, 0x1122334455667788ull);
    EXPECT_EQ(t->course, "level gt 3");
    EXPECT_EQ(t->layout, "fedcba9876543210");
    EXPECT_EQ(t->car, 8);
    ASSERT_EQ(t->poses.size(), 40u);
    EXPECT_EQ(t->poses[39].position.z, 19.5f);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string bad = bytes;
        // XOR with 0x20 flips one bit, so the byte is different whatever it held and no round of
        // the loop tests an undamaged file.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        EXPECT_FALSE(game::parse_ghost(bad, error)) << "byte " << i;
    }
    // Cut files: empty, a few bytes, half, and one byte short of whole.
    for (std::size_t n : {std::size_t{0}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(game::parse_ghost(bytes.substr(0, n), error)) << n << " bytes";
    // A surplus byte at the end is refused as well, so the length must match exactly.
    EXPECT_FALSE(game::parse_ghost(bytes + "x", error));
}

}  // namespace
