#pragma once

// Saves the picture shown now as a PNG in the user's pictures folder, in a folder of the
// program's own, named after the video and its time: "holiday 00-12-34.567.png", then
// "holiday 00-12-34.567 (2).png" and on when taken. The picture is taken and written off the
// GUI thread; the outcome is said there: the name saved, or that it could not be, with one
// line on stderr saying why.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class MediaPlayer;

class Snapshots {
public:
    // tell shows and announces a text, on the GUI thread.
    explicit Snapshots(std::function<void(const QString&)> tell);
    ~Snapshots();
    Snapshots(const Snapshots&) = delete;
    Snapshots& operator=(const Snapshots&) = delete;

    // Takes the picture of the engine, showing the file at path at the time. One taken while
    // another is being saved is dropped.
    void take(MediaPlayer* engine, const QString& path, std::int64_t ms);
    bool busy() const { return pending; }
    // Another file plays, or none: a picture still being taken is not told of over it.
    void forget();

    // The video's file name without its extension.
    static QString baseName(const QString& path);
    // The name of the copy'th picture of base at the time, cut in the base to fit the file
    // system's longest name (maxBytes); never hidden, so without the base's leading dots.
    static QString fileName(const QString& base, std::int64_t ms, int copy,
                            int maxBytes = maxNameBytes);
    // The folder the pictures go into, inside the pictures folder.
    static QString folder();

    // The longest name where the file system does not say its own.
    static constexpr int maxNameBytes = 255;
    static constexpr const char16_t* savedNote = u"Snapshot saved: ";
    static constexpr const char16_t* failedNote = u"Could not save the snapshot";

private:
    void finish(const QString& name, const QString& reason, bool told = true);

    std::function<void(const QString&)> tell;
    bool pending = false;
    // Counts the files played; an outcome for an earlier count is not told.
    std::uint64_t playing = 0;
    // The threads' way back: emptied when this goes, so a late outcome is dropped.
    std::shared_ptr<Snapshots*> self;
};
