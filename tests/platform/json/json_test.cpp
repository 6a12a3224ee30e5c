/*
 * Covers JsonNode: parsing text into a tree, walking it by name, index or child list, and writing
 * nodes back as text. Lookups that find nothing give a "none" node instead of failing, so chains
 * need no checks in between, and none stays distinct from a JSON null. Bad input comes back as an
 * empty optional with an error text. A node may outlive the root it was taken from.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bl {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
// caller gets a none node, so its lookups fail as ordinary checks instead of touching an empty
// optional.
JsonNode parse_ok(std::string_view text) {
    std::string error;
    auto node = JsonNode::parse(text, &error);
    EXPECT_TRUE(node.has_value()) << error;
    return node.value_or(JsonNode{});
}

// The null between two objects shows that it keeps its place: the second object is at index 2, not
// 1.
constexpr std::string_view kFeed = R"({
  "version": 2,
  "slots": [
    {"slotid": "ias_11", "adurl": "https://store.example/details?id=com.a", "imgurl": "http://cdn.example/a.png?17"},
    null,
    {"slotid": "ias_12", "adurl": "https://store.example/details?id=com.b", "imgurl": "http://cdn.example/b.png"}
  ]
})";

TEST(Json, MembersElementsAndStrings) {
    const JsonNode root = parse_ok(kFeed);
    ASSERT_TRUE(root.is_object());
    const JsonNode slots = root["slots"];
    ASSERT_EQ(slots.count(), 3u);

    EXPECT_EQ(slots.at(0)["slotid"].string_value(), "ias_11");
    EXPECT_EQ(slots.at(2)["adurl"].string_value(), "https://store.example/details?id=com.b");
    // A null element is present in the document, so it is null but not none; a missing one is the
    // reverse.
    EXPECT_TRUE(slots.at(1).is_null());
    EXPECT_FALSE(slots.at(1).is_none());

    // Absent things read as none, and chains through them stay none.
    EXPECT_TRUE(root["missing"].is_none());
    // The index one past the end of three elements.
    EXPECT_TRUE(slots.at(3).is_none());
    EXPECT_TRUE(root["missing"]["deeper"].at(0).is_none());
    EXPECT_FALSE(root["missing"].is_null());
    EXPECT_EQ(root["missing"].string_value(), std::nullopt);
    EXPECT_EQ(root["missing"].count(), 0u);

    // A value of another type is no string.
    EXPECT_EQ(root["version"].string_value(), std::nullopt);
    EXPECT_EQ(slots.string_value(), std::nullopt);
    // Members are looked up by name in objects only, elements by index in arrays only.
    EXPECT_TRUE(slots["slotid"].is_none());
    EXPECT_TRUE(root.at(0).is_none());
}

TEST(Json, ChildrenFollowDocumentOrder) {
    // The names are deliberately out of alphabetical order, so a tree that sorted its members
    // would give a, m, z and fail.
    const JsonNode root = parse_ok(R"({"z": "first", "a": "second", "m": ["x", "y"]})");
    std::vector<std::string> texts;
    for (const JsonNode& child : root.children()) texts.push_back(child.json_text());
    EXPECT_EQ(texts, (std::vector<std::string>{R"("first")", R"("second")", R"(["x","y"])"}));

    const JsonNode array = root["m"];
    ASSERT_EQ(array.children().size(), 2u);
    EXPECT_EQ(array.children()[1].string_value(), "y");
    // A string has no children, and neither does a node that belongs to no document.
    EXPECT_TRUE(root["z"].children().empty());
    EXPECT_TRUE(JsonNode{}.children().empty());
}

TEST(Json, JsonTextIsCompactAndKeepsMemberOrder) {
    const JsonNode root = parse_ok(kFeed);
    EXPECT_EQ(
        root["slots"].at(0).json_text(),
        R"({"slotid":"ias_11","adurl":"https://store.example/details?id=com.a","imgurl":"http://cdn.example/a.png?17"})");
    EXPECT_EQ(root["slots"].at(1).json_text(), "null");
    // None gives empty text, while a real null gives "null", so the two stay apart in written form
    // as well.
    EXPECT_EQ(root["missing"].json_text(), "");

    // Text written from nodes parses back to the same nodes.
    const std::string rebuilt = "{\"slots\":[" + root["slots"].at(2).json_text() + "]}";
    EXPECT_EQ(parse_ok(rebuilt)["slots"].at(0)["slotid"].string_value(), "ias_12");
}

TEST(Json, NonAsciiTextSurvivesAndEscapesAreDecoded) {
    const JsonNode root = parse_ok(R"({"name": "Gar\u00e7on \"ü\" \ud83d\ude97"})");
    EXPECT_EQ(root["name"].string_value(), "Gar\xC3\xA7on \"\xC3\xBC\" \xF0\x9F\x9A\x97");
    // Written text keeps such characters as plain UTF-8 and escapes only what needs it here, the
    // quotes.
    EXPECT_EQ(root.json_text(), "{\"name\":\"Gar\xC3\xA7on \\\"\xC3\xBC\\\" \xF0\x9F\x9A\x97\"}");
}

TEST(Json, MalformedDocumentsAreErrorsNotExceptions) {
    // The case with a zero byte passes its length of 14, since a string built from the bare
    // literal would end at that byte and test something else.
    const std::vector<std::string> cases = {
        "",
        "{",
        R"({"slots": [1, 2,]})",
        R"({"a": 1} trailing)",
        R"({'single': 1})",
        "// comment\n{}",
        R"({"bad": "\x"})",
        R"({"lone": "\ud800"})",
        std::string("{\"nul\": \"a\0b\"}", 14),
        "{\"utf8\": \"\xC3\x28\"}",  // invalid UTF-8 inside a string
        "{\"utf8\": \"\xFF\xFE\"}",
        "\"unterminated",
    };
    for (const auto& text : cases) {
        std::string error;
        std::optional<JsonNode> node;
        EXPECT_NO_THROW(node = JsonNode::parse(text, &error)) << text;
        EXPECT_FALSE(node.has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The error text is optional for the caller.
    EXPECT_FALSE(JsonNode::parse("[", nullptr).has_value());
}

TEST(Json, NestingLimitRefusesDeepDocuments) {
    // Builds depth opening brackets followed by as many closing ones, so the text is valid and
    // only its depth can be the reason for refusal.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit itself is still allowed; one level more is refused.
    EXPECT_TRUE(JsonNode::parse(nested(max_json_depth)).has_value());

    std::string error;
    EXPECT_FALSE(JsonNode::parse(nested(max_json_depth + 1), &error).has_value());
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;

    // A million levels (unclosed, too) end in an error, not a stack overflow.
    EXPECT_FALSE(JsonNode::parse(std::string(1'000'000, '['), &error).has_value());
    EXPECT_FALSE(JsonNode::parse(std::string(500'000, '{') + "\"a\":1", &error).has_value());
}

TEST(Json, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string deep_text(max_json_depth * 4, '[');
    // The string goes on after an escaped quote. A depth count that took \" for the end of the
    // string would count the three brackets behind it.
    const JsonNode root = parse_ok("{\"s\": \"" + deep_text + "\\\"[[[\"}");
    EXPECT_EQ(root["s"].string_value(), deep_text + "\"[[[");
}

TEST(Json, NodesKeepTheirDocumentAlive) {
    JsonNode entry;
    {
        const JsonNode root = parse_ok(kFeed);
        // The root and the array node go away at the end of this block; entry alone must keep the
        // parsed document in memory.
        entry = root["slots"].at(2);
    }
    EXPECT_EQ(entry["imgurl"].string_value(), "http://cdn.example/b.png");
}

}  // namespace
}  // namespace bl
