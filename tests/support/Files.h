#pragma once

// Files for a test to work on, made in a folder it owns.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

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
