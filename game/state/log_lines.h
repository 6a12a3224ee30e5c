#pragma once

namespace game::log_lines {

// The platform-log lines of the game that scenarios and tests check, each
// spelled once. Like the preference keys, a change here changes what those
// checks read; a line that ends in a blank is followed by a number or a name.

// The ad manager.
inline constexpr char Interstitial[] = "Interstitial";
inline constexpr char InterstitialRequest[] = "<color=red>Request: </color> ";
inline constexpr char InterstitialShow0[] = "<color=red>Show: </color> 0";
inline constexpr char InterstitialShow1[] = "<color=red>Show: </color> 1";
inline constexpr char InterstitialShow2[] = "<color=red>Show: </color> 2";
inline constexpr char InterstitialLoaded[] = "HandleInterstitialLoaded event received";
inline constexpr char InterstitialFailedToLoad[] =
    "HandleInterstitialFailedToLoad event received with message: ";
inline constexpr char InterstitialOpened[] = "HandleInterstitialOpened event received";
inline constexpr char InterstitialClosed[] = "HandleInterstitialClosed event received";
inline constexpr char BannerHidden[] = "Banner Hidden";
inline constexpr char ConsentChanged[] = "Ad choice changed: requests now send npa ";
inline constexpr char BannerLoaded[] = "HandleAdLoaded event received ";
inline constexpr char BannerFailedToLoad[] = "HandleFailedToReceiveAd event received with message: ";
inline constexpr char RequestReward[] = "Request Reward";
inline constexpr char RewardedRequest[] = "<color=red>Rewarded Video Request: </color> ";
inline constexpr char RewardedShow[] = "<color=red>Rewarded Video Show: </color> ";
inline constexpr char RewardedFailedToLoad[] = "HandleRewardedAdFailedToLoad event received with message: ";
inline constexpr char RewardedOpening[] = "HandleRewardedAdOpening event received";
inline constexpr char RewardedFailedToShow[] = "HandleRewardedAdFailedToShow event received with message: ";
// This word also occurs inside other lines, such as "Request Reward" and "HandleRewardedAdClosed
// event received". A substring search for it finds those too; only a whole-line comparison singles
// it out.
inline constexpr char Reward[] = "Reward";
inline constexpr char RewardedClosed[] = "HandleRewardedAdClosed event received";
inline constexpr char RewardedInterstitialFailedToPresent[] =
    "Rewarded interstitial ad has failed to present.";
inline constexpr char RewardedInterstitialPresented[] = "Rewarded interstitial ad has presented.";
inline constexpr char RewardedInterstitialDismissed[] =
    "Rewarded interstitial ad has dismissed presentation.";
inline constexpr char RewardedInterstitialPaid[] = "Rewarded interstitial ad has received a paid event.";

// The level scene.
inline constexpr char FirstFailed[] = "First Failed";
inline constexpr char TheyCalledIt[] = "They called it";
inline constexpr char Played[] = "Played";
inline constexpr char ReviveShow[] = "reviveshow";
inline constexpr char TripleAsked[] = "adssss";
inline constexpr char CourseNoTriple[] = "a course from a file pays no coins: no 3x reward";
inline constexpr char NextLevelInScene[] = "<";
inline constexpr char NextLevelToMenu[] = ">";
inline constexpr char NoEntryUsing[] = " has no entry; using ";
/// The finish, or a checkpoint, reached before an earlier checkpoint was passed.
inline constexpr char MissedCheckpoint[] = "MISSED CHECKPOINT";
/// A rewarded advertisement failed to load while the player was not waiting on one.
inline constexpr char RewardedFailedUnseen[] = "a rewarded advertisement failed to load: the run goes on";

// The menu scene.
inline constexpr char SavedGTLevelsMainStart[] = "SavedGTLevels Main Start ";
inline constexpr char SCurrentGTLevelMainStart[] = "SCurrentGTLevel Main Start ";
inline constexpr char CurrentGTLevelMain[] = "CurrentGTLevelMain ";
inline constexpr char SavedGTLevelsMain[] = "SavedGTLevelsMain ";
inline constexpr char MoreGameRefused[] = "MoreGame: not a web or store link, not opened: ";

// The cross-promotion.
inline constexpr char BannerClicked[] = ": I am clicked.";
inline constexpr char BackscreenCount[] = "test>>>>>>";

}  // namespace game::log_lines
