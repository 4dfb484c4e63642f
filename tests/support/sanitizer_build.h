#pragma once
// Whether this build runs under AddressSanitizer: slower, and its peak memory counts every
// byte allocated (freed memory waits in quarantine), so time and memory bounds allow for it.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
