// The source page: the import road and the source list.
#pragma once

#include "VKMSourceDataWidget.h"
#include <QString>
#include <QStringList>
#include <QWidget>

class CKMPicGroupItem;
class CKMProjectData;
class CKMVideoItem;
class IAVManager;
class QProgressDialog;
class VKMSlideShowEditDlg;
class VKMVideoEditorDlg;

// Owns its source list as a Qt child made in the constructor, and holds pointers to the progress
// dialog, the two editors, the media manager and the project, each null until its setter runs.
class VKMSourcePageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMSourcePageWidget(QWidget* parent = nullptr);
    // Only stores the dialog pointer.
    void InitImportProgress(QProgressDialog* dialog) { importProgress_ = dialog; }
    void SetVideoEditorDlg(VKMVideoEditorDlg* dialog) { videoEditor_ = dialog; }
    void SetSlideShowEditDlg(VKMSlideShowEditDlg* dialog) { slideShowEditor_ = dialog; }
    void SetMediaManager(IAVManager* manager) { mediaManager_ = manager; }
    void SetProjectData(CKMProjectData* project) { project_ = project; }
    // Returns the child source list so callers can connect its signals; it lives as long as this
    // page.
    VKMSourceDataWidget* GetSourceDataWidget() const { return dataWidget_; }

signals:
    void signal_ImportMediaFiles(QStringList, int, int);
    void signal_CancelImport();
    void signal_videoEditDlg_accepted(CKMVideoItem*, CKMVideoItem*);
    void signal_ApplyPicGroupEditResult(CKMPicGroupItem*, CKMPicGroupItem*);
    void signal_videoEditDlg_minimized();
    void signal_videoEditDlg_minimizeToNormal();
    // The bool& lets a receiver set a flag the emitter reads after emit returns, which needs a
    // direct connection.
    void signal_BeforeHideShowEvent(bool&);

public slots:
    void slot_InitFailed();
    void slot_BeforeImportSingleFile(QString, int, int);
    void slot_OnSingleFileImportFinished(QString);
    void slot_OnSingleFileImportFailed(QString, QString, int);
    void slot_OnAllFilesImportFinished(bool);
    void slot_OnImportCancelled();
    void slot_importMediaQuery(int);
    void slot_BeforeFreePlayOrEditItem();

private:
    VKMSourceDataWidget* dataWidget_;
    QProgressDialog* importProgress_ = nullptr;
    VKMVideoEditorDlg* videoEditor_ = nullptr;
    VKMSlideShowEditDlg* slideShowEditor_ = nullptr;
    IAVManager* mediaManager_ = nullptr;
    CKMProjectData* project_ = nullptr;
};
