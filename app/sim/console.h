#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.h"
#include "platform/engine/value.h"

namespace sim {

/// One word of a scenario line.
struct Tok {
    std::string text;                ///< unquoted text
    bool quoted = false;             ///< written as "…"
    std::size_t begin = 0, end = 0;  ///< offsets of the word in the line
};

/// A line that cannot be understood or run: the run stops with exit status 2.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Splits a line into words; `#` at the start of a word starts a comment.
std::vector<Tok> tokenize(std::string_view line);

/// The scenario console: runs a scenario against the real game, headless.
/// Commands and queries of the subsystems are added through `add_command`
/// and `add_query`, each in its own file.
class Console {
public:
    using Args = std::vector<Tok>;
    /// A command: changes something; prints nothing unless it says so.
    using CommandFn = std::function<void(Console&, const Args&)>;
    /// A query: returns its VALUE for `QUERY = VALUE`.
    using QueryFn = std::function<std::string(Console&, const Args&)>;
    /// A listing: prints its own lines (`log: …`), no VALUE.
    using ListingFn = std::function<void(Console&, const Args&)>;

    Console(app::AppOptions options, std::ostream& out, std::ostream& err);
    ~Console();

    /// Runs every line of `in`; returns the exit status (0, 1 or 2). A read
    /// error is status 2, "brisklane: cannot read SOURCE: reason".
    int run(std::istream& in, std::string_view source = "standard input");

    /// `name` may be one word or two ("ads calls"). A set-up command works before `start`.
    void add_command(std::string name, CommandFn fn, bool setup = false);
    void add_query(std::string name, QueryFn fn, bool before_start = false);
    void add_listing(std::string name, ListingFn fn, bool before_start = false);

    // --- For commands ---------------------------------------------------------
    app::App& app() { return *app_; }
    bl::Engine& engine() { return app_->engine(); }
    std::ostream& out() { return out_; }
    [[noreturn]] static void fail(const std::string& reason) { throw LineError(reason); }
    /// A file a line names: a relative path is taken from the scenario's own
    /// folder when the scenario is a file, else from the working directory.
    std::filesystem::path resolve_path(const std::string& path) const;
    void set_base_folder(std::filesystem::path folder) { base_ = std::move(folder); }
    /// The longest stretch of time, in seconds, that one line may run the game
    /// for or wait (a day): a line that asks for more cannot run.
    static constexpr double max_seconds = 24 * 60 * 60;
    /// Plays one frame of `dt` seconds of real time.
    using FrameRunner = std::function<void(double dt)>;
    /// Runs `n` frames of the current frame length, as the frame runner plays them.
    void run_frames(long n);
    /// Runs `n` frames of the engine alone: the driving input stays as the
    /// caller set it (the autopilot's), whatever plays the console's frames.
    void run_engine_frames(long n);
    /// How the console's frames are played: by default the engine's frame
    /// alone; a window plays each as it does (its held keys, its input, the
    /// game), so that a key held down drives as a player's does.
    void set_frame_runner(FrameRunner runner) { runner_ = std::move(runner); }
    /// At most `frames` frames in the rest of the run: a line that would run
    /// more cannot run (status 2). For harnesses that run scenarios by the
    /// thousand (a fuzzer); a run has no such limit otherwise.
    void limit_frames(long frames) { frame_budget_ = frames; }
    double frame_length() const { return dt_; }
    /// The component a class word names: `CLASS`, `CLASS#N`, or `@NAME.CLASS`.
    bl::Component& component(std::string_view word);
    /// The object `@NAME` names (active or not).
    bl::SceneObject& object(std::string_view word);
    /// The player car: the first active object tagged "Player".
    bl::SceneObject& player();
    /// The N-th (1-based) active object tagged `tag`, or `@NAME`.
    bl::SceneObject& target(const Args& args, std::size_t at);
    /// Reads a PATH as `get` prints it.
    std::string get(std::string_view path);
    /// Converts an argument word into a value (integer, decimal, bool, text, vector, word).
    static bl::Value parse_value(const Tok& t);
    static long parse_long(const Tok& t);
    /// `[v, v, [v, …], …]`: a list, nested at most a few levels deep.
    static bl::Value parse_list(const std::string& s);
    static double parse_double(const Tok& t);

private:
    struct Entry {
        enum class Kind { Command, Query, Listing } kind;
        CommandFn command;
        QueryFn query;
        ListingFn listing;
        bool before_start = false;
    };
    const Entry* lookup(const Args& words, std::size_t& used) const;
    void run_line(const std::string& line, const Args& words);
    std::string query_value(const std::string& line, const Args& words, std::size_t from, std::size_t to);
    void expect(const std::string& line, const Args& words);
    void await(const std::string& line, const Args& words);
    /// Runs frames until `holds`, for at most `limit` seconds of wall-clock
    /// time: the frames run, or -1 when the time ran out first.
    long frames_until(double limit, const std::function<bool()>& holds);
    void add_builtins();
    void report_fail(const std::string& query, const std::string& actual, const std::string& expected);

    app::AppOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<app::App> app_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::filesystem::path base_;
    double dt_ = 1.0 / 60.0;
    FrameRunner runner_;
    long frame_budget_ = -1;  // none
    int line_no_ = 0;
    bool failed_ = false;
};

// Formatting shared by every query.
std::string format_float(double f);
std::string format_vec(bl::Vec3 v);
std::string format_quat(bl::Quat q);
std::string format_value(const bl::Value& v);
std::string quote(std::string_view s);

// Subsystem commands, each in its own file.
void add_level_commands(Console& c);
void add_ads_commands(Console& c);
void add_promo_commands(Console& c);
void add_driving_commands(Console& c);
void add_replay_commands(Console& c);

/// Opens a scenario file for reading; false with "cannot read FILE: reason"
/// in `error` (a directory, a missing or unreadable file).
bool open_script(const std::filesystem::path& file, std::ifstream& in, std::string& error);

/// `brisklane sim [--data-dir DIR] [--seed N] [FILE]`; returns the exit status.
int sim_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `brisklane course check FILE...`: drives each course with the autopilot
/// in the level scene, headless; returns the exit status (0 every course
/// finished, 1 one was not, 2 one was refused or the command is wrong).
int course_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sim
