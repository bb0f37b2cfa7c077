#include "platform/SqlTokens.h"

#include <QStringList>

namespace platform {
namespace {

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// A letter, digit or other character of a bare name or keyword.
bool isWordCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c >= 0x80;
}

// Quoted strings and names: where each ends, and whether a doubled closer stands for itself.
struct Quote {
    char16_t open;
    char16_t close;
    bool doubledEscapes;
};
constexpr Quote quotes[] = {
    {u'\'', u'\'', true}, {u'"', u'"', true}, {u'`', u'`', true}, {u'[', u']', false}};

const Quote* quoteOpenedBy(char16_t c) {
    for (const Quote& quote : quotes)
        if (quote.open == c)
            return &quote;
    return nullptr;
}

// The end of the quoted token starting at `start`; an unclosed one runs to the end.
qsizetype quotedEnd(QStringView sql, qsizetype start, const Quote& quote) {
    for (qsizetype i = start + 1; i < sql.size(); ++i) {
        if (sql[i] != quote.close)
            continue;
        if (quote.doubledEscapes && i + 1 < sql.size() && sql[i + 1] == quote.close)
            ++i;
        else
            return i + 1;
    }
    return sql.size();
}

// Where the comment starting at `start` ends, or `start` when none starts there.
qsizetype commentEnd(QStringView sql, qsizetype start) {
    const QStringView rest = sql.mid(start);
    if (rest.startsWith(u"--")) {
        const qsizetype newline = sql.indexOf(u'\n', start);
        return newline < 0 ? sql.size() : newline + 1;
    }
    if (rest.startsWith(u"/*")) {
        const qsizetype close = sql.indexOf(u"*/", start + 2);
        return close < 0 ? sql.size() : close + 2;
    }
    return start;
}

QString asciiLower(QStringView word) {
    QString lower = word.toString();
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

} // namespace

QString sqlTokens(QStringView sql) {
    QStringList tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        const char16_t c = sql[i].unicode();
        if (isSpace(c)) {
            ++i;
        } else if (const qsizetype afterComment = commentEnd(sql, i); afterComment != i) {
            i = afterComment;
        } else if (const Quote* quote = quoteOpenedBy(c)) {
            const qsizetype end = quotedEnd(sql, i, *quote);
            tokens << sql.mid(i, end - i).toString();
            i = end;
        } else if (isWordCharacter(c)) {
            qsizetype end = i;
            while (end < sql.size() && isWordCharacter(sql[end].unicode()))
                ++end;
            tokens << asciiLower(sql.mid(i, end - i));
            i = end;
        } else {
            tokens << QString(QChar(c));
            ++i;
        }
    }
    return tokens.join(u' ');
}

} // namespace platform
