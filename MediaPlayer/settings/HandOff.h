#pragma once

// A copy started with a file while another copy runs hands the file over and ends. The
// copies meet through two values under Software\<display name>: "MainFrame_Handle", the
// handle of the last full copy's main window, and "MainFrame_NewFile", the handed-over path.
// The probe asks whether a live copy answers; the new-file message tells it to open the path.

#include "platform/messages.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace platform {
class RegistryKey;
}

inline constexpr UINT WM_APP_PROBE = WM_APP + 503;   // answered with WM_APP_PROBE
inline constexpr UINT WM_APP_NEWFILE = WM_APP + 504; // posted, no answer

// How long the starting copy waits for a running copy to answer the probe.
inline constexpr int probeTimeoutMs = 3000;
// The longest path the receiving copy takes, in UTF-16 units.
inline constexpr int handOffPathUnits = 260;

// Hands the path to a live running copy; false when there is none or it could not take the
// path whole (the caller then runs as a full copy, so no file is lost).
bool handOffFile(const QString& displayName, const QString& path);
// Listens for later copies on the window's behalf and records its handle for them.
bool publishMainWindow(const QString& displayName, QWidget* window);
// The handed-over path, or an empty text.
QString readHandedOffFile(const QString& displayName);
// The stored handle when it is a DWORD.
std::optional<std::uint32_t> readMainWindowHandle(const platform::RegistryKey& key);
// Reads "MainFrame_NewFile" when it is text of at most 260 units; the buffer is cleared first.
bool readNewFileValue(const platform::RegistryKey& key,
                      std::array<char16_t, handOffPathUnits>& buffer);
// The running copy's handling of WM_APP_NEWFILE: opens the handed-over file and comes to the
// front when it opened.
void openHandedOffFile();
