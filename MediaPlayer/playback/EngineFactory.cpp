/*
 * Keeps the one factory makeEngine calls, at first one that makes a VlcPlayer for kindVlc and null
 * for any other kind.
 */
#include "playback/EngineFactory.h"

#include "playback/VlcPlayer.h"

namespace {

MediaPlayer* makeDefaultEngine(int kind) {
    return kind == kindVlc ? new VlcPlayer : nullptr;
}

EngineFactory& engineFactory() {
    static EngineFactory factory = makeDefaultEngine;
    return factory;
}

} // namespace

void setEngineFactory(EngineFactory factory) {
    // An empty factory restores the default, so makeEngine never calls an empty function.
    engineFactory() = factory ? std::move(factory) : EngineFactory(makeDefaultEngine);
}

MediaPlayer* makeEngine(int kind) {
    return engineFactory()(kind);
}
