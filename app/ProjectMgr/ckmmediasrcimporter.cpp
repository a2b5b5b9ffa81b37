#include "ckmmediasrcimporter.h"

#include "base_exception.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmvideoitem.h"
#include "kmcutshortjpeg.h"
#include "kmimportrefusal.h"
#include "kmmetatypes.h"
#include "kmreleaseinterface.h"
#include "ckmvideoitemgrappic.h"
#include "utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

#include <cstring>

namespace {
const char* const kSource = "ProjectMgr\\ckmmediasrcimporter";

// The failure text of a file that did not open, from the thread's pending error.
QString OpenFailureText(const QString& path)
{
    IKalvoExceptionService* e = GetKalvoException();
    int32_t line = 0;
    const char* file = e->GetErrorSource(&line);
    const char* message = e->GetErrorMessage();
    return QStringList{"Source:" + path,
                       "Exception Code:" + QString::number(e->GetErrorCode()),
                       "Exception Message" + QString::fromUtf8(message ? message : ""),
                       "File:" + QString::fromUtf8(file ? file : ""), "Line:" + QString::number(line)}
        .join("\n");
}
// A file that no reader took: damaged, unless it is named as a picture and
// its bytes are no kind of picture; then it is no media file at all, as a
// text named like a sound is.
int DamagedOrNotMedia(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageReader::supportedImageFormats().contains(suffix))
        return KM_REFUSAL_DAMAGED;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && QImageReader::imageFormat(&file).isEmpty() ? KM_REFUSAL_NOT_MEDIA
                                                                                          : KM_REFUSAL_DAMAGED;
}

// Why a file did not open as a video, from the media library's error.
int OpenRefusal(IAVManager* manager, const QString& path)
{
    IKalvoExceptionService* e = GetKalvoException();
    const char* message = e->GetErrorMessage();
    switch (e->GetErrorCode()) {
    case KALVO_ERR_NOT_MEDIA:
        return KM_REFUSAL_NOT_MEDIA;
    case KALVO_ERR_NOT_FOUND:
        return KM_REFUSAL_UNREADABLE;
    default:
        break;
    }
    if (!message || strcmp(message, "No Video StreamInfo") != 0)
        return DamagedOrNotMedia(path);
    // No picture: say whether it holds sound, which is what the user hears
    // when playing it elsewhere.
    bool sound = false;
    if (IAVSource* source = manager ? manager->OpenSource(path.toUtf8().constData()) : nullptr) {
        for (int32_t m = 0; m < source->GetMovieCount(); ++m)
            if (const KMMovieInfo* movie = source->GetMovie(m))
                for (int32_t s = 0; s < movie->streamCount; ++s)
                    sound = sound || movie->streams[s].type == 2;
        KMReleaseInterface(source);
    }
    return sound ? KM_REFUSAL_NO_PICTURE : KM_REFUSAL_NO_PICTURE_OR_SOUND;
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
    if (refused)
        Fail(path, QString("can not import %1 file").arg(suffix), 1, KM_REFUSAL_KIND);
    return refused;
}

void CKMMediaSrcImporter::Fail(const QString& path, const QString& message, int code, int reason)
{
    emit signal_OnSingleFileImportFailed(path, message, code, reason);
}

bool CKMMediaSrcImporter::CheckReadable(const QString& path)
{
    // Checked before any reader opens it: a named pipe would block the
    // importer for good, and a folder or a lost file has no media to find.
    const QFileInfo info(path);
    // A name whose bytes are no UTF-8 text reaches the program with its bad
    // bytes replaced, so it names no file: say that the name is the trouble.
    const QString badName = info.exists() ? QString() : FirstNonUtf8Part(path);
    if (!badName.isEmpty()) {
        const bool folder = badName.size() < QDir::cleanPath(path).size();
        Fail(path,
             "Source:" + path + "\n" + (folder ? "the folder " + badName : QString("the file")) +
                 "'s name is not valid UTF-8 text",
             0, folder ? KM_REFUSAL_FOLDER_NAME : KM_REFUSAL_NAME);
        return false;
    }
    if (!info.exists()) {
        Fail(path, "Source:" + path + "\nthe file does not exist", 0, KM_REFUSAL_UNREADABLE);
        return false;
    }
    if (!info.isFile()) {
        Fail(path, "Source:" + path + "\n" + (info.isDir() ? "a folder" : "not a regular file"), 0,
             KM_REFUSAL_NOT_MEDIA);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(path, "Source:" + path + "\n" + file.errorString(), 0, KM_REFUSAL_UNREADABLE);
        return false;
    }
    if (file.size() == 0) {
        Fail(path, "Source:" + path + "\nthe file is empty", 0, KM_REFUSAL_DAMAGED);
        return false;
    }
    return true;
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
        Fail(QString(), QString::fromUtf8(message ? message : ""), 0, KM_REFUSAL_UNKNOWN);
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
        IKMSourceMetaItem* held = nullptr;
        if (project_) {
            QMutexLocker locker(projectLock_);
            held = project_->FindMediaSourceByPath(path);
        }
        if (held) {
            emit signal_OnSingleFileImportFinished(held, false);
            continue;
        }
        if (!CheckReadable(path)) {
            allImported_ = false;
            continue;
        }
        if (QFileInfo(path).suffix().compare("vob", Qt::CaseInsensitive) == 0 &&
            IsScrambledVob(path.toUtf8().constData())) {
            Fail(path, "Scrambled VOB Import forbid", 2, KM_REFUSAL_PROTECTED);
            allImported_ = false;
            continue;
        }
        if (QImageReader(path).canRead()) {
            if (!picturesEnabled_) {
                Fail(path, "can not import image file", 1, KM_REFUSAL_KIND);
                continue;
            }
            if (IsCutShortJpeg(path)) {
                Fail(path, "the picture ends before its last line", 0, KM_REFUSAL_DAMAGED);
                allImported_ = false;
                continue;
            }
            auto* picture = new CKMPicItem();
            picture->SetFilePath(path);
            if (!picture->LoadPicture()) {
                // Unreadable pixels or no room for the stored copy.
                Fail(path, "can not load image file", 0, DamagedOrNotMedia(path));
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
            Fail(path, OpenFailureText(path), 0, OpenRefusal(manager_, path));
            allImported_ = false;
            delete video;
            continue;
        }
        video->SetName(QFileInfo(path).completeBaseName());
        video->ReloadMovieInfo();
        if (video->GetStreamCount(1) == 0) {
            Fail(path, "No Video Stream", 0, KM_REFUSAL_NO_PICTURE);
            allImported_ = false;
        }
        if (cancel_.load()) {
            delete video;
            break;
        }
        if (!GrabVideoItemFrame(video, 0, video->GetThumbnailPath().toUtf8().toStdString(), 5, 640, 480, true,
                                true)) {
            Fail(path, "snapshot failed,skip import file", 0, DamagedOrNotMedia(path));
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
