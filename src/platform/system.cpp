/*
 * Gives the local time and a capped figure of free memory, and passes delays and tones to the
 * console backend. A budget that is not negative takes the place of the measured memory.
 */
#include "platform/system.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/console.h"

namespace hp {
namespace {
int64_t& Budget() {
    static int64_t budget = -1;
    return budget;
}
uint64_t& BudgetChanges() {
    static uint64_t changes = 0;
    return changes;
}
}  // namespace

DateTime CurrentDateTime() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

int64_t FreeMemory() {
    constexpr int64_t kCap = 2147483647;
    if (Budget() >= 0) return std::min(Budget(), kCap);
    // Stays at the cap when the figure cannot be read, so unknown memory counts as plenty, not as
    // none.
    int64_t available = kCap;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
                // 2097152 kB is 2^31 bytes, one above the cap, and is returned as 2147483647.
                available = static_cast<int64_t>(kb) * 1024;
                break;
            }
        }
        std::fclose(f);
    }
    return std::min(available, kCap);
}

void SetMemoryBudget(int64_t bytes) {
    Budget() = bytes;
    // Counts each call, even one that sets the same budget again.
    ++BudgetChanges();
}

uint64_t MemoryBudgetChanges() {
    return BudgetChanges();
}

void DelayMs(int milliseconds) {
    PresentScreen();
    Backend().Delay(milliseconds);
}

void SoundTone(int frequency, int milliseconds) {
    Backend().Sound(frequency, milliseconds);
}

}  // namespace hp
