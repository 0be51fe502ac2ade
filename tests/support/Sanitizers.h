// Which sanitizers this build runs under, for the tests that cannot run under them.
#pragma once

namespace testsupport {

// AddressSanitizer or ThreadSanitizer, whose runtimes read the process's own files in /proc (its
// memory map, its threads, its executable's name) while it runs and as it exits.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool builtWithSanitizerRuntime = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool builtWithSanitizerRuntime = true;
#else
inline constexpr bool builtWithSanitizerRuntime = false;
#endif
#else
inline constexpr bool builtWithSanitizerRuntime = false;
#endif

// ThreadSanitizer, under which the process runner starts children with posix_spawn, which cannot
// ask the kernel to end a child with the program (PR_SET_PDEATHSIG).
#if defined(__SANITIZE_THREAD__)
inline constexpr bool builtWithThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool builtWithThreadSanitizer = true;
#else
inline constexpr bool builtWithThreadSanitizer = false;
#endif
#else
inline constexpr bool builtWithThreadSanitizer = false;
#endif

}  // namespace testsupport
