// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose runtimes read the
// process's own files in /proc (its memory map, its threads, its executable's name) while it runs
// and as it exits.
#pragma once

namespace testsupport {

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

}  // namespace testsupport
