// CKMMediaSrcImporter: turns a list of files into video and picture items
// on a thread of its own, reporting every file through signals. It never
// changes the project: the media source manager takes the items.
#pragma once

#include "cbasetime.h"
#include "dravik.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

class CKMProjectData;

class CKMMediaSrcImporter : public QThread {
    Q_OBJECT
public:
    CKMMediaSrcImporter(QObject* parent, IAVManager* manager, QMutex* projectLock);

    void SetFileList(const QStringList& files) { files_ = files; }
    void SetRefusedSuffixes(const QStringList& suffixes) { refused_ = suffixes; }
    void SetPictureImportEnabled(bool on) { picturesEnabled_ = on; }
    void SetProjectData(CKMProjectData* project) { project_ = project; }
    void StartDelayed();
    // Asks the run to stop at its next check; safe from any thread.
    void Cancel() { cancel_.store(true); }

signals:
    void signal_BeforeImportSingleFile(QString path, int count, int number);
    // reason: a KMImportRefusal.
    void signal_OnSingleFileImportFailed(QString path, QString message, int code, int reason);
    void signal_OnSingleFileImportFinished(IKMSourceMetaItem* item, bool isNew);
    void signal_OnAllFilesImportFinished(bool allImported);
    void signal_OnImportCancelled();

public slots:
    void slot_Start();

protected:
    void run() override;

private:
    bool IsRefusedFile(const QString& path);
    // False, after reporting it, for a path that is no readable file.
    bool CheckReadable(const QString& path);
    void Fail(const QString& path, const QString& message, int code, int reason);
    void ImportFiles();

    QStringList files_;
    CKMProjectData* project_ = nullptr;
    IAVManager* manager_;
    QMutex* projectLock_;
    QStringList refused_;
    bool picturesEnabled_ = true;
    std::atomic<bool> cancel_{false};
    bool allImported_ = true;
};
