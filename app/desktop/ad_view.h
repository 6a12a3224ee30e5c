#pragma once

#include <string>
#include <vector>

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

    /// Draws the banners and the card for a screen of `width` x `height`.
    void draw(bl::Engine& engine, ImDrawList* dl, const std::vector<Pointer>& pointers, float width,
              float height);
    /// Tells the network what the player did and what the watch timer granted.
    void deliver(bl::Engine& engine);
    /// A full-screen advertisement covers the game: no other UI takes the pointer.
    bool covering() const { return covering_; }
    /// A pointer is over a banner or the card.
    bool pointer_over() const { return over_; }

private:
    const Gui& gui_;
    bool covering_ = false;
    bool over_ = false;
    bool close_wanted_ = false;
    bool earn_wanted_ = false;
    int pressed_close_ = -1;  // the pointer that went down on the close button
};

}  // namespace desktop
