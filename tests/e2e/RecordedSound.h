#pragma once

#include "Desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

namespace e2e {

// The player's sound goes to a file through ALSA's file plugin, where a test reads whether
// it was silent.
class RecordedSoundTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QFile conf(alsaConfig());
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("pcm.!default {\n"
                                  "    type file\n"
                                  "    slave.pcm { type null }\n"
                                  "    file \"%1\"\n"
                                  "    format \"raw\"\n"
                                  "}\n")
                       .arg(soundPath())
                       .toUtf8());
    }

    QString alsaConfig() const { return dir.filePath(QStringLiteral("alsa.conf")); }
    QString soundPath() const { return dir.filePath(QStringLiteral("sound.raw")); }
    qint64 soundSize() const { return QFile(soundPath()).size(); }

    // Starts the player on the clip (relative to the clips folder) and waits until its title
    // shows the clip and its first sound has been written.
    [[nodiscard]] bool startHearing(const QString& clip) {
        if (!start({{clipPath(clip)}, alsaConfig()}) ||
            !player->waitForTitle(QStringLiteral("Corvilo - ") + QFileInfo(clip).fileName(), 3000))
            return false;
        const bool heard = waitFor([&] { return soundSize() > 0; }, 2000);
        EXPECT_TRUE(heard) << "no sound written";
        return heard;
    }

    // Whether the samples hold anything but silence. Silence is +0.0 or -0.0 as 32-bit
    // float, or 0 as 16-bit integers: either way zero once the sign bit of each 32-bit word
    // is dropped.
    static bool holdsSound(const QByteArray& data) {
        const auto* words = reinterpret_cast<const quint32*>(data.constData());
        for (qsizetype i = 0; i < data.size() / 4; ++i)
            if ((words[i] & 0x7fffffffu) != 0)
                return true;
        return false;
    }

    // Whether the samples written during the next ms hold anything but silence. The null
    // device takes samples faster than real time, so the stretch is large.
    std::optional<bool> soundDuring(int ms) {
        const qint64 from = soundSize() & ~qint64(3);
        QThread::msleep(static_cast<unsigned long>(ms));
        const qint64 to = soundSize() & ~qint64(3);
        QFile file(soundPath());
        if (to - from < 4096 || !file.open(QIODevice::ReadOnly) || !file.seek(from))
            return std::nullopt;
        return holdsSound(file.read(to - from));
    }

    // Whether every sample written from offset on is silence; nothing when too few were.
    std::optional<bool> silentFrom(qint64 offset) {
        QFile file(soundPath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset & ~qint64(3)))
            return std::nullopt;
        const QByteArray data = file.readAll();
        if (data.size() < 4096)
            return std::nullopt;
        return !holdsSound(data);
    }

    QTemporaryDir dir;
};

} // namespace e2e
