// The menu structure tree of the menu page.
#pragma once

#include <QString>
#include <QWidget>

class CKMMenuContentNode;
class CKMMenuItem;
class CKMMenuMgr;
class CKMOutputMgr;
class CKMTitleItem;
class VKMChapterSettingDlg;
class VKMPlayBackSettingDlg;

// A QWidget that keeps two manager pointers and two dialog pointers, each handed in by its setter,
// and declares the signals it raises and the slots it takes; it does not delete the objects these
// pointers name.
class VKMMenuStructWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMMenuStructWidget(QWidget* parent = nullptr);
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    void SetMenuMgr(CKMMenuMgr* manager) { menuMgr_ = manager; }
    void SetPlayBackSettingDlg(VKMPlayBackSettingDlg* dialog) { playBackDlg_ = dialog; }
    void SetChapterSettingDlg(VKMChapterSettingDlg* dialog) { chapterDlg_ = dialog; }

signals:
    void signal_MenuSelectionChanged(CKMMenuItem*);
    void signal_ContentNodeSeletionChanged(CKMMenuContentNode*);
    void signal_UpdateMainMenuContent();
    // The pointer-to-pointer lets a receiver write a title item back to the emitter; the result is
    // there when emit returns only over a direct connection, since a queued call runs later.
    void signal_QueryTitleItemByName(CKMTitleItem**, QString);
    void signal_EnableChapterPage(bool);
    void signal_EnableInstrunctionPage(bool);

public slots:
    void slot_UpdateMenuTreeContent();
    void slot_InstructionMenuEnableStateChanged(bool);
    void slot_EnalbeMenuStateChanged(bool);
    void slot_MenuStyleChanged();

private:
    // All four pointers stay null until their setters run.
    CKMOutputMgr* outputMgr_ = nullptr;
    CKMMenuMgr* menuMgr_ = nullptr;
    VKMPlayBackSettingDlg* playBackDlg_ = nullptr;
    VKMChapterSettingDlg* chapterDlg_ = nullptr;
};
