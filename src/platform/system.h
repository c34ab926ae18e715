#pragma once
// Clock, sound and memory figures.
#include <cstdint>

namespace hp {

struct DateTime {
    int year, month, day, hour, minute, second;
};
DateTime CurrentDateTime();

// Free memory (MemAvailable, capped at 2^31 - 1); the largest free block is the same.
int64_t FreeMemory();
// Tests: a smaller budget (< 0: none).
void SetMemoryBudget(int64_t bytes);
// Counts the budgets set, so that a caller holding a figure of FreeMemory knows when to
// read it again.
uint64_t MemoryBudgetChanges();

// Delay and tone through the console backend (the screen is presented first).
void DelayMs(int milliseconds);
void SoundTone(int frequency, int milliseconds);

}  // namespace hp
