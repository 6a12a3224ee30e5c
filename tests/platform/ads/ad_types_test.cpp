/*
 * Checks how ad sizes, positions, kinds and ad fields turn into console words and back. Parsing
 * gives an empty optional for a word it does not know, while the field traits return false, and
 * those that succeed write the result through their last argument. No engine or network is needed,
 * since values are converted on their own.
 */
#include <gtest/gtest.h>

#include "platform/ads/ad_traits.h"
#include "platform/ads/interstitial_ad.h"

namespace bl::ads {
namespace {

// Finds no object by any name, so the conversions below depend on the value alone.
struct NoNames final : Resolver {
    SceneObject* object(std::string_view) const override { return nullptr; }
};

TEST(AdTypes, SizesReadAsTheConsoleWritesThem) {
    struct Case {
        const char* word;
        std::optional<AdSize> size;
    };
    // Zero is a valid measure but a negative one is not, and nothing may follow the height. The
    // width 99999999999 does not fit in 32 bits and is refused, not cut down.
    const Case cases[] = {
        {"320x50", AdSize::banner()},
        {"300x250", AdSize::medium_rectangle()},
        {"smart", AdSize::smart_banner()},
        {"0x0", AdSize::custom(0, 0)},
        {"320", std::nullopt},
        {"x50", std::nullopt},
        {"-3x5", std::nullopt},
        {"3x5x", std::nullopt},
        {"99999999999x1", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(AdSize::parse(c.word), c.size) << c.word;
        // Accepted words must also be written back exactly as they were read.
        if (c.size) {
            EXPECT_EQ(c.size->word(), c.word);
        }
    }
}

TEST(AdTypes, PositionsAndKindsRoundTrip) {
    for (auto p : {AdPosition::top, AdPosition::bottom, AdPosition::top_left, AdPosition::top_right,
                   AdPosition::bottom_left, AdPosition::bottom_right, AdPosition::center})
        EXPECT_EQ(parse_position(position_word(p)), p);
    EXPECT_EQ(parse_position("centre"), std::nullopt);
    EXPECT_EQ(parse_kind("rewardedinterstitial"), AdKind::rewarded_interstitial);
    EXPECT_EQ(parse_kind("video"), std::nullopt);
}

TEST(AdTypes, TraitsAcceptConsoleWordsAndRefuseOtherValues) {
    NoNames names;
    AdSize s;
    EXPECT_TRUE(FieldTraits<AdSize>::from_value(Word{"728x90"}, names, s));
    EXPECT_EQ(s, AdSize::leaderboard());
    EXPECT_FALSE(FieldTraits<AdSize>::from_value(Word{"big"}, names, s));
    EXPECT_FALSE(FieldTraits<AdSize>::from_value(Value(3), names, s));
    AdPosition p = AdPosition::top;
    EXPECT_TRUE(FieldTraits<AdPosition>::from_value(Word{"bottom-right"}, names, p));
    EXPECT_EQ(p, AdPosition::bottom_right);
    // A position may also be given by number, here 1 for bottom. A number outside the range, such
    // as 7, is refused.
    EXPECT_TRUE(FieldTraits<AdPosition>::from_value(Value(1), names, p));
    EXPECT_EQ(p, AdPosition::bottom);
    EXPECT_FALSE(FieldTraits<AdPosition>::from_value(Value(7), names, p));
    auto w = FieldTraits<AdPosition>::to_value(AdPosition::top_left);
    ASSERT_TRUE(w.get_if<Word>());
    EXPECT_EQ(w.get_if<Word>()->word, "top-left");
}

TEST(AdTypes, AnAdvertisementFieldShowsItsLabelAndStateOrNone) {
    std::shared_ptr<InterstitialAd> none;
    EXPECT_TRUE(FieldTraits<std::shared_ptr<InterstitialAd>>::to_value(none).is_none());
    NoNames names;
    // A field can be emptied from the console, but no plain value can stand for an ad.
    EXPECT_TRUE(FieldTraits<std::shared_ptr<InterstitialAd>>::from_value(Value(), names, none));
    EXPECT_FALSE(FieldTraits<std::shared_ptr<InterstitialAd>>::from_value(Value(1), names, none));
}

}  // namespace
}  // namespace bl::ads
