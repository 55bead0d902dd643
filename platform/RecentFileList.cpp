/*
 * Keeps a bounded list of absolute paths, newest first and without duplicates. Add and Remove
 * change only the memory copy; Load and Save exchange it with the settings.
 */
#include "RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("Recent File List");
}

RecentFileList::RecentFileList(int size) : size_(size) {}

void RecentFileList::Add(const QString& path) {
    // One normal form lets different spellings match: "a/../b.txt" and "b.txt" become the same
    // entry.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    files_.removeAll(absolute);
    files_.prepend(absolute);
    while (files_.size() > size_) {
        files_.removeLast();
    }
}

void RecentFileList::Remove(const QString& path) {
    files_.removeAll(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

void RecentFileList::Load() {
    QSettings settings;
    settings.beginGroup(kGroup);
    files_.clear();
    // Stored numbers start at 1; a missing or empty entry is skipped and the later ones close up.
    for (int index = 1; index <= size_; ++index) {
        const QString file = settings.value(QStringLiteral("File%1").arg(index)).toString();
        if (!file.isEmpty()) {
            files_.append(file);
        }
    }
}

void RecentFileList::Save() const {
    QSettings settings;
    settings.beginGroup(kGroup);
    // Empties the group first. Otherwise a list that shrank from five files to three would leave
    // File4 and File5 for the next Load.
    settings.remove(QString());
    for (int index = 0; index < files_.size(); ++index) {
        settings.setValue(QStringLiteral("File%1").arg(index + 1), files_[index]);
    }
}
