/*
 * Keeps the play list for the current file's folder. loadFolder lists that folder, keeps the names
 * that pass isSupported and that platform::isReadableFile accepts, marks the opened path current
 * and sorts the list by UTF-16 code units; addFile appends a single checked file. readableFlags
 * runs a folder's readability checks on several threads, each writing only its own slice of the
 * flag vector. Methods that take an index do nothing, or return an empty path, when the index is
 * out of range. isSupported fills the extension words on its first call, so it changes the object.
 */
#include "playback/PlayListData.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// Plain code-unit order, independent of locale.
std::u16string_view units(const QString& text) {
    // Comparing these views orders by raw 16-bit units, so 'B' (0x42) sorts before 'a' (0x61).
    return std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
}

// platform::isReadableFile for each path. Its stat and open dominate the time of a large
// folder, so big lists are split over the cores.
std::vector<char> readableFlags(const std::vector<QString>& paths) {
    constexpr std::size_t minPerThread = 256;
    // char rather than bool: vector<bool> packs bits, so threads writing neighbouring flags would
    // share bytes.
    std::vector<char> flags(paths.size());
    const auto check = [&paths, &flags](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            flags[i] = platform::isReadableFile(paths[i]) ? 1 : 0;
    };
    // Example: 1000 paths give 1000/256 = 3 parts, clamped to 1 up to the core count; fewer than
    // 256 paths give 1 part and no thread. max keeps the bound at 1 when hardware_concurrency
    // answers 0.
    const std::size_t parts = std::clamp<std::size_t>(
        paths.size() / minPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    // A rounded-up division, so 1000 paths in 3 parts gives 334: workers take [334,668) and
    // [668,1000), and the caller takes [0,334).
    const std::size_t partSize = (paths.size() + parts - 1) / parts;
    std::vector<std::thread> workers;
    workers.reserve(parts);
    for (std::size_t begin = partSize; begin < paths.size(); begin += partSize) {
        const std::size_t end = std::min(begin + partSize, paths.size());
        try {
            workers.emplace_back(check, begin, end);
        } catch (const std::system_error&) {
            // Every flag is still set when thread creation throws.
            check(begin, end); // no thread to be had: do the part here
        }
    }
    // With no paths, partSize is 0 and this checks nothing.
    check(0, std::min(partSize, paths.size()));
    // The workers hold paths and flags by reference, so they must finish before flags is returned.
    for (std::thread& worker : workers)
        worker.join();
    return flags;
}

} // namespace

bool PlayListData::isSupported(const QString& path) {
    if (extensions.empty())
        splitWords(QStringLiteral("mp4"), extensions);
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // The tail keeps the dot: "/a/Clip.MP4" gives ".mp4", which contains "mp4". The test is for a
    // substring, so ".mp4x" passes too.
    const QString tail = asciiLower(QStringView(path).mid(dot));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&tail](const QString& word) { return tail.contains(word); });
}

int PlayListData::addFile(const QString& path, int current) {
    // The name test first: it is cheap and spares a stat and open for most files.
    if (!isSupported(path) || !platform::isReadableFile(path))
        return -1;
    // current is stored as passed; the marks on other entries stay as they are.
    entries.push_back({current, path});
    return count() - 1;
}

int PlayListData::loadFolder(const QString& path) {
    // Cleared first, so a path without '/' leaves an empty list.
    entries.clear();
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return 0;
    const QString folder = path.left(slash + 1);
    // Same result as addFile on each item, with the readability checks done in one batch.
    std::vector<QString> candidates;
    for (const platform::FolderItem& item : platform::listFolder(folder)) {
        if (item.isDirectory || item.name.startsWith(u'.'))
            continue;
        QString fullPath = folder + item.name;
        if (isSupported(fullPath))
            candidates.push_back(std::move(fullPath));
    }
    const std::vector<char> readable = readableFlags(candidates);
    entries.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // An exact string match, so only the path spelled as the listing builds it is marked; the
        // move comes after the comparison.
        if (readable[i])
            entries.push_back({candidates[i] == path ? 1 : 0, std::move(candidates[i])});
    }
    sortByPath();
    return count();
}

void PlayListData::sortByPath() {
    std::sort(entries.begin(), entries.end(), [](const PlayListEntry& a, const PlayListEntry& b) {
        return units(a.path) < units(b.path);
    });
}

int PlayListData::count() const {
    return static_cast<int>(entries.size());
}

int PlayListData::currentIndex() const {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const PlayListEntry& e) { return e.current != 0; });
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

void PlayListData::setCurrent(int index) {
    if (index < 0 || index >= count())
        return;
    // Leaves exactly one entry marked, whatever the marks were before.
    for (int i = 0; i < count(); ++i)
        entries[static_cast<std::size_t>(i)].current = i == index ? 1 : 0;
}

QString PlayListData::pathAt(int index) const {
    if (index < 0 || index >= count())
        return QString();
    return entries[static_cast<std::size_t>(index)].path;
}

void PlayListData::removeAt(int index) {
    if (index < 0 || index >= count())
        return;
    entries.erase(entries.begin() + index);
}

QString fileNameOf(const QString& path) {
    // With no '/', lastIndexOf gives -1 and the +1 makes it 0: the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

int splitWords(const QString& text, std::vector<QString>& words) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    // "  a b " yields "a" and "b"; the count returned includes any words already in the vector.
    while (i < size) {
        while (i < size && text.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < size && !text.at(i).isSpace())
            ++i;
        if (i > start)
            words.push_back(text.mid(start, i - start));
    }
    return static_cast<int>(words.size());
}

QString asciiLower(QStringView text) {
    // Only A-Z: other letters keep their case, whatever the locale says.
    QString lower = text.toString();
    for (QChar& c : lower) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(static_cast<char16_t>(u - u'A' + u'a'));
    }
    return lower;
}
