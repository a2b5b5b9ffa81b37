/*
 * Makes an item's temporary file through CTmpFile in the program's temporary folder and keeps its
 * path. The file is deleted when the item ends or takes another file.
 */
#include "ckmitemtempfile.h"

#include "base_exception.h"
#include "tmp_file.h"
#include "utility.h"

#include <QFile>

namespace {

QString MakeFile(const std::string& suffix)
{
    GetKalvoException()->Clear();
    std::string folder = GetAppTempDir();
    if (folder.empty())
        KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "get sys tmp path failed.", "ProjectData\\ckmitemtempfile");
    KalvoBased::CTmpFile file(folder, suffix);
    // The CTmpFile object ends on return, but the file must outlive it; the item's destructor
    // deletes it instead.
    file.SetAutoDelete(false);
    return QString::fromStdString(file.GetFileName());
}

} // namespace

CKMItemTempFile::CKMItemTempFile(const char* suffix)
    : suffix_(suffix ? suffix : "")
    , path_(MakeFile(suffix_))
{
}

// The copy gets a fresh empty file with the same suffix; copying the other file's contents is left
// to the caller.
CKMItemTempFile::CKMItemTempFile(const CKMItemTempFile& other)
    : suffix_(other.suffix_)
    , path_(MakeFile(suffix_))
{
}

CKMItemTempFile::~CKMItemTempFile()
{
    if (!path_.isEmpty() && QFile::exists(path_))
        QFile::remove(path_);
}

void CKMItemTempFile::Replace(const QString& path)
{
    // Replacing a file with its own path must not delete the file that is kept.
    if (path == path_)
        return;
    if (!path_.isEmpty() && QFile::exists(path_))
        QFile::remove(path_);
    path_ = path;
}
