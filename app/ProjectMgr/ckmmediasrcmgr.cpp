/*
 * Applies import results and user edits to the project's titles, clips and slideshows, guarding
 * each change with one project mutex that the importer threads also take. An import hands the
 * sorted files to CKMMediaSrcImporter threads; their signals arrive here queued, each new item is
 * inserted into a target title, and once every importer has reported, the import ends and the
 * title's chapter pictures are refreshed on a single-thread pool. Re-reading changed files follows
 * the same path: collect under the lock, read on the pool, then apply under the lock through a
 * call queued back to this object's thread. The slots that change the project catch every
 * exception and report it.
 */
#include "ckmmediasrcmgr.h"

#include "base_exception.h"
#include "ckmchapterpicturejob.h"
#include "ckmmediasrcimporter.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleedit.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "kmimportrefusal.h"
#include "kmmetatypes.h"
#include "ckmvideoitemgrappic.h"
#include "kmcutshortjpeg.h"
#include "kalvo_log.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

// Holds the project lock for one slot. The lock is not recursive: a
// receiver of a signal sent under it that calls back into a locking slot
// would hang, so that call is caught (an assertion in debug builds) and
// refused.
class CKMMediaSrcMgr::ProjectLock {
public:
    explicit ProjectLock(CKMMediaSrcMgr* manager) : manager_(manager)
    {
        // The current thread's address marks the owner; if this thread already holds the lock, the
        // constructor returns with Held() false, and callers check Held() before touching the
        // project.
        void* self = QThread::currentThread();
        if (manager_->lockOwner_.load() == self) {
            Q_ASSERT_X(false, "CKMMediaSrcMgr", "a receiver called back into a locking slot");
            KALVO_LOG(KALVO_LOG_ERROR, "%s", "Err: a receiver called back into a locking slot; request refused");
            return;
        }
        // The owner is marked only after the mutex is taken, so a thread still waiting for it
        // never finds itself recorded as owner.
        manager_->lock_.lock();
        manager_->lockOwner_.store(self);
        held_ = true;
    }
    ~ProjectLock() { Release(); }
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    bool Held() const { return held_; }
    void Release()
    {
        if (!held_)
            return;
        // The mark is cleared before unlocking: cleared afterwards, it could wipe the mark of the
        // next thread, which has just taken the mutex.
        manager_->lockOwner_.store(nullptr);
        manager_->lock_.unlock();
        held_ = false;
    }

private:
    CKMMediaSrcMgr* manager_;
    bool held_ = false;
};

namespace {
// Nothing leaves a slot: a failure inside one (no room for an item's files,
// a refused item) is reported and the project stays as it was left.
const char* const kSource = "ProjectMgr\\ckmmediasrcmgr";

// The source type is checked before the cast; the result is null for a null item or any type other
// than 0.
CKMTitleItem* AsTitle(IKMSourceItem* item)
{
    return item && item->GetSourceType() == 0 ? dynamic_cast<CKMTitleItem*>(item) : nullptr;
}

// Same as AsTitle, for type 1.
CKMVideoItem* AsVideo(IKMSourceItem* item)
{
    return item && item->GetSourceType() == 1 ? dynamic_cast<CKMVideoItem*>(item) : nullptr;
}

// What a new reading of a file changed, for the user; empty when nothing did.
QString ChangeText(const CKMVideoItem::ReadingChange& change, CKMVideoItem& item)
{
    QStringList parts;
    // Both the item's new duration and the old length kept in the change are shown through
    // FormatTimeHms.
    auto hms = [](const CBaseTime& t) { return QString::fromStdString(FormatTimeHms(t)); };
    // The fitting of a trim or crop is told only where the user had set one.
    if (change.length)
        parts << CKMMediaSrcMgr::tr("its length is now %1 (it was %2)")
                     .arg(hms(*item.GetDuration()), hms(change.oldLength));
    if (change.trimFitted)
        parts << CKMMediaSrcMgr::tr("its trim was fitted to it");
    if (change.shape)
        parts << CKMMediaSrcMgr::tr("its picture is now %1x%2 (it was %3x%4)")
                     .arg(item.GetWidth())
                     .arg(item.GetHeight())
                     .arg(change.oldWidth)
                     .arg(change.oldHeight);
    if (change.cropFitted)
        parts << CKMMediaSrcMgr::tr("its crop was fitted to it");
    // Example: a changed length and shape give two parts joined as "its length is now ...; its
    // picture is now 1920x1080 (it was 1280x720)"; with no flag set the result is empty.
    return parts.join("; ");
}

} // namespace

namespace {

void DeleteMetaItem(IKMSourceMetaItem* item)
{
    // Deletes through the concrete type it finds; an item that is neither a video nor a picture is
    // not deleted.
    if (auto* video = dynamic_cast<CKMVideoItem*>(item))
        delete video;
    else if (auto* picture = dynamic_cast<CKMPicItem*>(item))
        delete picture;
}
} // namespace

CKMMediaSrcMgr::CKMMediaSrcMgr(QObject* parent) : QObject(parent)
{
    // Registration lets the importer threads' queued signals carry CBaseTime and
    // IKMSourceMetaItem* arguments to this object's slots.
    KMRegisterMetaTypes();
    // With one pool thread, chapter-picture jobs and re-readings run one at a time, in the order
    // they are started.
    chapterPool_.setMaxThreadCount(1);
}

CKMMediaSrcMgr::~CKMMediaSrcMgr()
{
    // A running job stops after its current picture; its result is dropped
    // with this object's posted calls.
    stopping_.store(true);
    chapterPool_.waitForDone();
    // Every importer is told to stop before any is waited for, so they wind down together instead
    // of one after another.
    for (CKMMediaSrcImporter* importer : importers_)
        importer->Cancel();
    DeleteImporters();
}

void CKMMediaSrcMgr::DeleteImporters()
{
    // A thread object is deleted only after its run has returned.
    for (CKMMediaSrcImporter* importer : importers_) {
        // Blocks until that importer's run has returned, even if it returned long ago.
        importer->wait();
        delete importer;
    }
    // Emptied so that EndImport's count of finished importers is compared with the next import's
    // importers only.
    importers_.clear();
}

void CKMMediaSrcMgr::ReportChange()
{
    emit signal_sourceDataChanged();
    // Without a project, the total reported is a default CBaseTime.
    emit signal_TitleTotalDurationChanged(project_ ? project_->GetTotalDuration() : CBaseTime());
}

CKMTitleItem* CKMMediaSrcMgr::TitleOf(IKMSourceItem* item)
{
    // Null when there is no project or no item; otherwise the project finds the title that holds
    // the item.
    return project_ && item ? project_->FindTitleOfSource(item) : nullptr;
}

// ---- Import -------------------------------------------------------------------

void CKMMediaSrcMgr::slot_ImportMediaFiles(QStringList files, int titleIndex)
{
    // With no position given, -1 is passed; AddToTarget leaves -1 unchanged for every item instead
    // of advancing it.
    slot_ImportMediaFiles(files, titleIndex, -1);
}

void CKMMediaSrcMgr::slot_ImportMediaFiles(QStringList files, int titleIndex, int insertPosition)
{
    try {
        // Sorted the same way the importer sorts its own list, so the slices, requested_ and the
        // import keep one order.
        files.sort(Qt::CaseSensitive);
        CKMTitleItem* title = nullptr;
        {
            // The lock covers only the title lookup; it is released before DeleteImporters waits
            // on threads that take this same mutex.
            ProjectLock lock(this);
            if (lock.Held() && project_)
                title = project_->GetTitleAt(titleIndex);
        }
        // A second request while an import runs is refused: the running
        // importer keeps its thread and its items.
        if (!title || IsImporting()) {
            // The failure is sent from the event loop 50 ms later, after the caller has returned,
            // not during this call.
            QTimer::singleShot(50, this, [this] { emit signal_InitFailed(); });
            return;
        }
        // The target title and insert position are kept for the results, which arrive later as one
        // queued signal per file.
        target_ = title;
        targetName_ = title->GetName();
        insertPosition_ = insertPosition;
        // Numbering restarts at 1 and runs on across all importers of this import.
        nextFileNumber_ = 1;
        DeleteImporters();
        // EndImport counts finish and cancel signals against the number of importers created
        // below.
        finished_ = 0;
        // count is at most one, so all files go to a single importer: with 7 files, count is 1 and
        // part is 7; with none, both are 0.
        int count = std::min(1, static_cast<int>(files.size()));
        int part = count ? (files.size() + count - 1) / count : 0;
        for (int i = 0; i < count; ++i) {
            // Each importer gets the project mutex. It emits from its own thread while the
            // receiver lives on this one, so the connections below deliver queued and these slots
            // run on this object's thread.
            auto* importer = new CKMMediaSrcImporter(this, manager_, &lock_);
            connect(importer, &CKMMediaSrcImporter::signal_BeforeImportSingleFile, this,
                    &CKMMediaSrcMgr::slot_BeforeImportSingleFile);
            connect(importer, &CKMMediaSrcImporter::signal_OnSingleFileImportFailed, this,
                    &CKMMediaSrcMgr::slot_OnSingleFileImportFailed);
            connect(importer, &CKMMediaSrcImporter::signal_OnSingleFileImportFinished, this,
                    &CKMMediaSrcMgr::slot_OnSingleFileImportFinished);
            connect(importer, &CKMMediaSrcImporter::signal_OnAllFilesImportFinished, this,
                    &CKMMediaSrcMgr::slot_OnAllFilesImportFinished);
            connect(importer, &CKMMediaSrcImporter::signal_OnImportCancelled, this,
                    &CKMMediaSrcMgr::slot_OnImportCancelled);
            // Slice i holds files i*part up to i*part+part-1; with one importer, that is the whole
            // list.
            importer->SetFileList(files.mid(i * part, part));
            importer->SetRefusedSuffixes(refusedSuffixes_);
            importer->SetPictureImportEnabled(picturesEnabled_);
            // With the project, the importer can hand back an item the project already holds for a
            // path instead of reading the file again.
            importer->SetProjectData(project_);
            importers_.push_back(importer);
        }
        // Kept as the total in the progress signal, which counts every requested file.
        requested_ = files;
        // The importers start only after all of them are created and connected; each one starts 50
        // ms later from a timer.
        for (CKMMediaSrcImporter* importer : importers_)
            importer->StartDelayed();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_CancelImport()
{
    // Only sets each importer's flag; each one ends at its next check with a cancel signal, which
    // EndImport counts.
    for (CKMMediaSrcImporter* importer : importers_)
        importer->Cancel();
}

void CKMMediaSrcMgr::slot_BeforeImportSingleFile(QString path, int, int)
{
    // The importer's own count and number are dropped: the total is all requested files, and the
    // number runs on across importers, e.g. 1, 2, 3 for three files.
    emit signal_BeforeImportSingleFile(path, requested_.size(), nextFileNumber_++);
}

void CKMMediaSrcMgr::slot_OnSingleFileImportFailed(QString path, QString message, int code, int reason)
{
    // A reason with no words gives null, and the log then says "reason unknown".
    const char* words = KMImportRefusalWords(reason);
    const QByteArray said = words ? KMImportRefusalFor(words, reason, path).toUtf8() : QByteArray("reason unknown");
    // The message is copied before its newlines become "; " for the one-line log; the forwarded
    // message keeps its newlines.
    KALVO_LOG(KALVO_LOG_WARNING, "Not imported (kind %d, %s): %s: %s", code, said.constData(),
              path.toUtf8().constData(), QString(message).replace('\n', "; ").toUtf8().constData());
    emit signal_OnSingleFileImportFailed(path, message, code, reason);
}

void CKMMediaSrcMgr::slot_OnSingleFileImportFinished(IKMSourceMetaItem* item, bool isNew)
{
    try {
        if (!item)
            return;
        // When the lock is not held or there is no project, a new item has no owner and is
        // deleted; an existing one stays with the project.
        ProjectLock lock(this);
        if (!lock.Held() || !project_) {
            if (isNew)
                DeleteMetaItem(item);
            return;
        }
        IKMSourceMetaItem* use = item;
        // A new item is handed to the project; one the project already held is copied, so the
        // title gets an item of its own.
        if (isNew) {
            project_->AddMediaSource(item);
        } else if (auto* video = dynamic_cast<CKMVideoItem*>(item)) {
            use = static_cast<IKMSourceMetaItem*>(new CKMVideoItem(*video));
        } else if (auto* picture = dynamic_cast<CKMPicItem*>(item)) {
            use = static_cast<IKMSourceMetaItem*>(new CKMPicItem(*picture));
        } else {
            return;
        }
        // The target title was removed while the import ran: its items go too.
        if (!target_ || project_->IndexOfTitle(target_) < 0) {
            DeleteMetaItem(use);
            return;
        }
        // The path is read before AddToTarget gives the item to the title.
        QString path = use->GetFilePath();
        AddToTarget(use);
        emit signal_OnSingleFileImportFinished(path);
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::AddToTarget(IKMSourceMetaItem* item)
{
    // The title is added to the edit before it changes, and End below closes the edit for it.
    CKMTitleEdit edit(this);
    edit.Add(target_);
    if (auto* video = dynamic_cast<CKMVideoItem*>(item)) {
        video->SetAVManager(manager_);
        // At a set position, the position moves on by one, so the next file lands after this one:
        // files inserted from 2 go to 2, 3, 4 in file order.
        target_->InsertSource(static_cast<IKMSourceItem*>(video), insertPosition_);
        if (insertPosition_ != -1)
            ++insertPosition_;
    } else if (auto* picture = dynamic_cast<CKMPicItem*>(item)) {
        picture->SetAVManager(manager_);
        // Pictures join the title's last slideshow; a new slideshow is made only when the title
        // has none.
        if (CKMPicGroupItem* group = target_->GetLastPicGroup()) {
            group->InsertPicture(picture, -1);
        } else {
            // A new slideshow is named after its first picture, gets black4x3_ and black16x9_ as
            // frame and preview images, and is inserted the way a clip is.
            auto* show = new CKMPicGroupItem();
            show->SetAVManager(manager_);
            show->SetName(QFileInfo(picture->GetFilePath()).completeBaseName());
            show->SetFrameImage(black4x3_);
            show->SetPreviewFrameImage(black16x9_);
            show->InsertPicture(picture, -1);
            target_->InsertSource(static_cast<IKMSourceItem*>(show), insertPosition_);
            if (insertPosition_ != -1)
                ++insertPosition_;
        }
    }
    edit.End(CKMTitleEdit::Pictures::Left);
    emit signal_TitleTotalDurationChanged(project_->GetTotalDuration());
    emit signal_sourceDataChanged();
}

void CKMMediaSrcMgr::slot_OnImportCancelled()
{
    EndImport(true, false);
}

void CKMMediaSrcMgr::slot_OnAllFilesImportFinished(bool allImported)
{
    EndImport(false, allImported);
}

void CKMMediaSrcMgr::EndImport(bool cancelled, bool allImported)
{
    try {
        // Each importer reports once, by a finish or a cancel signal, and only the last report
        // goes on; with the single importer made now, the first report does.
        ++finished_;
        if (finished_ != static_cast<int>(importers_.size()))
            return;
        {
            ProjectLock lock(this);
            // Chapter pictures are refreshed only while the target title is still in the project.
            if (lock.Held() && target_ && project_ && project_->IndexOfTitle(target_) >= 0)
                RefreshChaptersLater(target_);
            // An importer's last signal can arrive before its run has returned, so DeleteImporters
            // waits on each thread before deleting it.
            DeleteImporters();
        }
        // Emitted after the lock is released, so a receiver may call back into a locking slot.
        if (cancelled)
            emit signal_OnImportCancelled();
        else
            emit signal_OnAllFilesImportFinished(allImported);
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::RefreshChaptersLater(CKMTitleItem* title)
{
    // A null job means nothing is queued and chapterJobs_ stays as it was.
    std::shared_ptr<CKMChapterPictureJob> job(CKMChapterPictureJob::Take(title));
    if (!job)
        return;
    // Counted up here and down in the queued result, so chapterJobs_ counts jobs whose result has
    // not yet been handled.
    ++chapterJobs_;
    IAVManager* media = manager_;
    // The job runs on the pool thread and may stop early through stopping_; its result is applied
    // on this object's thread through a queued call.
    chapterPool_.start([this, job, media] {
        job->Run(media, &stopping_);
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                --chapterJobs_;
                // The lock is taken again on this object's thread to check the title and apply the
                // pictures.
                ProjectLock lock(this);
                auto* title = const_cast<CKMTitleItem*>(job->Title());
                // The title may have been deleted (its address even reused)
                // or changed while the pictures were made: then they are stale.
                if (!lock.Held() || !project_ || project_->IndexOfTitle(title) < 0 || !job->ApplyTo(title))
                    return;
                emit signal_TitleChapterChanged(title->GetName());
            },
            Qt::QueuedConnection);
    });
}

// Reads again the clips and pictures whose files changed (or only the given source), applies what
// opens, and calls done with the paths that no longer open.
void CKMMediaSrcMgr::ReadChangedSources(std::function<void(QStringList)> done, const IKMSourceItem* only)
{
    struct Reading {
        CKMVideoItem* item; // compared with the project's, followed only when still there
        QString path;
        std::unique_ptr<CKMVideoItem> fresh;
        // A copy of the item with the user's edits, which the new snapshot
        // carries as the editor's own does.
        std::unique_ptr<CKMVideoItem> edited;
    };
    struct PictureReading {
        CKMPicItem* item; // followed only while its slideshow still holds it
        CKMPicGroupItem* show;
        QString path;
        std::unique_ptr<CKMPicItem> fresh;
    };
    // Shared by both lambdas, so the readings live until the queued apply step has finished.
    auto readings = std::make_shared<std::vector<Reading>>();
    auto pictures = std::make_shared<std::vector<PictureReading>>();
    {
        ProjectLock lock(this);
        if (lock.Held() && project_)
            for (CKMTitleItem* title : project_->GetTitleList())
                for (IKMSourceItem* source : title->GetSourceList()) {
                    // With only set, every other source is skipped.
                    if (only && source != only)
                        continue;
                    // One that did not open is tried again while its file is
                    // there: put back as it was, it is no longer "changed".
                    if (CKMVideoItem* video = AsVideo(source);
                        video && (video->IsSourceChanged() ||
                                  (video->CannotBeRead() && QFileInfo::exists(video->GetFilePath()))))
                        readings->push_back(
                            {video, video->GetFilePath(), nullptr, std::make_unique<CKMVideoItem>(*video)});
                    // Pictures are found inside slideshows; each one whose file changed is read
                    // again, with its slideshow recorded to find it later.
                    if (auto* show = dynamic_cast<CKMPicGroupItem*>(source))
                        for (CKMPicItem* picture : show->GetPictureList())
                            if (picture->IsSourceChanged())
                                pictures->push_back({picture, show, picture->GetFilePath(), nullptr});
                }
    }
    // With nothing to read, done runs at once, inside this call, with an empty list; otherwise it
    // runs later from the queued call.
    if (readings->empty() && pictures->empty())
        return done(QStringList());
    // Counted like a chapter job, since it runs on the same pool and decrements in its queued
    // result.
    ++chapterJobs_;
    IAVManager* media = manager_;
    chapterPool_.start([this, readings, pictures, media, done] {
        for (Reading& r : *readings) {
            if (stopping_.load())
                break;
            // A null result means the file no longer opens; the item is then marked unreadable
            // when the results are applied.
            r.fresh = CKMVideoItem::ReadFile(media, r.path);
            if (r.fresh) {
                KALVO_LOG(KALVO_LOG_INFO, "Changed since it was read, read again: %s", r.path.toUtf8().constData());
                // The edits fitted to the new reading, as the item will take it;
                // a failed grab leaves the plain snapshot.
                r.edited->SetAVManager(media);
                r.edited->TakeReading(*r.fresh);
                GrabEditedSnapshot(media, r.edited.get(), r.fresh->GetThumbnailPath().toUtf8().toStdString());
                r.edited->CloseSource();
            } else
                KALVO_LOG(KALVO_LOG_WARNING, "Changed file no longer opens: %s: %s", r.path.toUtf8().constData(),
                          GetKalvoException()->GetErrorMessage() ? GetKalvoException()->GetErrorMessage() : "");
        }
        for (PictureReading& p : *pictures) {
            if (stopping_.load())
                break;
            p.fresh = std::make_unique<CKMPicItem>();
            p.fresh->SetFilePath(p.path);
            // A picture that loads but is a cut-short JPEG counts as not opening too.
            if (!p.fresh->LoadPicture() || IsCutShortJpeg(p.path)) {
                p.fresh.reset();
                KALVO_LOG(KALVO_LOG_WARNING, "Changed file no longer opens: %s", p.path.toUtf8().constData());
            }
        }
        // The project is changed only in this queued call, on this object's thread.
        QMetaObject::invokeMethod(
            this,
            [this, readings, pictures, done] {
                --chapterJobs_;
                QStringList failed, changes;
                bool touched = false;
                {
                    ProjectLock lock(this);
                    CKMTitleEdit edit(this);
                    // The edit is given changes to write into, alongside the lines added below.
                    edit.SayLostIn(&changes);
                    auto touch = [&](CKMTitleItem* title) {
                        edit.Add(title);
                        touched = true;
                    };
                    for (Reading& r : *readings) {
                        // Without the lock, title is null and every reading is skipped.
                        CKMTitleItem* title = lock.Held() ? TitleOf(r.item) : nullptr;
                        if (!title || r.item->GetFilePath() != r.path)
                            continue; // removed or changed meanwhile
                        if (!r.fresh) {
                            // Left as it was read, but played as black: its
                            // windows name it, and no output takes it.
                            r.item->MarkUnreadable();
                            failed << r.path;
                            continue;
                        }
                        touch(title);
                        // TakeReading returns what changed, and ChangeText turns it into a line,
                        // e.g. "path: its trim was fitted to it".
                        const QString change = ChangeText(r.item->TakeReading(*r.fresh), *r.item);
                        if (!change.isEmpty())
                            changes << r.path + ": " + change;
                    }
                    for (PictureReading& p : *pictures) {
                        CKMTitleItem* title = lock.Held() ? TitleOf(static_cast<IKMSourceItem*>(p.show)) : nullptr;
                        // A title gone from the project gives an empty list, so the picture is
                        // skipped as removed.
                        const std::vector<CKMPicItem*> list = title ? p.show->GetPictureList() : std::vector<CKMPicItem*>();
                        if (std::find(list.begin(), list.end(), p.item) == list.end() || p.item->GetFilePath() != p.path)
                            continue;
                        if (!p.fresh) {
                            // Its stored copy stays, but no output takes it.
                            failed << p.path;
                            continue;
                        }
                        // Sizes before the new reading is taken, for the comparison after it.
                        const int32_t w = p.item->GetWidth(), h = p.item->GetHeight();
                        touch(title);
                        // A false result adds no line and makes no new thumbnail.
                        if (p.item->TakeReading(*p.fresh)) {
                            // The sizes are the picture as the slideshow keeps it (a large
                            // photo is scaled down): two equal sizes would tell nothing.
                            const bool resized = p.item->GetWidth() != w || p.item->GetHeight() != h;
                            changes << p.path + ": " +
                                           (resized ? tr("the photo was replaced; the slideshow now shows the new one "
                                                         "(%1x%2, it was %3x%4)")
                                                          .arg(p.item->GetWidth())
                                                          .arg(p.item->GetHeight())
                                                          .arg(w)
                                                          .arg(h)
                                                    : tr("the photo was replaced; the slideshow now shows the new one"));
                            p.show->UpdateThumbnail();
                        }
                    }
                    // Closes the edit for every touched title, with its sources remade.
                    edit.End(CKMTitleEdit::Pictures::SourcesRemade);
                }
                // Reported after the lock is released.
                if (touched)
                    ReportChange();
                // Told before the caller goes on with the files as they are now.
                if (!changes.isEmpty())
                    emit signal_SourcesChangedWhenReadAgain(changes);
                done(failed);
            },
            Qt::QueuedConnection);
    });
}

// ---- Titles -------------------------------------------------------------------

void CKMMediaSrcMgr::slot_createTitle()
{
    // Makes a title without the media query afterwards.
    slot_createTitle(false);
}

void CKMMediaSrcMgr::slot_createTitle(bool ask)
{
    try {
        {
            ProjectLock lock(this);
            if (!lock.Held() || !project_)
                return;
            // These signals are sent while the lock is held, so a receiver that calls back into a
            // locking slot is refused.
            CKMTitleItem* title = project_->AddTitle(-1);
            emit signal_TitleAdded(title->GetName());
            emit signal_TitleTotalDurationChanged(project_->GetTotalDuration());
            emit signal_sourceDataChanged();
        }
        // Sent after the lock is released.
        if (ask)
            emit signal_importMediaQuery(-1);
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_clearAllTitles()
{
    try {
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        project_->DeleteAllTitles();
        // Cleared so that results of a running import find no target and are deleted.
        target_ = nullptr;
        emit signal_AllTitleCleared();
        emit signal_TitleTotalDurationChanged(project_->GetTotalDuration());
        emit signal_sourceDataChanged();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_move_titles(std::vector<CKMTitleItem*> titles, bool down)
{
    try {
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        // Moving down, the list is walked from its end, so its last title moves first and makes
        // room for those before it.
        if (down)
            std::reverse(titles.begin(), titles.end());
        bool moved = false, previousFailed = false;
        int previousIndex = -1;
        for (CKMTitleItem* title : titles) {
            int i = project_->IndexOfTitle(title);
            if (i < 0)
                continue;
            // Example, moving up titles at 0 and 1: if MoveTitle refuses 0, title 1, right below
            // it, stays too instead of taking its place; with a gap of two or more it still moves.
            if (previousFailed && (down ? previousIndex - i <= 1 : i - previousIndex <= 1))
                continue;
            int to = down ? i + 1 : i - 1;
            bool ok = project_->MoveTitle(i, to);
            moved = moved || ok;
            previousFailed = !ok;
            // After a move, the next title is compared with the moved title's new index.
            previousIndex = ok ? to : i;
        }
        if (moved) {
            emit signal_TitlesOrderChanged();
            emit signal_sourceDataChanged();
        }
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_RenameSourceItem(IKMSourceItem* item, QString name)
{
    try {
        if (!item)
            return;
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        int type = item->GetSourceType();
        // Clips and slideshows (types 1 and 2) take any name; only titles must have unique names.
        if (type == 1 || type == 2) {
            item->SetName(name);
            emit signal_sourceDataChanged();
            return;
        }
        CKMTitleItem* title = AsTitle(item);
        if (!title)
            return;
        // A name another title already has is refused without any signal.
        for (CKMTitleItem* other : project_->GetTitleList())
            if (other != title && other->GetName() == name)
                return;
        QString old = title->GetName();
        title->SetName(name);
        // targetName_ follows a rename of the import target.
        if (title == target_)
            targetName_ = name;
        emit signal_TitleNameChanged(old, name);
        emit signal_sourceDataChanged();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_setTitleChapters(CKMTitleItem* title, CKMChapterItemList_t chapters)
{
    try {
        ProjectLock lock(this);
        // The title must still be in the project.
        if (!lock.Held() || !project_ || project_->IndexOfTitle(title) < 0)
            return;
        title->MakeChaptersFromList(chapters);
        emit signal_TitleChapterChanged(title->GetName());
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_QuerySourceDuration(CBaseTime& total)
{
    ProjectLock lock(this);
    // total is left as it was when the lock is not held or there is no project.
    if (lock.Held() && project_)
        total = project_->GetTotalDuration();
}

void CKMMediaSrcMgr::slot_QueryTitleItemByName(CKMTitleItem** title, QString name)
{
    if (!title)
        return;
    ProjectLock lock(this);
    *title = lock.Held() && project_ ? project_->FindTitleByName(name) : nullptr;
}

// ---- Items --------------------------------------------------------------------

void CKMMediaSrcMgr::slot_removeSouItems(std::vector<IKMSourceItem*> items)
{
    try {
        bool deleted = false;
        {
            ProjectLock lock(this);
            if (!lock.Held() || !project_)
                return;
            CKMTitleEdit edit(this);
            // Titles are deleted whole; any other item is deleted from the title that holds it,
            // and one found nowhere is ignored.
            for (IKMSourceItem* item : items) {
                // Compared, not read: a clip listed after its deleted title is gone.
                int index = -1;
                for (CKMTitleItem* t : project_->GetTitleList())
                    if (static_cast<IKMSourceItem*>(t) == item)
                        index = project_->IndexOfTitle(t);
                if (index >= 0) {
                    CKMTitleItem* title = project_->GetTitleAt(index);
                    // The edit learns of the title before it is deleted.
                    edit.Delete(title);
                    if (title == target_)
                        target_ = nullptr;
                    project_->DeleteTitleAt(index);
                    deleted = true;
                } else if (CKMTitleItem* title = TitleOf(item)) {
                    edit.Add(title);
                    title->DeleteSourceAt(title->IndexOfSource(item));
                    deleted = true;
                }
            }
            edit.End();
        }
        // Reported after the lock is released.
        if (deleted)
            ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_move_sourceItems_to(QList<IKMSourceItem*> items, IKMSourceItem* target)
{
    try {
        if (items.isEmpty() || !target)
            return;
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        // A title target gives index -1 below; an item target gives its own index in its title.
        CKMTitleItem* destination = AsTitle(target);
        if (!destination)
            destination = TitleOf(target);
        if (!destination || project_->IndexOfTitle(destination) < 0)
            return;
        // The first item decides: if it is a title, the whole list is moved as titles, each to the
        // destination's index, and non-titles in it are passed over.
        if (AsTitle(items.front())) {
            bool moved = false;
            for (IKMSourceItem* item : items) {
                CKMTitleItem* title = AsTitle(item);
                if (title)
                    moved = project_->MoveTitle(project_->IndexOfTitle(title), project_->IndexOfTitle(destination)) ||
                            moved;
            }
            if (moved) {
                emit signal_TitlesOrderChanged();
                ReportChange();
            }
            return;
        }
        CKMTitleEdit edit(this);
        std::vector<IKMSourceItem*> taken;
        // All items are removed first and inserted afterwards; titles among them are passed over.
        for (IKMSourceItem* item : items) {
            CKMTitleItem* title = TitleOf(item);
            if (!title || AsTitle(item))
                continue;
            edit.Add(title);
            title->RemoveSource(item);
            taken.push_back(item);
        }
        if (taken.empty())
            return;
        edit.Add(destination);
        for (IKMSourceItem* item : taken) {
            // The target's index is read again for each item; each insert before it pushes it down
            // one, so the items keep their order. Example: a target at 2 takes A at 2, then sits
            // at 3 and takes B at 3.
            int index = static_cast<IKMSourceItem*>(destination) == target ? -1 : destination->IndexOfSource(target);
            // A moving slideshow (type 2) is signalled before its insert.
            if (item->GetSourceType() == 2)
                emit signal_picGroupItemMoveOutTitle();
            destination->InsertSource(item, index);
        }
        edit.End();
        ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_move_sourceItems(std::vector<IKMSourceItem*> items, bool down)
{
    try {
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        // Reversed when moving down, as in slot_move_titles.
        if (down)
            std::reverse(items.begin(), items.end());
        CKMTitleEdit edit(this);
        bool moved = false, previousFailed = false;
        CKMTitleItem* previousTitle = nullptr;
        int previousIndex = -1;
        for (IKMSourceItem* item : items) {
            CKMTitleItem* T = TitleOf(item);
            if (!T)
                continue;
            int t = project_->IndexOfTitle(T);
            int i = T->IndexOfSource(item);
            // As with titles: behind an item that could not move, the next item in the same title,
            // one place away, stays too.
            if (previousFailed && previousTitle == T && (down ? previousIndex - i <= 1 : i - previousIndex <= 1))
                continue;
            int lastTitle = project_->GetTitleCount() - 1;
            bool ok = true;
            CKMTitleItem* to = T;
            int at = 0;
            if (down) {
                // Moving down, the last item goes to index 0 of the next title; moving up, the
                // first goes to index -1 of the title before. At the first or last title's edge,
                // the item cannot move.
                if (i == T->GetSourceCount() - 1) {
                    if (t == lastTitle)
                        ok = false;
                    else
                        to = project_->GetTitleAt(t + 1), at = 0;
                } else {
                    at = i + 1;
                }
            } else {
                if (i == 0) {
                    if (t == 0)
                        ok = false;
                    else
                        to = project_->GetTitleAt(t - 1), at = -1;
                } else {
                    at = i - 1;
                }
            }
            if (ok) {
                edit.Add(T);
                edit.Add(to);
                T->RemoveSource(item);
                if (to != T && item->GetSourceType() == 2)
                    emit signal_picGroupItemMoveOutTitle();
                to->InsertSource(item, at);
                moved = true;
            }
            previousFailed = !ok;
            previousTitle = ok ? to : T;
            // Read after the insert, because the next item is compared with where this one now
            // sits.
            previousIndex = ok ? to->IndexOfSource(item) : i;
        }
        edit.End();
        if (moved)
            ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_cloneSourceItem(IKMSourceItem* item)
{
    try {
        // Slideshows (type 2) are not cloned.
        if (!item || item->GetSourceType() == 2)
            return;
        ProjectLock lock(this);
        if (!lock.Held() || !project_)
            return;
        if (CKMTitleItem* title = AsTitle(item)) {
            int index = project_->IndexOfTitle(title);
            if (index < 0)
                return;
            CKMTitleItem* copy = project_->CloneTitleAt(index);
            if (copy)
                emit signal_TitleAdded(copy->GetName());
        } else if (CKMVideoItem* video = AsVideo(item)) {
            CKMTitleItem* title = TitleOf(item);
            if (!title)
                return;
            CKMTitleEdit edit(this);
            edit.Add(title);
            auto* copy = new CKMVideoItem(*video);
            // The copy goes right after the original.
            title->InsertSource(static_cast<IKMSourceItem*>(copy), title->IndexOfSource(item) + 1);
            edit.End();
        } else {
            return;
        }
        ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_changeVideoSourceStream(IKMSourceItem* item, IKMSourceItem* other)
{
    try {
        CKMVideoItem* video = AsVideo(item);
        CKMVideoItem* chosen = AsVideo(other);
        // Both must be clips of the same file.
        if (!video || !chosen || video->GetFilePath() != chosen->GetFilePath())
            return;
        ProjectLock lock(this);
        if (!lock.Held())
            return;
        CKMTitleItem* title = TitleOf(item);
        if (!title)
            return;
        // Stream kinds 1 and 2 are compared; if neither differs, nothing changes.
        auto differs = [&](int type) { return chosen->GetSelectedStreamId(type) != video->GetSelectedStreamId(type); };
        if (!differs(1) && !differs(2))
            return;
        CKMTitleEdit edit(this);
        edit.Add(title);
        bool changed = false;
        for (int type : {1, 2})
            if (differs(type))
                changed = video->SelectStream(type, chosen->GetSelectedStreamId(type)) || changed;
        // Sources are marked remade only when a stream selection took.
        edit.End(changed ? CKMTitleEdit::Pictures::SourcesRemade : CKMTitleEdit::Pictures::Left);
        if (changed)
            ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_videoEditDlg_accepted(CKMVideoItem* item, CKMVideoItem* edited)
{
    try {
        if (!item || !edited || item->GetFilePath() != edited->GetFilePath())
            return;
        ProjectLock lock(this);
        if (!lock.Held())
            return;
        CKMTitleItem* title = TitleOf(static_cast<IKMSourceItem*>(item));
        // Edits equal to the item's own change nothing.
        if (!title || item->HasSameEdits(*edited))
            return;
        CKMTitleEdit edit(this);
        edit.Add(title);
        item->CopyFrom(*edited);
        // With the edits copied, the item's snapshot is made again at its thumbnail path.
        GrabEditedSnapshot(manager_, item, item->GetThumbnailPath().toUtf8().toStdString());
        edit.End(CKMTitleEdit::Pictures::SourcesRemade);
        ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMediaSrcMgr::slot_ApplyPicGroupEditResult(CKMPicGroupItem* group, CKMPicGroupItem* edited)
{
    try {
        // A group applied to itself is refused.
        if (!group || !edited || group == edited)
            return;
        ProjectLock lock(this);
        if (!lock.Held())
            return;
        CKMTitleItem* title = TitleOf(static_cast<IKMSourceItem*>(group));
        if (!title)
            return;
        CKMTitleEdit edit(this);
        edit.Add(title);
        group->CopyFrom(*edited);
        // The duration is recomputed from the copied content.
        group->UpdateDuration();
        edit.End(CKMTitleEdit::Pictures::SourcesRemade);
        ReportChange();
    }
    KALVO_CATCH_ALL(kSource)
}
