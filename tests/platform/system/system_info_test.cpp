/*
 * Checks the facts about the host that answer the old system calls: a version word, processor
 * flags, free memory, free percentages and free disk space. The parsing and arithmetic helpers get
 * fixed inputs with exact answers. Values read from the live machine differ from host to host, so
 * they are held against uname and sysinfo or against bounds.
 */
#include "platform/system/system_info.h"
#include "tests/support/temp_drives.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

TEST(SystemInfo, KernelReleaseBecomesVersionWord)
{
    // The major number goes in the high byte and the minor in the low one, so 5.15 gives 5 * 256 +
    // 15 = 0x050F. Later parts are ignored and a missing minor counts as 0.
    const struct {
        const char* release;
        std::uint16_t word;
    } cases[] = {
        { "6.8.0-45-generic", 0x0608 },
        { "5.15.167.4-microsoft-standard-WSL2", 0x050F },
        { "4.19", 0x0413 },
        { "6", 0x0600 },
        { "300.1000", 0xFFFF }, // each number capped at a byte
        { "99999999999999999999999.2", 0xFF02 },
        { "", 0 },
        { "linux", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KernelVersionWord(c.release), c.word) << c.release;
}

TEST(SystemInfo, VersionIsWindows310OverTheHostKernel)
{
    // The low word carries 3.10 with the major in its low byte, the reverse of the kernel word in
    // the high half.
    const std::uint32_t version = GetVersion();
    EXPECT_EQ(version & 0xFF, 3u);
    EXPECT_EQ((version >> 8) & 0xFF, 10u);
    utsname name {};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(version >> 16, KernelVersionWord(name.release));
    EXPECT_NE(version >> 16, 0u) << name.release;
}

TEST(SystemInfo, FlagsComeFromTheProcessor)
{
    const std::uint32_t flags = GetWinFlags();
    EXPECT_TRUE(flags & WF_PMODE);
    EXPECT_TRUE(flags & WF_ENHANCED);
#if defined(__i386__) || defined(__x86_64__) || defined(__aarch64__)
    EXPECT_TRUE(flags & WF_80x87);
#endif
#if defined(__x86_64__)
    // Every 64-bit x86 reports as the newest class the old platform knew.
    EXPECT_EQ(flags & (WF_CPU286 | WF_CPU386 | WF_CPU486), WF_CPU486);
#endif
}

TEST(SystemInfo, MemAvailableCountsBeyond32Bits)
{
    const char meminfo[] = "MemTotal:       32598232 kB\n"
                           "MemFree:         1004116 kB\n"
                           "MemAvailable:   20123456 kB\n"
                           "Buffers:          331752 kB\n";
    EXPECT_EQ(MemAvailableBytes(meminfo), 20123456ull * 1024);
    // A longer name that merely ends in MemAvailable must not match; without the entry the result
    // is 0.
    EXPECT_EQ(MemAvailableBytes("MemTotal: 5 kB\nXMemAvailable: 7 kB\n"), 0u);
    EXPECT_EQ(MemAvailableBytes(""), 0u);
}

TEST(SystemInfo, FreeSpaceIsRealMemory)
{
    struct sysinfo info { };
    ASSERT_EQ(sysinfo(&info), 0);
    // totalram counts units of mem_unit bytes, so it is widened before the multiplication.
    const std::uint64_t total = std::uint64_t(info.totalram) * info.mem_unit;
    const std::uint64_t free = GetFreeSpace(0);
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, total);
}

TEST(SystemInfo, FreePercentOfABudget)
{
    EXPECT_EQ(FreePercent(0, 1024), 100u);
    EXPECT_EQ(FreePercent(12, 1024), 98u); // 98.8 rounds down
    EXPECT_EQ(FreePercent(1024, 1024), 0u);
    EXPECT_EQ(FreePercent(2000, 1024), 0u);
    EXPECT_EQ(FreePercent(5, 0), 100u);
    // With a budget of 2^64 - 1, free * 100 would overflow 64 bits; one used byte must still pull
    // the result below 100.
    EXPECT_EQ(FreePercent(1, ~0ull), 99u);
    const unsigned resources = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    EXPECT_GT(resources, 0u);
    EXPECT_LE(resources, 100u);
}

TEST(SystemInfo, DiskFreeOfADriveOrMinusOne)
{
    TempDrives drives;
    drives.Map('C');
    drives.Map('D');
    drives.SetSpace('D', 6'000'000'000ull, 8'000'000'000ull);
    // Drives count from 1 for A:, so 4 is D: and 27 lies past Z:, while 0 means the current drive.
    EXPECT_EQ(DiskFree(4), 6'000'000'000ll); // above 2^32: no 32-bit wrap
    EXPECT_GT(DiskFree(3), 0);
    EXPECT_EQ(DiskFree(5), -1); // E: not mapped
    EXPECT_EQ(DiskFree(27), -1);
    ASSERT_TRUE(DosNamespace::Instance().SetCurrentDrive('D'));
    EXPECT_EQ(DiskFree(0), 6'000'000'000ll);
}

}
