#include "platform/android/desktop_java_bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/game/promo/promo_fixture.h"

namespace bl {
namespace {

TEST(DesktopJavaBridge, PackageListFormat) {
    struct Case {
        std::string listing;
        std::string search;
        std::string answer;
    };
    // Every name in an answer is followed by a comma, the last one too, so one match reads
    // "com.crestel.c," and no match gives an empty answer.
    const Case cases[] = {
        {"com.quillfen.a\ncom.quillfen.b\ncom.crestel.c\n", "com.quillfen.",
         "com.quillfen.a,com.quillfen.b,"},
        {"com.quillfen.a\ncom.quillfen.b\ncom.crestel.c\n", "com.crestel.", "com.crestel.c,"},
        {"com.quillfen.a\n", "com.other.", ""},
        {"", "com.quillfen.", ""},
        {"  com.x.a  \r\n\n\ncom.x.b", "com.x.", "com.x.a,com.x.b,"},  // blanks, CRLF, no final newline
        {"com.x.a\ncom.x.a,com.x.b\n", "com.x.", "com.x.a,"},          // a name with a separator is no name
        {"com.x.a\nzzz\n", "", "com.x.a,zzz,"},                        // an empty search selects everything
        {"com.X.a\n", "com.x.", ""},                                   // prefixes are case-sensitive
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopJavaBridge::package_list(c.listing, c.search), c.answer)
            << c.listing << " / " << c.search;
    }
}

class DesktopBridgeTest : public ::testing::Test {
protected:
    // The order of these members matters: the bridge needs the directory's path, and the two
    // handles below are looked up through the bridge.
    promo::test::TempDir dir;
    DesktopJavaBridge bridge{{dir.path(), 240}};
    JavaClass helper = bridge.find_class(package_lister_class);
    JavaObject activity =
        bridge.static_object_field(bridge.find_class(android_player_class), "currentActivity");
};

TEST_F(DesktopBridgeTest, PlaysTheHelperClassAndThePlayerActivity) {
    EXPECT_GE(bridge.attach_current_thread(), 0);
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper.label(), "com.omvi.PackageLister.PackageLister");
    ASSERT_TRUE(activity);
    // A failed lookup gives an empty handle that tests as false. Asking an empty class for a field
    // gives an empty object in turn.
    EXPECT_FALSE(bridge.find_class("com.omvi.PackageLister.Other"));
    EXPECT_FALSE(bridge.static_object_field(helper, "currentActivity"));
    EXPECT_FALSE(bridge.static_object_field(JavaClass{}, "currentActivity"));

    const std::vector<JavaArg> density_args{activity};
    auto density = bridge.call_static_int(helper, "GetDensity", density_args);
    ASSERT_TRUE(density.ok()) << density.exception;
    // The 240 handed to the bridge in the fixture comes back unchanged.
    EXPECT_EQ(density.value, 240);

    promo::test::write_file(dir.path() / "installed-packages.txt", "com.quillfen.a\ncom.quillfen.b\n");
    const std::vector<JavaArg> list_args{activity, std::string("com.quillfen.")};
    auto list = bridge.call_static_string(helper, "GetPackageList", list_args);
    ASSERT_TRUE(list.ok()) << list.exception;
    EXPECT_EQ(list.value, JavaString("com.quillfen.a,com.quillfen.b,"));
    // The file is read at every search.
    promo::test::write_file(dir.path() / "installed-packages.txt", "");
    EXPECT_EQ(bridge.call_static_string(helper, "GetPackageList", list_args).value, JavaString(""));
}

TEST_F(DesktopBridgeTest, ToastsAreRecordedForTheFrontEnd) {
    EXPECT_FALSE(bridge.toast());
    const std::vector<JavaArg> args{activity, std::string("Saved!"), 5};
    ASSERT_TRUE(bridge.call_static_void(helper, "DisplayToast", args).ok());
    ASSERT_TRUE(bridge.toast());
    EXPECT_EQ(bridge.toast()->message, "Saved!");
    EXPECT_EQ(bridge.toast()->length, 5);
    // The serial is kept to compare with the next toast. Message and length are the same both
    // times, so only a larger serial tells a front end that the toast was asked for again.
    const auto first = bridge.toast()->serial;
    ASSERT_TRUE(bridge.call_static_void(helper, "DisplayToast", args).ok());
    EXPECT_GT(bridge.toast()->serial, first);
    ASSERT_TRUE(bridge.call_static_void(helper, "ForceEndToast", {}).ok());
    EXPECT_FALSE(bridge.toast());
}

TEST_F(DesktopBridgeTest, CallsOutsideTheContractRaise) {
    // A default JavaObject plays a null reference. The argument count and types are right, so the
    // null activity is the only reason for the exception.
    const std::vector<JavaArg> null_activity{JavaObject{}, std::string("com.")};
    EXPECT_NE(
        bridge.call_static_string(helper, "GetPackageList", null_activity).exception.find("NullPointer"),
        std::string::npos);
    const std::vector<JavaArg> too_few{activity};
    EXPECT_FALSE(bridge.call_static_string(helper, "GetPackageList", too_few).ok());
    // The search must be a string; a number is not converted.
    const std::vector<JavaArg> wrong_type{activity, 5};
    EXPECT_FALSE(bridge.call_static_string(helper, "GetPackageList", wrong_type).ok());
    EXPECT_FALSE(bridge.call_static_int(helper, "GetPackageList", too_few).ok());
    EXPECT_FALSE(bridge.call_static_int(JavaClass{}, "GetDensity", too_few).ok());
    const std::vector<JavaArg> toast_without_length{activity, std::string("x")};
    EXPECT_FALSE(bridge.call_static_void(helper, "DisplayToast", toast_without_length).ok());
    // The refused call recorded nothing, so no toast without a length can reach the front end.
    EXPECT_FALSE(bridge.toast());
}

}  // namespace
}  // namespace bl
