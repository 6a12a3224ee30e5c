#pragma once

// A contract the caller must keep, checked in debug and sanitizer builds and
// compiled out of release ones. The condition carries the mistake in words,
// so that the message says what the caller did wrong:
//
//     BL_ASSERT(!in_frame_ && "run_frame called from inside a frame");

namespace bl {
/// Says which contract broke, where, and aborts.
[[noreturn]] void assert_failed(const char* condition, const char* file, int line);
}  // namespace bl

#ifdef NDEBUG
#define BL_ASSERT(condition) static_cast<void>(sizeof(condition))
#else
#define BL_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::bl::assert_failed(#condition, __FILE__, __LINE__))
#endif
