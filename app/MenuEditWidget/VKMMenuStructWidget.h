// The menu structure tree of the menu page: the main menu, each title page
// with its title buttons, their chapter pages with their chapter buttons,
// and the remark menu. The selected page goes to the canvas. Below the tree:
// two- or three-level mode, the remark menu switch, "Create Chapters" and
// the playback preference.
#pragma once

#include "ckmmenumgr.h"

#include <QFrame>
#include <QIcon>
#include <QSize>
#include <QString>

#include <vector>

class CKMMenuContentNode;
class CKMMediaSrcMgr;
class CKMMenuItem;
class CKMOutputMgr;
class CKMTitleItem;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class VKMChapterSettingDlg;
class VKMPlayBackSettingDlg;

// The Q_PROPERTY entries make the icon size and one icon per entry kind settable by name, for
// example from a style sheet's qproperty- entries. The instruction-page property reads and writes
// the RemarkPage slot.
class VKMMenuStructWidget : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QSize menuIconSize READ menuIconSize WRITE setMenuIconSize)
    Q_PROPERTY(QIcon iconMainMenu READ iconMainMenu WRITE setIconMainMenu)
    Q_PROPERTY(QIcon iconTitlePage READ iconTitlePage WRITE setIconTitlePage)
    Q_PROPERTY(QIcon iconTitleNode READ iconTitleNode WRITE setIconTitleNode)
    Q_PROPERTY(QIcon iconChapterPage READ iconChapterPage WRITE setIconChapterPage)
    Q_PROPERTY(QIcon iconChapterNode READ iconChapterNode WRITE setIconChapterNode)
    Q_PROPERTY(QIcon iconInstructionPage READ iconInstructionPage WRITE setIconInstructionPage)
public:
    // The entry kinds, as QTreeWidgetItem types.
    enum EntryType { MainMenu = 0, TitlePage = 1, TitleNode = 2, ChapterPage = 3, ChapterNode = 4, RemarkPage = 5 };

    explicit VKMMenuStructWidget(QWidget* parent = nullptr);
    ~VKMMenuStructWidget() override;

    // Give the output manager first: SetMenuMgr sets its menu level.
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    void SetMenuMgr(CKMMenuMgr* manager);
    void SetPlayBackSettingDlg(VKMPlayBackSettingDlg* dialog) { playBackDlg_ = dialog; }
    void SetChapterSettingDlg(VKMChapterSettingDlg* dialog) { chapterDlg_ = dialog; }
    // Files replaced since they were read are read again through it before
    // Create Chapter opens a title.
    void SetSourceMgr(CKMMediaSrcMgr* sources) { sources_ = sources; }

    QTreeWidget* tree() const { return wMenuStructTree_; }
    // Both return the selection this widget last recorded, without asking the tree. Each starts
    // null, so callers must handle null.
    CKMMenuItem* GetSelectedPage() const { return selectedPage_; }
    CKMMenuContentNode* GetSelectedNode() const { return selectedNode_; }

    QSize menuIconSize() const { return iconSize_; }
    void setMenuIconSize(const QSize& size);
    // Each getter reads icons_ at its EntryType value; for example, iconChapterPage reads index 3.
    // The setters all pass the same index through SetIcon.
    QIcon iconMainMenu() const { return icons_[MainMenu]; }
    void setIconMainMenu(const QIcon& icon) { SetIcon(MainMenu, icon); }
    QIcon iconTitlePage() const { return icons_[TitlePage]; }
    void setIconTitlePage(const QIcon& icon) { SetIcon(TitlePage, icon); }
    QIcon iconTitleNode() const { return icons_[TitleNode]; }
    void setIconTitleNode(const QIcon& icon) { SetIcon(TitleNode, icon); }
    QIcon iconChapterPage() const { return icons_[ChapterPage]; }
    void setIconChapterPage(const QIcon& icon) { SetIcon(ChapterPage, icon); }
    QIcon iconChapterNode() const { return icons_[ChapterNode]; }
    void setIconChapterNode(const QIcon& icon) { SetIcon(ChapterNode, icon); }
    QIcon iconInstructionPage() const { return icons_[RemarkPage]; }
    void setIconInstructionPage(const QIcon& icon) { SetIcon(RemarkPage, icon); }

signals:
    void signal_EnableChapterPage(bool);
    void signal_EnableInstrunctionPage(bool);
    void signal_MenuSelectionChanged(CKMMenuItem*);
    void signal_ContentNodeSeletionChanged(CKMMenuContentNode*);
    // The first argument is an out-parameter: a receiver writes the found title item through the
    // pointer. The result is there right after emit only when the connection runs directly, not
    // queued.
    void signal_QueryTitleItemByName(CKMTitleItem**, QString);
    void signal_UpdateMainMenuContent();

public slots:
    // These slots follow Qt's on_<objectName>_<signal> naming, which connectSlotsByName relies on.
    // Renaming a slot or its widget's object name loses that automatic connection.
    void on_btnDisableChapter_toggled(bool checked);
    void on_btnEnableChapter_toggled(bool checked);
    void on_btnCreateChapter_clicked();
    void on_btnPlaybackOption_clicked();
    void on_wMenuStructTree_itemSelectionChanged();
    // state is a Qt::CheckState value passed as int, as QCheckBox::stateChanged sends it.
    void on_cbxEnableInstrution_stateChanged(int state);
    void slot_InstructionMenuEnableStateChanged(bool on);
    void slot_UpdateMenuTreeContent();
    void slot_MenuDataChanged(CKMMenuItem* page, CKMMenuMgr::DataChangeType kind);
    void slot_EnalbeMenuStateChanged(bool enabled);
    void slot_MenuStyleChanged();
    void slot_DVDRatioChanged(DVDFrameRatio ratio);
    void on_wMenuStructTree_customContextMenuRequested(const QPoint& pos);

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Retranslate();
    void Rebuild();
    void DeleteAllEntries();
    QTreeWidgetItem* NewEntry(int type, const QString& text);
    QTreeWidgetItem* BuildTitlePageEntry(CKMMenuItem* page);
    void ApplyChapterVisibility(bool shown);
    void SetOutputLevel();
    // type indexes icons_, which has six slots, so only EntryType values 0 to 5 are in range.
    void SetIcon(int type, const QIcon& icon);
    void SelectEntry(QTreeWidgetItem* entry);

    QFrame* frameTitleBG_;
    QLabel* lblTitle_;
    QTreeWidget* wMenuStructTree_;
    QCheckBox* cbxEnableInstrution_;
    QToolButton* btnDisableChapter_;
    QToolButton* btnEnableChapter_;
    QToolButton* btnCreateChapter_;
    QToolButton* btnPlaybackOption_;
    QButtonGroup* btngEnableChapter_;

    CKMMenuMgr* menuMgr_ = nullptr;
    CKMOutputMgr* outputMgr_ = nullptr;
    // These point at items owned by wMenuStructTree_. They start null or empty, and must be
    // cleared whenever those items are deleted, or they dangle.
    QTreeWidgetItem* mainEntry_ = nullptr;
    QTreeWidgetItem* remarkEntry_ = nullptr;
    std::vector<QTreeWidgetItem*> titleEntries_;
    QSize iconSize_{0, 0};
    // One icon per EntryType value; adding an entry kind means enlarging this array too.
    QIcon icons_[6];
    CKMMenuItem* selectedPage_ = nullptr;
    CKMMenuContentNode* selectedNode_ = nullptr;
    VKMPlayBackSettingDlg* playBackDlg_ = nullptr;
    VKMChapterSettingDlg* chapterDlg_ = nullptr;
    CKMMediaSrcMgr* sources_ = nullptr;
    bool reading_ = false; // files are being read again before the dialog opens
    QMenu* contextMenu_;
    QAction* actCreateChapter_;
};
