#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bl::ads {

/// An ad request: the extras (key/value texts) sent to the ad network with a load.
class AdRequest {
public:
    /// Collects extras; a key added twice keeps the later value.
    class Builder {
    public:
        Builder& add_extra(std::string key, std::string value);
        AdRequest build() const;

    private:
        std::vector<std::pair<std::string, std::string>> extras_;
    };

    const std::vector<std::pair<std::string, std::string>>& extras() const { return extras_; }
    /// The value of extra `key`, if the request carries it.
    std::optional<std::string> extra(std::string_view key) const;

private:
    std::vector<std::pair<std::string, std::string>> extras_;
};

}  // namespace bl::ads
