#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/desktop/ui_layout.h"
#include "app/desktop/ui_view.h"

struct ImDrawList;

namespace bl {
class Engine;
}

namespace desktop {

class Gui;

/// The simulated ad network on screen: a full-screen card for the interstitial
/// or rewarded advertisement on show, with a close button (a rewarded one
/// grants its reward after kRewardSeconds of watching), and every visible
/// banner at its anchored or custom place. The network suspends the game while
/// a card is up. The player's close and the earned reward are handed to the
/// network by deliver(), outside the drawing, since the game reacts at once.
class AdView {
public:
    static constexpr double kRewardSeconds = 5;
    static constexpr double kCloseAfter = 1.5;  ///< an interstitial's close button shows after this

    explicit AdView(const Gui& gui) : gui_(gui) {}

    /// Where the banners lie for a screen of `width` x `height`: those on
    /// screen, and the places that banners hold (see
    /// bl::ads::AdNetwork::placed_banners), which the game's UI keeps clear.
    const std::vector<Box>& place_banners(bl::Engine& engine, float width, float height);
    /// Draws the banners and the card for a screen of `width` x `height`
    /// (after place_banners for the same size).
    void draw(bl::Engine& engine, ImDrawList* dl, const std::vector<Pointer>& pointers, float width,
              float height);
    /// Tells the network what the player did and what the watch timer granted.
    void deliver(bl::Engine& engine);
    /// A full-screen advertisement covers the game: no other UI takes the pointer.
    bool covering() const { return covering_; }
    /// A pointer is over a banner or the card.
    bool pointer_over() const { return over_; }
    /// The key that closes a dialog was pressed: closes the advertisement on
    /// screen if its close button has appeared; false when there is none.
    bool close_by_key();
    /// The close button of the last picture, false when none was drawn.
    bool close_rect(Box& out) const;
    /// The first banner on screen in the last picture, false when none was.
    bool banner_rect(Box& out) const;

private:
    const Gui& gui_;
    std::vector<Box> placed_;                   // places held by banners
    std::vector<std::pair<Box, int>> visible_;  // banners on screen, with their serials
    Box close_;
    bool close_shown_ = false;
    bool covering_ = false;
    bool over_ = false;
    bool close_wanted_ = false;
    bool earn_wanted_ = false;
    int pressed_close_ = -1;  // the pointer that went down on the close button
};

}  // namespace desktop
