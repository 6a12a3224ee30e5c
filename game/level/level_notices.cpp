#include "game/level/level_notices.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

void LevelNotices::AttemptEnded(const std::string& cause) {
    if (failedMenu && failedMenu->active_in_hierarchy()) {
        if (failedReason) failedReason->text = cause;
        ++serial_;  // a notice still up goes: the menu says it now
        if (panel) panel->set_active(false);
        return;
    }
    say(cause, attemptSeconds);
}

void LevelNotices::Update() {
    // A revive closed the menu: the next time it opens (the clock run out, say)
    // it gives no stale reason.
    if (failedReason && !failedReason->text.empty() && failedMenu && !failedMenu->active_in_hierarchy())
        failedReason->text.clear();
}

void LevelNotices::CheckpointPassed() {
    if (checkpointSound) checkpointSound->play();
    say("CHECKPOINT", checkpointSeconds);
}

void LevelNotices::CheckpointMissed() { say("MISSED CHECKPOINT", missedSeconds); }

void LevelNotices::say(const std::string& what, float seconds) {
    if (text) text->text = what;
    if (panel) panel->set_active(true);
    start_routine(hide_after(seconds, ++serial_));
}

bl::Routine LevelNotices::hide_after(float seconds, int serial) {
    co_await bl::wait_seconds(seconds);
    // A later notice took the panel over: it hides it in its own time.
    if (serial == serial_ && panel) panel->set_active(false);
}

void LevelNotices::describe(bl::ClassBuilder<LevelNotices>& c) {
    c.field("panel", &LevelNotices::panel)
        .field("text", &LevelNotices::text)
        .field("checkpointSound", &LevelNotices::checkpointSound)
        .field("failedMenu", &LevelNotices::failedMenu)
        .field("failedReason", &LevelNotices::failedReason)
        .field("attemptSeconds", &LevelNotices::attemptSeconds)
        .field("checkpointSeconds", &LevelNotices::checkpointSeconds)
        .field("missedSeconds", &LevelNotices::missedSeconds)
        .op("CheckpointPassed", &LevelNotices::CheckpointPassed);
}
