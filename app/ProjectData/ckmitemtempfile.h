// CKMItemTempFile: one temporary file an item owns (its ".seix" timeline or
// its ".png" thumbnail). The constructor creates a new, uniquely named empty
// file in the program's temporary folder; the destructor deletes whatever
// file the path names then. A copy makes its own fresh file: two items never
// share a path, so ending one never deletes the other's file.
#pragma once

#include <QString>

class CKMItemTempFile {
public:
    // suffix: ".seix", ".png", ... Throws CBaseException when the program's
    // temporary folder or the file cannot be made.
    explicit CKMItemTempFile(const char* suffix);
    CKMItemTempFile(const CKMItemTempFile& other);
    CKMItemTempFile& operator=(const CKMItemTempFile&) = delete;
    ~CKMItemTempFile();

    const QString& Path() const { return path_; }
    const std::string& Suffix() const { return suffix_; }
    // Takes another file as this one (a thumbnail chosen by the user): the
    // old file is deleted, and the new one is owned and deleted from now on.
    // An empty path leaves the item without a file.
    void Replace(const QString& path);

private:
    std::string suffix_;
    QString path_;
};
