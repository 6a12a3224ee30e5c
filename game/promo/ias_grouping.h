#pragma once

#include <string>
#include <vector>

/// One screen run of the cross-promotion feed, built and dropped within one
/// run of the main fetch: the screen number and the slot character of each of
/// its eligible entries, in reading order (only their number matters).
class IAS_Grouping {
public:
    int ScreenID = 0;

    std::vector<std::string>& SlotIDs() { return slot_ids_; }
    const std::vector<std::string>& SlotIDs() const { return slot_ids_; }

private:
    std::vector<std::string> slot_ids_;  // "_SlotIDs", created empty
};
