#pragma once

#include "playback/MediaPlayer.h"

#include <functional>

// Makes the engine for a media kind; tests put a fake engine here, null restores the
// real one.
using EngineFactory = std::function<MediaPlayer*(int kind)>;
void setEngineFactory(EngineFactory factory);
