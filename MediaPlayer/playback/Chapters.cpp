#include "playback/Chapters.h"

#include "playback/ShownName.h"

namespace {

// "hh:mm:ss", the hours not limited to two digits.
QString clock(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar(u'0'))
        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}

bool within(const std::vector<MediaChapter>& chapters, int index) {
    return index >= 0 && index < int(chapters.size());
}

} // namespace

void Chapters::forget() {
    chapters.clear();
    known = false;
    moved = -1;
}

void Chapters::movedTo(int index, std::uint32_t tick) {
    moved = index;
    movedAt = tick;
}

bool Chapters::justMovedTo(int index, std::uint32_t now, double rate) const {
    // Unsigned: right across the tick count's wrap-around.
    return moved >= 0 && moved == index && double(now - movedAt) * rate <= double(restartMs);
}

void Chapters::refresh(MediaPlayer& engine, bool filePlays) {
    if (known)
        return;
    chapters = engine.chapters();
    // The engine lists the chapters as it opens the file; once the file plays, what it lists
    // is all there is, none too.
    known = !chapters.empty() || filePlays;
}

int Chapters::at(const std::vector<MediaChapter>& chapters, std::int64_t timeMs) {
    int found = -1;
    for (std::size_t i = 0; i < chapters.size() && chapters[i].startMs <= timeMs; ++i)
        found = int(i);
    return found;
}

std::optional<int> Chapters::next(int count, int current) {
    if (current + 1 >= count)
        return std::nullopt;
    return std::max(current + 1, 0);
}

std::optional<int> Chapters::previous(const std::vector<MediaChapter>& chapters, int current,
                                      std::int64_t timeMs) {
    if (!within(chapters, current))
        return std::nullopt;
    // A time outside the chapter is one the engine has not caught up on since it was asked
    // for the chapter: it counts as the chapter's start, so quick presses go on back.
    const std::int64_t start = chapters[std::size_t(current)].startMs;
    const bool inside = at(chapters, timeMs) == current;
    if ((inside && timeMs - start > restartMs) || current == 0)
        return current;
    return current - 1;
}

QString Chapters::label(const std::vector<MediaChapter>& chapters, int index) {
    if (!within(chapters, index))
        return {};
    const MediaChapter& c = chapters[std::size_t(index)];
    QString name = shownName(c.name);
    if (name.isEmpty())
        name = QStringLiteral("Chapter %1").arg(index + 1);
    // Isolated, the name cannot turn the time after it around, whichever way it reads.
    return QStringLiteral("%1. ").arg(index + 1) + isolated(name) + QStringLiteral(" (") +
           clock(c.startMs) + u')';
}

QString Chapters::feedback(const std::vector<MediaChapter>& chapters, int index) {
    if (!within(chapters, index))
        return {};
    const QString where =
        QStringLiteral("Chapter %1 of %2").arg(index + 1).arg(int(chapters.size()));
    const QString name = shownName(chapters[std::size_t(index)].name);
    return name.isEmpty() ? where : where + QStringLiteral(": ") + name;
}
