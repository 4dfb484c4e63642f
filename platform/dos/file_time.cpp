/*
 * Reads a DOS name's modification time and orders two such times by the precision both carry.
 * DosNamespace decides whether the stamp comes from a disk image or from stat on a host file;
 * comparison needs only the two stamps.
 */
#include "platform/dos/file_time.h"

#include "platform/dos/dos_namespace.h"

#include <algorithm>
#include <sys/stat.h>

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// The stamp as a count of `unit` steps since the epoch (floor, so times before it order too).
std::int64_t stepsOf(const HostFileTime& t, std::int64_t unit)
{
    // Each unit divides a second exactly: 5 s and 250,000,000 ns in steps of 1,000,000 give 5 *
    // 1000 + 250 = 5250.
    const std::int64_t perSecond = kNanosPerSecond / unit;
    return t.seconds * perSecond + t.nanoseconds / unit;
}
}

std::int64_t HostFileTime::Resolution() const
{
    // Coarsest first, so zero nanoseconds count as whole seconds.
    for (const std::int64_t unit :
        { kNanosPerSecond, std::int64_t(1'000'000), std::int64_t(1'000) })
        if (nanoseconds % unit == 0)
            return unit;
    return 1;
}

std::optional<HostFileTime> GetHostFileTime(const std::string& dosName)
{
    auto& ns = DosNamespace::Instance();
    const std::string full = ns.FullPath(dosName);
    if (!full.empty() && ns.IsImageDrive(full[0])) {
        const auto seconds = ns.ImageFileTime(full);
        return seconds ? std::optional(HostFileTime { *seconds, 0 }) : std::nullopt;
    }
    const auto host = ns.ToHost(dosName);
    struct stat st { };
    if (!host || stat(host->c_str(), &st) != 0)
        return std::nullopt;
    return HostFileTime { static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int32_t>(st.st_mtim.tv_nsec) };
}

std::strong_ordering CompareFileTimes(const HostFileTime& a, const HostFileTime& b)
{
    // 10 s against 10.7 s compares in whole seconds, 10 and 10: equal.
    const std::int64_t unit = std::max(a.Resolution(), b.Resolution());
    return stepsOf(a, unit) <=> stepsOf(b, unit);
}
