#include "playback/ShownName.h"

#include <algorithm>
#include <iterator>

namespace {

// The bidirectional formatting characters: marks, embeddings, overrides and isolates. Left
// in a name they would turn the text around them in a menu, or in what a reader says.
constexpr char16_t bidiControls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                     0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool unprintable(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph ||
           std::find(std::begin(bidiControls), std::end(bidiControls), c.unicode()) !=
               std::end(bidiControls);
}

} // namespace

QString shownName(const QString& fromFile) {
    QString name = fromFile;
    for (QChar& c : name)
        if (unprintable(c))
            c = u' ';
    name = name.simplified();
    if (name.size() > maxShownNameLength) {
        name.truncate(maxShownNameLength - 1);
        // Not cut between the halves of a surrogate pair.
        if (name.back().isHighSurrogate())
            name.chop(1);
        name = name.trimmed() + QChar(0x2026);
    }
    return name;
}

QString isolated(const QString& name) {
    return QChar(firstStrongIsolate) + name + QChar(popDirectionalIsolate);
}
