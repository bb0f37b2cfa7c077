#pragma once

#include <span>

// What `corvilo --help` says about the keys: one line a key, as the accelerators have them.
struct UsageKey {
    const char* keys;
    const char* does;
};

std::span<const UsageKey> usageKeys();
