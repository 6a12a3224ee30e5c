#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/reflect.h"

namespace bl {

/// Deepest nesting of arrays and objects that `JsonNode::parse` accepts.
inline constexpr std::size_t max_json_depth = 256;

/// A read-only view of one node of a parsed JSON document. Copies are cheap:
/// every node shares the document, which lives as long as any node of it.
/// A "none" node stands for something absent (a missing member, an index out
/// of range); every query on it answers empty, so lookups can be chained.
class JsonNode {
public:
    /// A none node.
    JsonNode() = default;

    /// Parses a whole document (no comments, nothing after the value). On
    /// failure returns nullopt and, when `error` is given, stores why there.
    /// Never throws for bad input; documents nested deeper than
    /// `max_json_depth` are refused.
    static std::optional<JsonNode> parse(std::string_view text, std::string* error = nullptr);

    /// Absent: not part of any document.
    bool is_none() const { return node_ == nullptr; }
    /// The JSON literal null (a none node is not null).
    bool is_null() const;
    bool is_object() const;
    bool is_array() const;
    bool is_string() const;

    /// The member `name` of an object; none when absent or when this is no object.
    JsonNode operator[](std::string_view name) const;
    /// Element `index` of an array; none when out of range or when this is no array.
    JsonNode at(std::size_t index) const;
    /// Elements of an array or members of an object; 0 for anything else.
    std::size_t count() const;
    /// The elements of an array, or the member values of an object in document
    /// order; empty for anything else.
    std::vector<JsonNode> children() const;

    /// The text of a string node; nullopt for none and for every other type.
    std::optional<std::string> string_value() const;
    /// The node as compact JSON text (non-ASCII kept as UTF-8, invalid UTF-8
    /// replaced by U+FFFD); empty for none.
    std::string json_text() const;

private:
    using Document = nlohmann::ordered_json;
    JsonNode(std::shared_ptr<const Document> document, const Document* node)
        : document_(std::move(document)), node_(node) {}

    std::shared_ptr<const Document> document_;
    const Document* node_ = nullptr;
};

/// A parsed JSON document shows as its compact text; a text sets it by parsing.
template <> struct FieldTraits<JsonNode> {
    static Value to_value(const JsonNode& n) { return n.is_none() ? Value() : Value(Shown{n.json_text()}); }
    static bool from_value(const Value& v, const Resolver&, JsonNode& out) {
        if (v.is_none()) return out = JsonNode(), true;
        auto text = v.get_if<std::string>();
        if (!text) return false;
        auto parsed = JsonNode::parse(*text);
        if (!parsed) return false;
        out = std::move(*parsed);
        return true;
    }
};

}  // namespace bl
