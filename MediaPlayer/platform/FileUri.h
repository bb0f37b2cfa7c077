#pragma once

// Local files named by URI, as desktop programs hand them over ("file:///home/u/a.mp4").

#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// The local path a file URI names: the scheme "file", no host or "localhost", an absolute
// path and no query or fragment. Percent escapes give the path's bytes, so names that are
// not UTF-8 come through (as pathFromBytes keeps them). Nothing for any other URI, a host
// of another machine, a broken escape or an escaped NUL.
std::optional<QString> localFileFromUri(QStringView uri);

// The URI that names a local absolute path, its bytes percent-escaped but for unreserved
// ASCII and '/': a name that is not UTF-8 still names the same file when read back.
QString uriFromLocalFile(QStringView path);

} // namespace platform
