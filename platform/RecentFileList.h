#pragma once

#include <QString>
#include <QStringList>

// The profile's most-recently-used files, newest first, kept in the
// application's settings under "Recent File List".
class RecentFileList {
public:
    explicit RecentFileList(int size);

    void Add(const QString& path);
    void Remove(const QString& path);
    QStringList Files() const { return files_; }
    int Size() const { return size_; }

    void Load();
    void Save() const;

private:
    int size_;
    QStringList files_;
};
