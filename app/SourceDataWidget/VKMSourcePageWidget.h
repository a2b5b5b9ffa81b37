// The source page: the import road (file dialog, progress, report of the
// files that failed) and the hand-off of a selected source to its editor.
#pragma once

#include "VKMSourceDataWidget.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSetting;
class CKMMediaSrcMgr;
class CKMPicGroupItem;
class CKMProjectData;
class CKMVideoItem;
class IAVManager;
class IKMPlaySourceItem;
class IKMSourceItem;
class QProgressDialog;
class VKMSlideShowEditDlg;
class VKMVideoEditorDlg;

class VKMSourcePageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMSourcePageWidget(QWidget* parent = nullptr);
    void InitImportProgress(QProgressDialog* dialog);
    void SetVideoEditorDlg(VKMVideoEditorDlg* dialog);
    void SetSlideShowEditDlg(VKMSlideShowEditDlg* dialog) { slideShowEditor_ = dialog; }
    void SetMediaManager(IAVManager* manager);
    void SetProjectData(CKMProjectData* project) { project_ = project; }
    // The manager that reads a replaced video again before its editor opens.
    void SetMediaSrcMgr(CKMMediaSrcMgr* sources) { sources_ = sources; }
    VKMSourceDataWidget* GetSourceDataWidget() const { return dataWidget_; }

    void ShowImportErrorReport();
    // The report's rich text for the failures now recorded, and the TiVo
    // files set aside (the lists are left as they are).
    QString importErrorReportText(QStringList* tivoFiles) const;
    bool isImporting() const { return importing_; }
    // The words the report gives for a KMImportRefusal; empty for none.
    static QString refusalWords(int refusal);
    QStringList failedFiles(int kind) const { return kind >= 0 && kind < 3 ? failed_[kind] : QStringList(); }
    IKMPlaySourceItem* playSource() const { return playSource_; }
    CKMVideoItem* editedVideo() const { return editedVideo_; }

signals:
    void signal_ImportMediaFiles(QStringList, int, int);
    void signal_CancelImport();
    void signal_videoEditDlg_accepted(CKMVideoItem*, CKMVideoItem*);
    void signal_videoEditDlg_minimized();
    void signal_videoEditDlg_minimizeToNormal();
    void signal_ApplyPicGroupEditResult(CKMPicGroupItem*, CKMPicGroupItem*);
    void signal_BeforeHideShowEvent(bool&);

public slots:
    void slot_importMediaQuery(int titleIndex);
    void slot_TitleimportMedia(int titleIndex, QStringList files, int position);
    void slot_InitFailed();
    void slot_BeforeImportSingleFile(QString name, int total, int index);
    void slot_OnSingleFileImportFinished(QString path);
    // refusal: a KMImportRefusal, said beside the file's name in the report.
    void slot_OnSingleFileImportFailed(QString path, QString detail, int kind, int refusal = 0);
    void slot_OnAllFilesImportFinished(bool allImported);
    void slot_OnImportCancelled();
    void slot_importCancel();
    void slot_BeforeFreePlayOrEditItem();
    void slot_LastSelectItemChanged(IKMSourceItem* item);
    void slot_SourceItemEditQuery(IKMSourceItem* item);
    void slot_videoEditDlg_accepted();
    void slot_showImportDialog();
    void slot_updateProgressDlg();

protected:
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void requestImport(const QStringList& files, int titleIndex, int position);
    void endImport();
    void showSelectedTitleSource();
    void openVideoEditor(CKMVideoItem* video);
    void openSlideShowEditor(CKMPicGroupItem* group);

    VKMSourceDataWidget* dataWidget_;
    QProgressDialog* importProgress_ = nullptr;
    IKMPlaySourceItem* playSource_ = nullptr;
    VKMVideoEditorDlg* videoEditor_ = nullptr;
    CKMVideoItem* editedVideo_ = nullptr;
    CAppSetting* settings_;
    VKMSlideShowEditDlg* slideShowEditor_ = nullptr;
    CKMProjectData* project_ = nullptr;
    CKMMediaSrcMgr* sources_ = nullptr;
    IKMSourceItem* lastSelected_ = nullptr;
    QStringList failed_[3];
    QHash<QString, int> refusals_; // path -> why, for the files in failed_
    bool restoreAfterShow_ = false;
    int progressValue_ = 0;
    // From the request until the manager reports the end: the progress
    // dialog opens only meanwhile, and a second request waits for the end.
    bool importing_ = false;
    // While a video to edit is read again: further edit requests wait for it.
    bool editReading_ = false;
    bool windowWatched_ = false;

    static int lastSourceType_;
};
