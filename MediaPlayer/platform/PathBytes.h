#pragma once

// File names on this system are bytes, usually but not always UTF-8. A path is carried as
// text in which every byte that is not part of valid UTF-8 stands as the lone surrogate
// U+DC80 + (byte - 0x80), so the exact bytes come back where the path meets the file
// system or the engine.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// The path the bytes name, undecodable bytes kept as lone surrogates.
QString pathFromBytes(QByteArrayView bytes);
// The bytes of a path made by pathFromBytes (or of any ordinary text, as UTF-8).
QByteArray pathBytes(QStringView path);
// The path as people read it: kept bytes become U+FFFD.
QString pathForDisplay(QStringView path);

} // namespace platform
