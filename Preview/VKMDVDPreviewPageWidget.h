// The preview page: the finished disc with working menus.
#pragma once

#include <QWidget>

class CKMMenuMgr;
class CKMOutputMgr;
class CKMProjectData;
class IAVManager;

// Keeps four pointers, each null until its setter runs and none deleted here.
class VKMDVDPreviewPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMDVDPreviewPageWidget(QWidget* parent = nullptr);
    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }
    void SetProject(CKMProjectData* project) { project_ = project; }
    void SetMenuMgr(CKMMenuMgr* manager) { menuMgr_ = manager; }
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }

signals:
    // The bool& lets a receiver set a flag the emitter reads once emit returns, which holds only
    // over a direct connection.
    void signal_BeforeHideShowEvent(bool&);

public slots:
    void slot_clearAllTitles();

private:
    IAVManager* mediaManager_ = nullptr;
    CKMProjectData* project_ = nullptr;
    CKMMenuMgr* menuMgr_ = nullptr;
    CKMOutputMgr* outputMgr_ = nullptr;
};
