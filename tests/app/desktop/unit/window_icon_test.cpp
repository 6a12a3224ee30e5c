// The icon compiled into the game decodes to the picture the package
// installs: square, the size of the installed 128 px icon, not blank.
#include "app/desktop/window_icon.h"

#include <gtest/gtest.h>

#include "platform/image/image_decode.h"

namespace desktop {
namespace {

TEST(WindowIcon, TheCompiledInIconDecodesToAPicture) {
    bl::DecodedImage d = bl::decode_image(window_icon_png());
    ASSERT_TRUE(d.image) << d.error;
    EXPECT_EQ(d.image->width, 128);
    EXPECT_EQ(d.image->height, 128);
    std::size_t opaque = 0;
    for (std::size_t i = 3; i < d.image->rgba.size(); i += 4) opaque += d.image->rgba[i] == 255;
    EXPECT_GT(opaque, d.image->rgba.size() / 4 / 2) << "most of the icon is drawn";
}

}  // namespace
}  // namespace desktop
