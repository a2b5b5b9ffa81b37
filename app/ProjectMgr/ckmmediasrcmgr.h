// CKMMediaSrcMgr: the one object through which the panels change titles and
// their items. It runs every request on the project under one lock, follows
// the importer thread, and reports each change by signals.
#pragma once

#include "ckmchapteritem.h"
#include "cbasetime.h"
#include "dravik.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <vector>

class CKMMediaSrcImporter;
class CKMPicGroupItem;
class CKMProjectData;
class CKMTitleItem;
class CKMVideoItem;

class CKMMediaSrcMgr : public QObject {
    Q_OBJECT
public:
    explicit CKMMediaSrcMgr(QObject* parent = nullptr);
    ~CKMMediaSrcMgr() override;

    void SetProjectData(CKMProjectData* project) { project_ = project; }
    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    void SetBlackBG4x3Path(const QString& path) { black4x3_ = path; }
    void SetBlackBG16x9Path(const QString& path) { black16x9_ = path; }
    // True while an import has not reported its end.
    bool IsImporting() const { return !importers_.empty(); }
    // Reads again, on the worker thread, every title source whose file
    // changed since it was read (replaced by another of the same name), or
    // only `only` when given. Back on this thread each takes its new
    // reading, its title follows, and `done` gets the changed files that no
    // longer open (left as they were). `done` runs at once when nothing
    // changed.
    void ReadChangedSources(std::function<void(QStringList)> done, const IKMSourceItem* only = nullptr);
    // True while chapter pictures are being made on the worker thread.
    bool IsMakingChapterPictures() const { return chapterJobs_.load() > 0; }

signals:
    void signal_InitFailed();
    void signal_BeforeImportSingleFile(QString path, int count, int number);
    void signal_OnSingleFileImportFinished(QString path);
    // reason: a KMImportRefusal; the message is the detail, which the log keeps.
    void signal_OnSingleFileImportFailed(QString path, QString message, int code, int reason);
    void signal_OnAllFilesImportFinished(bool allImported);
    void signal_OnImportCancelled();
    void signal_importMediaQuery(int titleIndex);
    void signal_sourceDataChanged();
    void signal_TitleAdded(QString name);
    void signal_TitleNameChanged(QString oldName, QString newName);
    void signal_TitleRemoved(QString name);
    void signal_TitlesRemoved();
    void signal_AllTitleCleared();
    void signal_TitleContentChanged(QString name);
    void signal_TitleChapterChanged(QString name);
    void signal_TitlesOrderChanged();
    void signal_TitleTotalDurationChanged(CBaseTime total);
    void signal_picGroupItemMoveOutTitle();
    // Files read again whose length or picture changed: one line each, with
    // what was fitted to them, and a line for each title that lost chapters.
    void signal_SourcesChangedWhenReadAgain(QStringList changes);
    // An edit, or a clip added, removed or moved, left `count` chapters the
    // user placed beyond what their clips reach now: they were removed.
    // Sent while the request runs: a receiver showing a box queues it.
    void signal_TitleChaptersRemoved(QString title, int count);

public slots:
    void slot_ImportMediaFiles(QStringList files, int titleIndex, int insertPosition);
    void slot_ImportMediaFiles(QStringList files, int titleIndex);
    void slot_CancelImport();
    void slot_BeforeImportSingleFile(QString path, int count, int number);
    void slot_OnSingleFileImportFinished(IKMSourceMetaItem* item, bool isNew);
    void slot_OnSingleFileImportFailed(QString path, QString message, int code, int reason);
    void slot_OnImportCancelled();
    void slot_OnAllFilesImportFinished(bool allImported);
    void slot_createTitle(bool ask);
    void slot_createTitle();
    void slot_clearAllTitles();
    void slot_move_titles(std::vector<CKMTitleItem*> titles, bool down);
    void slot_move_sourceItems_to(QList<IKMSourceItem*> items, IKMSourceItem* target);
    void slot_move_sourceItems(std::vector<IKMSourceItem*> items, bool down);
    void slot_RenameSourceItem(IKMSourceItem* item, QString name);
    void slot_removeSouItems(std::vector<IKMSourceItem*> items);
    void slot_changeVideoSourceStream(IKMSourceItem* item, IKMSourceItem* other);
    void slot_videoEditDlg_accepted(CKMVideoItem* item, CKMVideoItem* edited);
    void slot_cloneSourceItem(IKMSourceItem* item);
    void slot_setTitleChapters(CKMTitleItem* title, CKMChapterItemList_t chapters);
    void slot_ApplyPicGroupEditResult(CKMPicGroupItem* group, CKMPicGroupItem* edited);
    void slot_QuerySourceDuration(CBaseTime& total);
    void slot_QueryTitleItemByName(CKMTitleItem** title, QString name);

private:
    class ProjectLock;
    // Ends the edits of titles: follows their chapters and tells the menu.
    friend class CKMTitleEdit;
    void ReportChange();
    void EndImport(bool cancelled, bool allImported);
    void DeleteImporters();
    // Makes the title's chapter pictures on the worker thread; they are
    // handed over on this thread, if the title is still there unchanged.
    void RefreshChaptersLater(CKMTitleItem* title);
    void AddToTarget(IKMSourceMetaItem* item);
    CKMTitleItem* TitleOf(IKMSourceItem* item);

    CKMProjectData* project_ = nullptr;
    IAVManager* manager_ = nullptr;
    std::vector<CKMMediaSrcImporter*> importers_;
    QStringList requested_;
    CKMTitleItem* target_ = nullptr;
    QString targetName_;
    int insertPosition_ = -1;
    int nextFileNumber_ = 1;
    int finished_ = 0;
    QString black4x3_;
    QString black16x9_;
    QMutex lock_;
    // The thread holding the lock through this manager, so a re-entry from
    // a receiver is caught instead of hanging.
    std::atomic<void*> lockOwner_{nullptr};
    QStringList refusedSuffixes_;
    bool picturesEnabled_ = true;
    // One thread grabs chapter pictures, one title after another.
    QThreadPool chapterPool_;
    std::atomic<int> chapterJobs_{0};
    std::atomic<bool> stopping_{false};
};
