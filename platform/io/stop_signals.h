#pragma once

namespace bl {

/// Catches the signals that ask a process to stop (SIGHUP, SIGINT, SIGTERM),
/// so that a program can end on its own terms and save what a quit saves:
/// the first to come is noted for `stop_signal`. They are unblocked too, in
/// case the parent blocked them; one the parent had ignored (nohup) stays
/// ignored. Call it as the first thing in `main`, so that no signal finds
/// the default action in place.
void catch_stop_signals();

/// The signal that asked this process to stop since `catch_stop_signals`, or 0.
int stop_signal();

/// Gives the three signals their default action back, for programs that do
/// not look for them; one that came meanwhile ends the process now, as it
/// would have done without the catch.
void release_stop_signals();

}  // namespace bl
