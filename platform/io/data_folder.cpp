/*
 * Chooses the data folder from a non-empty override, else from where the executable lies: the
 * build tree first, then the installed layout. The overload without a path gathers the executable
 * and the environment value, and the other decides from its arguments alone, without touching the
 * disk.
 */
#include "platform/io/data_folder.h"

#include <cstdlib>
#include <system_error>

namespace bl {

std::filesystem::path executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

namespace {

/// Whether `p` lies inside folder `dir` (both absolute and normal).
bool lies_under(const std::filesystem::path& p, const std::filesystem::path& dir) {
    // An empty folder has no components to compare, so the loop would accept every path.
    if (dir.empty()) return false;
    auto d = dir.begin();
    auto q = p.begin();
    for (; d != dir.end(); ++d, ++q) {
        if (d->empty()) continue;  // a trailing separator
        if (q == p.end() || *q != *d) return false;
    }
    return true;
}

}  // namespace

DataFolder find_data_folder(const DataFolderRules& rules, const std::filesystem::path& exe,
                            const char* env_value) {
    if (env_value && *env_value) return {env_value, rules.env_override};
    if (exe.empty() || !exe.is_absolute()) return {{}, "nothing: the executable's place is unknown"};
    const std::filesystem::path self = exe.lexically_normal();
    // Whole components are compared, so "/a/build2/app" does not count as lying under "/a/build".
    if (!rules.build_tree.empty() && lies_under(self, rules.build_tree.lexically_normal()))
        return {rules.source_data, "the build tree"};
    // <prefix>/games/app -> <prefix>/share/games/app
    return {self.parent_path().parent_path() / rules.installed, "the installation"};
}

DataFolder find_data_folder(const DataFolderRules& rules) {
    const char* env = rules.env_override.empty() ? nullptr : std::getenv(rules.env_override.c_str());
    return find_data_folder(rules, executable_path(), env);
}

}  // namespace bl
