#pragma once
// Modification times as the host file system keeps them: finer than the packed DOS stamp,
// which counts in two-second steps and would make files a second apart look equal.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

struct HostFileTime {
    std::int64_t seconds = 0; // since the epoch
    std::int32_t nanoseconds = 0; // 0 to 999,999,999

    // The finest step the stamp can carry, in nanoseconds, read from its trailing zeros: a
    // stamp set by a tool that writes whole seconds (or ms, or µs) says nothing finer.
    std::int64_t Resolution() const;
};

// The modification time of a DOS name's host file; none when it does not exist.
std::optional<HostFileTime> GetHostFileTime(const std::string& dosName);

// Orders two stamps at the coarser of their resolutions, so a stamp kept to the second and
// one kept to the nanosecond compare equal within the same second.
std::strong_ordering CompareFileTimes(const HostFileTime& a, const HostFileTime& b);
