/*
 * Answers the old platform's questions about the machine from Linux sources: uname, CPUID or the
 * auxiliary vector, /proc, resource limits and the DOS layer. The public calls fetch the raw host
 * value and leave parsing and arithmetic to helpers on plain text or numbers, as GetVersion does
 * with KernelVersionWord. Nothing is cached, so a repeated call reads the host again. A failing
 * source yields a fallback value, such as a zero kernel word, 100 percent or -1.
 */
#include "platform/system/system_info.h"

#include "platform/dos/dos_namespace.h"
#include "platform/system/system_log.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <system_error>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#elif defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

// The leading decimal number of `s` (advanced past it), capped at 255; none when no digit.
bool system_TakeNumber(std::string_view& s, unsigned& value)
{
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec == std::errc::invalid_argument)
        return false;
    // On overflow from_chars leaves n at 0 but has still passed all the digits, so the cap is set
    // by hand and parsing can go on behind the number.
    value = ec == std::errc::result_out_of_range ? 255u : unsigned(std::min<std::uint64_t>(n, 255));
    s.remove_prefix(std::size_t(end - s.data()));
    return true;
}

std::uint32_t system_ProcessorFlags()
{
    std::uint32_t flags = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        // Bits 8 to 11 hold the base family; newer processors report 6 or 15 there, pass the >= 4
        // test and count as a 486.
        const unsigned family = (eax >> 8) & 0xF;
        if (family >= 4)
            flags |= WF_CPU486;
        else if (family == 3)
            flags |= WF_CPU386;
        if (edx & 1u) // FPU on chip
            flags |= WF_80x87;
    }
#elif defined(__aarch64__)
    if (getauxval(AT_HWCAP) & HWCAP_FP)
        flags |= WF_80x87;
#endif
    return flags;
}

std::uint64_t system_OpenHandles()
{
    std::error_code ec;
    std::uint64_t count = 0;
    // The error_code forms keep an unreadable folder from throwing; the count then stays 0, which
    // FreePercent turns into 100.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    // The listing itself holds one handle while it runs.
    return count > 0 ? count - 1 : 0;
}

}

std::uint16_t KernelVersionWord(std::string_view release)
{
    unsigned major = 0, minor = 0;
    if (!system_TakeNumber(release, major))
        return 0;
    if (!release.empty() && release.front() == '.') {
        release.remove_prefix(1);
        // Without digits after the dot, minor keeps its 0: "6.x" gives 0x0600, while "5.300" gives
        // 0x05FF.
        system_TakeNumber(release, minor);
    }
    return std::uint16_t((major << 8) | minor);
}

std::uint32_t GetVersion()
{
    std::uint16_t host = 0;
    utsname name {};
    if (uname(&name) == 0)
        host = KernelVersionWord(name.release);
    // This word is 0x0A03; with kernel 6.8 the whole result is 0x06080A03.
    const std::uint16_t windows = std::uint16_t(kWindowsMajor | (kWindowsMinor << 8));
    return (std::uint32_t(host) << 16) | windows;
}

std::uint32_t GetWinFlags()
{
    return WF_PMODE | WF_ENHANCED | WF_PAGING | system_ProcessorFlags();
}

std::uint64_t MemAvailableBytes(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = meminfo.find(key);
    // A match counts only at the start of the text or right after a line break, so a longer field
    // name ending in the key is passed over.
    while (at != std::string_view::npos && at > 0 && meminfo[at - 1] != '\n')
        at = meminfo.find(key, at + 1);
    if (at == std::string_view::npos)
        return 0;
    std::string_view rest = meminfo.substr(at + key.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    std::uint64_t kib = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    // The figure is in KiB (16384 gives 16777216 bytes); a product beyond 64 bits is held at the
    // maximum instead of wrapping.
    return kib > std::numeric_limits<std::uint64_t>::max() / 1024
        ? std::numeric_limits<std::uint64_t>::max()
        : kib * 1024;
}

std::uint64_t GetFreeSpace(unsigned /*flags*/)
{
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0 means no usable figure, so an unreadable file and a missing line both lead on to sysinfo.
    if (const std::uint64_t available = MemAvailableBytes(text))
        return available;
    // Kernels without MemAvailable: free memory as the kernel counts it.
    struct sysinfo info { };
    if (sysinfo(&info) != 0) {
        qCDebug(lcSystem) << "free memory unknown";
        return 0;
    }
    return std::uint64_t(info.freeram) * info.mem_unit;
}

unsigned FreePercent(std::uint64_t used, std::uint64_t limit)
{
    if (limit == 0)
        return 100;
    if (used >= limit)
        return 0;
    // 128 bits: a limit near 2^64 must not overflow free * 100.
    __extension__ using Wide = unsigned __int128;
    // With 30 of 1024 used, 994 * 100 / 1024 gives 97.
    return unsigned(Wide(limit - used) * 100 / limit);
}

unsigned GetFreeSystemResources(unsigned /*kind*/)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 100;
    return FreePercent(system_OpenHandles(), limit.rlim_cur);
}

std::int64_t DiskFree(int drive)
{
    DosNamespace& dos = DosNamespace::Instance();
    if (drive < 0 || drive > 26)
        return -1;
    const char letter = drive == 0 ? dos.CurrentDrive() : char('A' + drive - 1);
    const std::optional<std::uint64_t> bytes = dos.DiskFree(letter);
    if (!bytes) {
        qCDebug(lcSystem) << "DiskFree: drive" << letter << "unreadable";
        return -1;
    }
    // Capped so that a huge count cannot turn negative and pass for the -1 of a failure.
    return std::int64_t(std::min<std::uint64_t>(*bytes, std::numeric_limits<std::int64_t>::max()));
}
