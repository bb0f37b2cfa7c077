#include "platform/PathBytes.h"

namespace platform {
namespace {

constexpr char16_t keptByteBase = 0xDC00; // + the byte, for bytes 0x80 to 0xFF

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at bytes[i] and its code point; 0 when invalid.
int sequenceAt(QByteArrayView bytes, qsizetype i, char32_t& code) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    struct Form {
        unsigned char mask, value;
        int length;
        char32_t least; // smallest code point the length may carry
    };
    static constexpr Form forms[] = {{0x80, 0x00, 1, 0},
                                     {0xE0, 0xC0, 2, 0x80},
                                     {0xF0, 0xE0, 3, 0x800},
                                     {0xF8, 0xF0, 4, 0x10000}};
    for (const Form& f : forms) {
        if ((lead & f.mask) != f.value)
            continue;
        if (i + f.length > bytes.size())
            return 0;
        code = lead & static_cast<unsigned char>(~f.mask);
        for (int k = 1; k < f.length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (!isContinuation(c))
                return 0;
            code = code << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
        if (code < f.least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return 0;
        return f.length;
    }
    return 0;
}

bool isKeptByte(char16_t u) {
    return u >= keptByteBase + 0x80 && u <= keptByteBase + 0xFF;
}

} // namespace

QString pathFromBytes(QByteArrayView bytes) {
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = sequenceAt(bytes, i, code);
        if (length == 0) {
            path +=
                QChar(static_cast<char16_t>(keptByteBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        // Appended unit by unit: a text conversion would drop a U+FEFF it takes for a byte
        // order mark, and the path would name another file.
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(static_cast<char16_t>(code));
        }
        i += length;
    }
    return path;
}

QByteArray pathBytes(QStringView path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) { bytes += path.mid(runStart, end - runStart).toUtf8(); };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (!isKeptByte(u))
            continue;
        // A real character never stands alone as a low surrogate, so this is a kept byte.
        if (i > 0 && QChar::isHighSurrogate(path[i - 1].unicode()))
            continue;
        flush(i);
        bytes += static_cast<char>(u - keptByteBase);
        runStart = i + 1;
    }
    flush(path.size());
    return bytes;
}

QString pathForDisplay(QStringView path) {
    QString text = path.toString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (isKeptByte(u) && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode())))
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace platform
