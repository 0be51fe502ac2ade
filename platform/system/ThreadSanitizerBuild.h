// Whether this build runs under ThreadSanitizer, for the few places that take another path there
// because its runtime cannot follow the usual one.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define BRENVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRENVO_THREAD_SANITIZER 1
#endif
#endif
