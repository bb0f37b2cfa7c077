#pragma once

// The product's own texts: its name, its maker, its version and the addresses it uses.
#include "res/Version.h"

namespace product {

inline constexpr const char16_t* displayName = u"Corvilo";
inline constexpr const char16_t* productId = u"Corvilo";
inline constexpr const char16_t* makerName = u"Ostrela";
inline constexpr const char16_t* openFilter = u"Media Files (*.mp4)";
inline constexpr const char16_t* openPattern = u"*.mp4";
inline constexpr const char16_t* adsUrl = u"https://ads.example.com/ads/corvilo/ads.php";
inline constexpr const char16_t* makerUrl = u"https://www.example.com/ostrela/";
// The desktop entry's name without ".desktop"; also the icon's name in the icon theme.
inline constexpr const char16_t* desktopId = u"com.example.ostrela.corvilo";
// The last part of the media player name on the session bus.
inline constexpr const char16_t* busName = u"corvilo";

} // namespace product
