#pragma once
// Facts about the machine as the old KERNEL reported them, taken from the host: the platform
// version our layer stands in for over the host kernel's version, the processor's class and
// coprocessor, the memory really available and the free share of the process's handle budget.

#include <cstdint>
#include <string_view>

// GetWinFlags bits of the old platform.
inline constexpr std::uint32_t WF_PMODE = 0x0001;
inline constexpr std::uint32_t WF_CPU286 = 0x0002;
inline constexpr std::uint32_t WF_CPU386 = 0x0004;
inline constexpr std::uint32_t WF_CPU486 = 0x0008;
inline constexpr std::uint32_t WF_ENHANCED = 0x0020;
inline constexpr std::uint32_t WF_80x87 = 0x0400;
inline constexpr std::uint32_t WF_PAGING = 0x0800;

// GetFreeSystemResources kinds.
inline constexpr unsigned GFSR_SYSTEMRESOURCES = 0;
inline constexpr unsigned GFSR_GDIRESOURCES = 1;
inline constexpr unsigned GFSR_USERRESOURCES = 2;

// The platform we stand in for is Windows 3.1, which reports minor version 10.
inline constexpr std::uint8_t kWindowsMajor = 3;
inline constexpr std::uint8_t kWindowsMinor = 10;

// Low word: Windows version (low byte major, high byte minor). High word: the version of the
// system beneath, here the host kernel's (high byte major, low byte minor).
std::uint32_t GetVersion();
// Protected, enhanced mode with paging (how our layer runs), the processor class and the
// coprocessor as the processor itself reports them. Processors newer than the 486 report as
// a 486, as the old platform did; a processor of another family sets no class bit.
std::uint32_t GetWinFlags();
// Bytes of memory the host could give without swapping. 64 bits: today's machines hold more
// than the old 32-bit count could.
std::uint64_t GetFreeSpace(unsigned flags);
// Percent of the process's handle budget (open files, its limit RLIMIT_NOFILE) still free;
// handles are what the old resource heaps ran out of.
unsigned GetFreeSystemResources(unsigned kind);
// Free bytes of a drive (0 the current drive, 1 A:, 3 C:) through the DOS layer; -1 when the
// drive is not there or has no disk.
std::int64_t DiskFree(int drive);

// Pieces of the above, for tests.
// "6.8.0-45-generic" -> 0x0608; each number capped at 255; 0 when there is no number.
std::uint16_t KernelVersionWord(std::string_view release);
// MemAvailable of a /proc/meminfo text, in bytes; 0 when the line is missing.
std::uint64_t MemAvailableBytes(std::string_view meminfo);
// Percent of `limit` not taken by `used`, rounded down; 100 for no limit.
unsigned FreePercent(std::uint64_t used, std::uint64_t limit);
