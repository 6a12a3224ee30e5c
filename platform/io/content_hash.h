#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace bl {

/// A 64-bit FNV-1a hash built up piece by piece: names what a file or a
/// laid-out course holds, so that two of them can be told apart. Not a
/// defence against forgery; numbers go in by their exact bits.
class ContentHash {
public:
    ContentHash& bytes(std::string_view s) {
        for (unsigned char c : s) {
            h_ ^= c;
            h_ *= 0x100000001b3ull;
        }
        return *this;
    }
    ContentHash& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xffu;
            h_ *= 0x100000001b3ull;
        }
        return *this;
    }
    ContentHash& i32(std::int32_t v) { return u64(static_cast<std::uint32_t>(v)); }
    /// A float by its bits: -0 and 0 differ, as they may in a simulation.
    ContentHash& f32(float v) { return u64(std::bit_cast<std::uint32_t>(v)); }
    /// A text with its length, so that "ab"+"c" and "a"+"bc" differ.
    ContentHash& text(std::string_view s) {
        u64(s.size());
        return bytes(s);
    }

    std::uint64_t value() const { return h_; }
    /// Sixteen lowercase hexadecimal digits.
    std::string hex() const { return to_hex(h_); }
    static std::string to_hex(std::uint64_t v) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out(16, '0');
        for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 0xfu];
        return out;
    }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace bl
