#pragma once

// Files for a test to work on, made in a folder it owns.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Creates empty files in dir; returns the full path of the first.
inline QString makeFiles(const QString& dir, const QStringList& names) {
    for (const QString& name : names) {
        QFile f(dir + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    return names.isEmpty() ? QString() : dir + u'/' + names.first();
}

// Copies source to dir/relative, making the folders on the way; empty when that failed.
inline QString copyInto(const QString& dir, const QString& source, const QString& relative) {
    const QString path = dir + u'/' + relative;
    if (!QDir().mkpath(QFileInfo(path).path()) || !QFile::copy(source, path))
        return QString();
    return path;
}

// Copies a file to a path given as the file system's bytes (a name that need not be
// UTF-8), making its folders.
inline bool copyTo(const QString& from, const QByteArray& to) {
    for (qsizetype slash = to.indexOf('/', 1); slash > 0; slash = to.indexOf('/', slash + 1))
        if (::mkdir(to.left(slash).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    QFile in(from);
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    const bool written = ::write(fd, data.constData(), data.size()) == data.size();
    return ::close(fd) == 0 && written;
}
