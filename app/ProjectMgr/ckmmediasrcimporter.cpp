#include "ckmmediasrcimporter.h"

#include "base_exception.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmvideoitem.h"
#include "kmmetatypes.h"
#include "ckmvideoitemgrappic.h"
#include "utility.h"
#include "kmmediaselection.h"
#include "regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

namespace {
const char* const kSource = "ProjectMgr\\ckmmediasrcimporter";

// The failure text of a file that did not open, from the thread's pending error.
QString OpenFailureText(const QString& path)
{
    IKalvoExceptionService* e = GetKalvoException();
    int32_t line = 0;
    const char* file = e->GetErrorSource(&line);
    const char* message = e->GetErrorMessage();
    return QStringList{"Source:" + QString::fromUtf8(path.toUtf8()),
                       "Exception Code:" + QString::number(e->GetErrorCode()),
                       "Exception Message" + QString::fromUtf8(message ? message : ""),
                       "File:" + QString::fromUtf8(file ? file : ""), "Line:" + QString::number(line)}
        .join("\n");
}
} // namespace

CKMMediaSrcImporter::CKMMediaSrcImporter(QObject* parent, IAVManager* manager, QMutex* projectLock)
    : QThread(parent), manager_(manager), projectLock_(projectLock)
{
    KMRegisterMetaTypes();
}

void CKMMediaSrcImporter::StartDelayed()
{
    QTimer::singleShot(50, this, &CKMMediaSrcImporter::slot_Start);
}

void CKMMediaSrcImporter::slot_Start()
{
    start(QThread::InheritPriority);
}

bool CKMMediaSrcImporter::IsRefusedFile(const QString& path)
{
    QString suffix = QFileInfo(path).suffix();
    bool refused = false;
    for (const QString& s : refused_)
        refused = refused || suffix.compare(s, Qt::CaseInsensitive) == 0;
    // A name the media-selection grammar cannot carry ("?" or "://") would
    // open another file, so such files are refused like an unknown kind.
    if (!refused && !CKMMediaSelection::CanCarryPath(path.toUtf8().toStdString()))
        refused = true;
    if (refused)
        emit signal_OnSingleFileImportFailed(path, QString("can not import %1 file").arg(suffix), 1);
    return refused;
}

void CKMMediaSrcImporter::run()
{
    try {
        ImportFiles();
    } catch (...) {
        // Nothing escapes the thread; an unexpected failure ends the run
        // with a report instead of taking the program down.
        KalvoBased::ReportCurrentException(__LINE__, kSource);
        const char* message = GetKalvoException()->GetErrorMessage();
        emit signal_OnSingleFileImportFailed(QString(), QString::fromUtf8(message ? message : ""), 0);
        if (cancel_.load())
            emit signal_OnImportCancelled();
        else
            emit signal_OnAllFilesImportFinished(false);
    }
    ReleaseKalvoException();
}

void CKMMediaSrcImporter::ImportFiles()
{
    allImported_ = true;
    files_.sort(Qt::CaseSensitive);
    for (int i = 0; i < files_.size(); ++i) {
        if (cancel_.load())
            break;
        QString path = QDir::toNativeSeparators(files_[i]);
        emit signal_BeforeImportSingleFile(path, files_.size(), i + 1);
        if (IsRefusedFile(path)) {
            allImported_ = false;
            continue;
        }
        // Only regular files are opened: a pipe named like a clip would
        // block the import in open().
        const std::string problem = KalvoBased::RegularFileProblem(QFile::encodeName(path).toStdString());
        if (QFileInfo::exists(path) && !problem.empty()) {
            emit signal_OnSingleFileImportFailed(path, path + ": " + QString::fromStdString(problem), 0);
            allImported_ = false;
            continue;
        }
        IKMSourceMetaItem* held = nullptr;
        if (project_) {
            QMutexLocker locker(projectLock_);
            held = project_->FindMediaSourceByPath(path);
        }
        if (held) {
            emit signal_OnSingleFileImportFinished(held, false);
            continue;
        }
        if (QFileInfo(path).suffix().compare("vob", Qt::CaseInsensitive) == 0 &&
            IsScrambledVob(path.toUtf8().constData())) {
            emit signal_OnSingleFileImportFailed(path, "Scrambled VOB Import forbid", 2);
            allImported_ = false;
            continue;
        }
        if (QFileInfo(path).isFile() && QImageReader(path).canRead()) {
            if (!picturesEnabled_) {
                emit signal_OnSingleFileImportFailed(path, "can not import image file", 1);
                continue;
            }
            auto* picture = new CKMPicItem();
            picture->SetFilePath(path);
            if (!picture->LoadPicture()) {
                // Unreadable pixels or no room for the stored copy.
                emit signal_OnSingleFileImportFailed(path, "can not load image file", 0);
                allImported_ = false;
                delete picture;
                continue;
            }
            picture->SetAVManager(manager_);
            emit signal_OnSingleFileImportFinished(static_cast<IKMSourceMetaItem*>(picture), true);
            continue;
        }
        auto* video = new CKMVideoItem();
        video->SetAVManager(manager_);
        video->SetFilePath(path);
        if (!video->OpenSource()) {
            emit signal_OnSingleFileImportFailed(path, OpenFailureText(path), 0);
            allImported_ = false;
            delete video;
            continue;
        }
        video->SetName(QFileInfo(path).completeBaseName());
        video->ReloadMovieInfo();
        if (video->GetStreamCount(1) == 0) {
            emit signal_OnSingleFileImportFailed(path, "No Video Stream", 0);
            allImported_ = false;
        }
        if (cancel_.load()) {
            delete video;
            break;
        }
        if (!GrabVideoItemFrame(video, 0, video->GetThumbnailPath().toUtf8().toStdString(), 5, 640, 480, true,
                                true)) {
            emit signal_OnSingleFileImportFailed(path, "snapshot failed,skip import file", 0);
            allImported_ = false;
            delete video;
            continue;
        }
        if (cancel_.load()) {
            delete video;
            break;
        }
        video->CloseSource();
        emit signal_OnSingleFileImportFinished(static_cast<IKMSourceMetaItem*>(video), true);
    }
    if (cancel_.load())
        emit signal_OnImportCancelled();
    else
        emit signal_OnAllFilesImportFinished(allImported_);
}
