/*
 * Wraps nlohmann's ordered JSON in read-only nodes, each a shared owner of the document plus a
 * pointer into it. Parsing checks the nesting depth first, then parses without exceptions, and
 * only on failure parses again to obtain a message. Lookups return further nodes on the same
 * document, or a none node when there is nothing to point at, so a chain of them needs no checks
 * in between.
 */
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace bl {

namespace {

using Json = nlohmann::ordered_json;

// The depth of brackets outside strings. Runs before the parser so that a
// hostile document cannot drive the parser (or a later dump, which recurses)
// through unbounded nesting. Malformed text is left to the parser to report.
bool nesting_exceeds(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // In "a\"[" the escaped quote is skipped, so the string stays open and its bracket
                // is not counted.
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                // With a limit of 256, the 256th open bracket passes and the 257th is refused.
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                // The depth is unsigned, so a stray closing bracket at 0 would wrap it round.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}

// Accepts every event and keeps the parser's message; used only after a
// failed parse, so the fast path needs no exceptions and no second pass.
class ErrorCollector final : public nlohmann::json_sax<Json> {
public:
    std::string message;

    // Returning true from an event tells the parser to carry on.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override {
        // Copied into a string, because the exception is not kept beyond this call.
        message = ex.what();
        return false;
    }
};

std::string describe_parse_error(std::string_view text) {
    ErrorCollector collector;
    Json::sax_parse(text.begin(), text.end(), &collector);
    // The fallback keeps the error text from being empty when the second pass reports nothing.
    return collector.message.empty() ? std::string("the text is not a JSON document") : collector.message;
}

}  // namespace

std::optional<JsonNode> JsonNode::parse(std::string_view text, std::string* error) {
    if (nesting_exceeds(text, max_json_depth)) {
        if (error != nullptr) {
            *error = "JSON nesting is deeper than " + std::to_string(max_json_depth) + " levels";
        }
        return std::nullopt;
    }
    auto document =
        std::make_shared<Json>(Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false));
    // With exceptions off, the parser marks a failure by returning a discarded value.
    if (document->is_discarded()) {
        if (error != nullptr) *error = describe_parse_error(text);
        return std::nullopt;
    }
    // Taken before the call, because document is moved from there and arguments have no fixed
    // order of evaluation.
    const Json* root = document.get();
    return JsonNode(std::move(document), root);
}

// The null test comes first in these queries because a none node has no value to ask.
bool JsonNode::is_null() const { return node_ != nullptr && node_->is_null(); }
bool JsonNode::is_object() const { return node_ != nullptr && node_->is_object(); }
bool JsonNode::is_array() const { return node_ != nullptr && node_->is_array(); }
bool JsonNode::is_string() const { return node_ != nullptr && node_->is_string(); }

JsonNode JsonNode::operator[](std::string_view name) const {
    if (!is_object()) return {};
    const auto it = node_->find(name);
    if (it == node_->end()) return {};
    // Sharing document_ keeps the pointer valid after the parent node is gone; the document is
    // const here, so its values do not move.
    return JsonNode(document_, &*it);
}

JsonNode JsonNode::at(std::size_t index) const {
    // The library does not check the index of a const array, so it must be checked here.
    if (!is_array() || index >= node_->size()) return {};
    return JsonNode(document_, &(*node_)[index]);
}

std::size_t JsonNode::count() const {
    if (!is_array() && !is_object()) return 0;
    return node_->size();
}

std::vector<JsonNode> JsonNode::children() const {
    std::vector<JsonNode> out;
    if (!is_array() && !is_object()) return out;
    out.reserve(node_->size());
    // Iterating over an object yields its member values, without their names.
    for (const Json& child : *node_) out.push_back(JsonNode(document_, &child));
    return out;
}

std::optional<std::string> JsonNode::string_value() const {
    if (!is_string()) return std::nullopt;
    // Returns a copy, so the text outlives the document.
    return node_->get_ref<const Json::string_t&>();
}

std::string JsonNode::json_text() const {
    if (node_ == nullptr) return {};
    // An indent of -1 gives a single line; the library's default handler would throw on invalid
    // UTF-8.
    return node_->dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace bl
