/*
 * Checks how a banner's URL and timestamp become a file name in the cache, how such names are told
 * from other files, and how a path becomes a file URL. Naming and recognition have to agree, so
 * names built from difficult URLs are passed to the recogniser as well. The remaining tests cover
 * the rules for promotion links: which may be opened, how text is made printable and which hosts
 * can never resolve.
 */
#include "game/promo/banner_cache.h"

#include <gtest/gtest.h>

#include "game/promo/promo_links.h"

namespace promo {
namespace {

TEST(BannerCache, NamesKeepTheFileNameTheTimestampAndAHash) {
    auto n = cache_file_name("http://cdn.example/banners/banner.png", 1234);
    EXPECT_EQ(n.stem, "banner");
    EXPECT_EQ(n.extension, ".png");
    EXPECT_EQ(n.full.substr(0, 7), "banner_");
    EXPECT_EQ(n.full.substr(n.full.size() - 9), "_1234.png");
    // 7 characters of stem and underscore, 16 of hash and 9 of timestamp and extension make 32.
    EXPECT_EQ(n.full.size(), std::string("banner_").size() + 16 + std::string("_1234.png").size());
    EXPECT_TRUE(is_cache_file_name(n.full));
    // Same file name on another host or path: another file.
    EXPECT_NE(cache_file_name("http://other.example/banner.png", 1234).full, n.full);
    EXPECT_NE(cache_file_name("http://cdn.example/banners/banner.png", 1235).full, n.full);
    // The same URL and timestamp have to give the same name each time, or a stored banner could
    // not be found again.
    EXPECT_EQ(cache_file_name("http://cdn.example/banners/banner.png", 1234).full, n.full);
    // Without an extension the name ends in the timestamp, which may be negative.
    EXPECT_EQ(cache_file_name("http://h/noext", -7)
                  .full.substr(cache_file_name("http://h/noext", -7).full.size() - 3),
              "_-7");
}

TEST(BannerCache, HostileNamesStayInsideTheCacheDirectory) {
    const std::string hostile[] = {
        "http://h/../../../etc/passwd",
        "http://h/..%2F..%2F..%2Fetc%2Fpasswd",
        "http://h/%2e%2e%2f%2e%2e%2fx.png",
        "http://h/a\\..\\..\\windows.png",
        std::string("http://h/nul\0byte.png", 21),
        "http://h/" + std::string(5000, 'a') + ".png",
        "http://h/x." + std::string(300, 'e'),
        "http://h/.hidden",
        "http://h/..",
        "http://h/",
        "",
        "http://h/\xff\xfe\n\r\t.png",
        "http://h/file.png%00.exe",
        "http://h/C:evil.png",
    };
    for (const auto& url : hostile) {
        const auto n = cache_file_name(url, 5);
        EXPECT_TRUE(is_cache_file_name(n.full)) << n.full;
        EXPECT_EQ(n.full.find('/'), std::string::npos) << n.full;
        EXPECT_EQ(n.full.find('\\'), std::string::npos) << n.full;
        EXPECT_EQ(n.full.find(".."), std::string::npos) << n.full;
        EXPECT_EQ(n.full.find('\0'), std::string::npos) << n.full;
        EXPECT_EQ(n.full.find('%'), std::string::npos) << n.full;
        EXPECT_NE(n.full.front(), '.') << n.full;
        // The longest parts added up: stem 48, underscore, hash 16, underscore, timestamp 11 as in
        // -2147483648, and extension 9 with its dot, 86 in all.
        EXPECT_LE(n.full.size(), 48u + 1 + 16 + 1 + 11 + 9) << n.full;
    }
}

TEST(BannerCache, OnlyItsOwnNamesAreRecognised) {
    const std::string hash = "0123456789abcdef";
    // A stem may itself contain underscores, the timestamp may be the lowest 32-bit number, and
    // the extension may be missing or be followed by ".part".
    for (const std::string& name : {"banner_" + hash + "_0.png", "a-b_c_" + hash + "_-2147483648",
                                    "x_" + hash + "_12.jpeg", "x_" + hash + "_12.png.part"}) {
        EXPECT_TRUE(is_cache_file_name(name)) << name;
    }
    // Each name breaks one rule or more, such as no hash, an empty stem, no timestamp, 11 digits,
    // capitals in the hash, or a hash of 15 digits. The plain literals are wrapped because the
    // elements of the list must all have one type.
    for (const std::string& name :
         {std::string("banner_1234.png"), std::string("prefs.sqlite"), std::string("installed-packages.txt"),
          "_" + hash + "_1.png", "x_" + hash + "_.png", "x_" + hash + "_12345678901.png",
          std::string("x_0123456789ABCDEF_1.png"), "x_" + hash + "_1.", "x_" + hash + "_1.toolongext",
          "x y_" + hash + "_1.png", "x_" + hash + "_1.png.bak", "x_" + hash.substr(1) + "_1.png"}) {
        EXPECT_FALSE(is_cache_file_name(name)) << name;
    }
}

TEST(BannerCache, FileUrlsEscapeWhatAUrlWouldMisread) {
    EXPECT_EQ(file_url("/data/ias_banner_cache/b_0.png"), "file:///data/ias_banner_cache/b_0.png");
    // Slashes stay as separators, while a space, '#', '%' and '?' are escaped; a bare '#' or '?'
    // would end the path of the URL.
    EXPECT_EQ(file_url("/my data/#1/100%/?x"), "file:///my%20data/%231/100%25/%3Fx");
}

TEST(PromoLinks, OnlyWebAndStoreLinksOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is matched in any letter case and needs its "//" and something after it. A space
    // or line break anywhere refuses the whole link.
    const Case cases[] = {
        {"market://details?id=com.quillfen.x", true},
        {"https://play.example/store/apps/details?id=x", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"http://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://x#Intent;end", false},
        {"market:details?id=x", false},
        {"https://ok.example/\n--flag", false},
        {"https://ok.example/ a", false},
        {"", false},
        {"//example.com/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.url), c.opens) << c.url;
    EXPECT_EQ(printable("a\nb\x7f"), "a?b?");
}

TEST(PromoLinks, ReservedInvalidHostsNeverResolve) {
    EXPECT_TRUE(never_resolves("http://ads.brisklane.invalid/ad/1.json"));
    EXPECT_TRUE(never_resolves("http://INVALID/"));
    // The user, the port and the final dot have to be set aside before the host is judged.
    EXPECT_TRUE(never_resolves("https://user@x.invalid.:8080/a"));
    EXPECT_FALSE(never_resolves("http://127.0.0.1:5000/ad/1.json"));
    // Only a whole last label counts: "notinvalid" merely ends in the word, and "invalid.example"
    // has it in front.
    EXPECT_FALSE(never_resolves("http://notinvalid/"));
    EXPECT_FALSE(never_resolves("http://invalid.example/"));
    EXPECT_FALSE(never_resolves("http://[::1]/"));
    EXPECT_FALSE(never_resolves("no url"));
}

}  // namespace
}  // namespace promo
