#pragma once

#include <QString>
#include <ostream>

// Texts in failure messages read as text, not as bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

#include "playback/MediaPlayer.h"

inline void PrintTo(const MediaChapter& c, std::ostream* os) {
    *os << '{' << c.startMs << ", " << c.durationMs << ", \"" << c.name.toStdString() << "\"}";
}
