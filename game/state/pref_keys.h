#pragma once

#include <string>
#include <string_view>

namespace game::keys {

// Every preference key the game uses. No other file spells a key.
inline constexpr std::string_view FirstRun = "FirstRun";
inline constexpr std::string_view Coins = "Coins";
inline constexpr std::string_view CarID = "CarID";
inline constexpr std::string_view GTMODE = "GTMODE";
inline constexpr std::string_view MRMODE = "MRMODE";
inline constexpr std::string_view CurrentGTLevel = "CurrentGTLevel";
inline constexpr std::string_view SavedGTLevels = "SavedGTLevels";
inline constexpr std::string_view CurrentMRLevel = "CurrentMRLevel";
inline constexpr std::string_view SavedMRLevels = "SavedMRLevels";
inline constexpr std::string_view Musiconoff = "Musiconoff";
inline constexpr std::string_view Soundonoff = "Soundonoff";
inline constexpr std::string_view Controls = "Controls";
inline constexpr std::string_view qualup = "qualup";
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view Reviveme = "Reviveme";
inline constexpr std::string_view ThreeX = "3x";
inline constexpr std::string_view yescalled = "yescalled";
inline constexpr std::string_view PolicyCheck = "PolicyCheck";
inline constexpr std::string_view npa = "npa";
inline constexpr std::string_view yesprivacy = "yesprivacy";

/// Whether a ghost of the best run drives beside the car: 1 on, 0 off;
/// absent reads 1 (the default is passed).
inline constexpr std::string_view Ghostonoff = "Ghostonoff";
inline constexpr int kGhostDefault = 1;

/// The car last chosen with the showroom's SELECT (its card says so):
/// browsing writes "CarID" for every car looked at, so that key cannot tell.
/// Absent reads -1 (the default is passed): the showroom's start then
/// writes "CarID" when that car is owned, else car 0.
inline constexpr std::string_view SelectedCar = "SelectedCar";
inline constexpr int kNoSelectedCar = -1;

/// 1 once the player has finished a level (a replay watched does not
/// count); until then the first countdowns show which keys drive.
inline constexpr std::string_view FinishedOnce = "FinishedOnce";

/// Best finishing time of a shipped level, whole milliseconds of game time:
/// "BestGTTime0" to "BestGTTime18", "BestMRTime0" to "BestMRTime18".
std::string best_time(bool gt_mode, int level_index);
/// Best finishing time of a course from a file, by the hash of its content:
/// "BestCourseTime" followed by its sixteen hexadecimal digits.
std::string best_course_time(std::string_view content_hash);

/// Ownership key of a car: "Car0" to "Car8".
std::string car(int car_index);
/// Rotation key of a cross-promotion screen (1-based screen number): "IAS_ADSlot_0" for screen 1.
std::string ias_slot(int screen_number);

/// Ownership and the first-run marker use this value.
inline constexpr int kMarker = 3;
/// Non-personalised advertising until the consent dialog says otherwise.
inline constexpr int kNpaDefault = 1;

}  // namespace game::keys
