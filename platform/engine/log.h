#pragma once

#include <string>
#include <vector>

namespace bl {

/// The platform log: lines kept for the console (drained by it), echoed to
/// standard error in debug builds.
class Log {
public:
    void write(std::string line);
    /// Lines since the last drain.
    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<std::string> drain();
    void set_echo(bool echo) { echo_ = echo; }

private:
    std::vector<std::string> lines_;
#ifdef NDEBUG
    bool echo_ = false;
#else
    bool echo_ = true;
#endif
};

}  // namespace bl
