/*
 * Teaches the reflection layer to carry two more field types, text-keyed maps and JSON documents,
 * as plain values. Each specialization pairs a writer with a reader that returns false on a value
 * of the wrong shape. The readers build their result aside and assign it last, so a refused value
 * leaves the field as it was.
 */
#pragma once

#include <map>
#include <string>

#include "platform/engine/reflect.h"
#include "platform/json/json.h"

namespace bl {

/// A map keyed by text travels as a list of [key, value] pairs.
template <class V> struct FieldTraits<std::map<std::string, V>> {
    static Value to_value(const std::map<std::string, V>& m) {
        Value::List l;
        l.reserve(m.size());
        for (const auto& [k, v] : m) l.push_back(Value::List{Value(k), FieldTraits<V>::to_value(v)});
        return l;
    }
    static bool from_value(const Value& v, const Resolver& r, std::map<std::string, V>& out) {
        auto p = v.get_if<Value::List>();
        if (!p) return false;
        std::map<std::string, V> m;
        // One bad entry refuses the whole list. A repeated key is no error: the later pair
        // replaces the earlier one.
        for (const auto& e : *p) {
            auto pair = e.get_if<Value::List>();
            if (!pair || pair->size() != 2) return false;
            auto key = (*pair)[0].get_if<std::string>();
            V value{};
            if (!key || !FieldTraits<V>::from_value((*pair)[1], r, value)) return false;
            m[*key] = std::move(value);
        }
        out = std::move(m);
        return true;
    }
};

/// A parsed JSON document shows as its compact text; a text sets it by parsing.
template <> struct FieldTraits<JsonNode> {
    static Value to_value(const JsonNode& n) { return n.is_none() ? Value() : Value(Shown{n.json_text()}); }
    static bool from_value(const Value& v, const Resolver&, JsonNode& out) {
        // The comma expression empties the document and then yields true, so no value is a valid
        // way to clear the field.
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
