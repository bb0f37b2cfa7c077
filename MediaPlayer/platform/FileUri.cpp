/*
 * Converts between file URIs and local paths byte by byte: percentDecoded turns escapes into raw
 * bytes, localFileFromUri checks scheme, host and path shape before decoding, and uriFromLocalFile
 * escapes a path's bytes back.
 */
#include "platform/FileUri.h"

#include "platform/PathBytes.h"

#include <QByteArray>

namespace platform {
namespace {

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The bytes the text stands for: escapes decoded, everything else as UTF-8.
std::optional<QByteArray> percentDecoded(QStringView text) {
    QByteArray bytes;
    qsizetype plain = 0; // where the text not yet taken starts
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        bytes += text.mid(plain, i - plain).toUtf8();
        // A '%' needs two characters after it; one too near the end or a non-hex digit gives -1
        // and fails the whole decode. E.g. "a%41b" gives the bytes 'a', 0x41, 'b', with plain
        // moving past the escape.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
        plain = i + 1;
    }
    bytes += text.mid(plain).toUtf8();
    return bytes;
}

} // namespace

std::optional<QString> localFileFromUri(QStringView uri) {
    constexpr QStringView scheme = u"file:";
    if (!uri.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    QStringView rest = uri.mid(scheme.size());
    if (rest.startsWith(u"//")) {
        const qsizetype slash = rest.indexOf(u'/', 2);
        if (slash < 0)
            return std::nullopt;
        // Only this machine: another host's path would open a different, local file.
        const auto host = percentDecoded(rest.mid(2, slash - 2));
        if (!host || !(host->isEmpty() || host->compare("localhost", Qt::CaseInsensitive) == 0))
            return std::nullopt;
        rest = rest.mid(slash);
    }
    // An unescaped '?' or '#' would start a query or fragment, so such URIs are refused rather
    // than cut short.
    if (!rest.startsWith(u'/') || rest.contains(u'?') || rest.contains(u'#'))
        return std::nullopt;
    const auto bytes = percentDecoded(rest);
    if (!bytes || bytes->contains('\0'))
        return std::nullopt;
    return pathFromBytes(*bytes);
}

QString uriFromLocalFile(QStringView path) {
    return QStringLiteral("file://") +
           QString::fromLatin1(pathBytes(path).toPercentEncoding(QByteArrayLiteral("/")));
}

} // namespace platform
