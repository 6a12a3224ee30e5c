// Links that cannot be opened say why, whether the opener is missing or fails.
#include "app/desktop/url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace desktop {
namespace {

TEST(UrlOpener, AMissingOpenerSaysItIsNotInstalled) {
    UrlOpener opener("brisklane-test-no-such-opener");
    std::string why;
    EXPECT_FALSE(opener.open("https://example.org/", why));
    EXPECT_EQ(why, "brisklane-test-no-such-opener is not installed");
    EXPECT_FALSE(opener.open("file:///etc/passwd", why));
    EXPECT_EQ(why, "not an http or https link");
}

TEST(UrlOpener, AnOpenerThatFailsIsReportedWhenItEnds) {
    UrlOpener opener("false");  // starts, takes the link, exits with status 1
    std::string why;
    ASSERT_TRUE(opener.open("https://example.org/", why)) << why;
    std::vector<std::string> failed;
    for (int i = 0; i < 500 && failed.empty(); ++i) {  // up to 5 s on a loaded machine
        failed = opener.reap();
        if (failed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "false failed (status 1)");
    EXPECT_TRUE(opener.reap().empty()) << "each failure is told once";
}

}  // namespace
}  // namespace desktop
