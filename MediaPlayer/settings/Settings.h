#pragma once

// The remembered placement of the main window, kept as the binary value "MAIN_WP" under
// the user's key Software\<maker>\<product>. Read once before the main window exists and
// written once at exit; in between it lives in mainPlacement and placementValid.

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {
class RegistryKey;
}

inline constexpr std::uint32_t placementValueSize = 44;

// Loads a stored placement into mainPlacement; true when the key could be opened or created.
bool loadSettings();
// Stores mainPlacement when it is valid; true when the key could be opened or created.
bool saveSettings();
// Reads "MAIN_WP" when it is binary and at most 44 bytes; the bytes read, or 0.
std::uint32_t readPlacementValue(const platform::RegistryKey* key,
                                 std::array<std::byte, placementValueSize>& buffer);
