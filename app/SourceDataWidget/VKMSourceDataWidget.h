// The title list of the source page: the tree of titles and their sources,
// the tool bar under it, the context menu and the Delete key. Every command
// becomes a signal; the tree follows the project after each change.
#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>
#include <vector>

class CKMProjectData;
class CKMTitleItem;
class IKMSourceItem;
class QAction;
class QMenu;
class QShortcut;
class QToolButton;
class VKMSourceDataWidgetItem;
class VKMSourceTreeWidget;

class VKMSourceDataWidget : public QFrame {
    Q_OBJECT
public:
    explicit VKMSourceDataWidget(QWidget* parent = nullptr);
    ~VKMSourceDataWidget() override;

    void SetDataSource(CKMProjectData* project);
    void RefreshTree();
    // Each clip's and slideshow's row again, so a file gone since shows
    // marked on its row.
    void RefreshRowMarks();

    VKMSourceTreeWidget* treeWidget() const { return wSourceList_; }
    QMenu* contextMenu() const { return menu_; }
    // The context menu's actions in menu order: Play, Edit, Rename, Delete,
    // Clone, Move up, Move down, Choose Stream, Properties.
    QList<QAction*> menuActions() const;
    // Sets the actions up for the current selection, as the menu does
    // before it opens; false when no menu would open.
    bool prepareContextMenu();

signals:
    void signal_AddTitle(bool);
    void signal_importMediaQuery(int);
    void signal_TitleimportMedia(int, QStringList, int);
    void signal_clearAllTitles();
    void signal_removeSouItems(std::vector<IKMSourceItem*>);
    void signal_changeVideoSourceStream(IKMSourceItem*, IKMSourceItem*);
    void signal_cloneSourceItem(IKMSourceItem*);
    void signal_move_sourceItems_to(QList<IKMSourceItem*>, IKMSourceItem*);
    void signal_move_titles(std::vector<CKMTitleItem*>, bool);
    void signal_move_sourceItems(std::vector<IKMSourceItem*>, bool);
    void signal_LastSelectItemChanged(IKMSourceItem*);
    void signal_SelectItemMouseDClick();
    void signal_playSourceItem();
    void signal_RenameSourceItem(IKMSourceItem*, QString);
    void signal_SourceItemEditQuery(IKMSourceItem*);
    void signal_checkSourceEmpty(bool);

public slots:
    void slot_sourceDataChanged();
    void slot_addFiles(QStringList files);
    void slot_importMediaQuery(VKMSourceDataWidgetItem* title);
    void slot_TitleimportMedia(VKMSourceDataWidgetItem* title, QStringList files, int position);
    void slot_DataItemsMoveTo(VKMSourceDataWidgetItem* target, QList<VKMSourceDataWidgetItem*> rows);
    void slot_LastSelectItemChanged(VKMSourceDataWidgetItem* row);
    void slot_SelectItemMouseDClick(VKMSourceDataWidgetItem* row);
    void slot_RenameItem(VKMSourceDataWidgetItem* row, QString name);
    void slot_ItemEditQuery(VKMSourceDataWidgetItem* row);

    void on_btnAddTitle_clicked();
    void on_btnMoveUp_clicked();
    void on_btnMoveDown_clicked();
    void on_btnClearTitles_clicked();
    void on_wSourceList_customContextMenuRequested(const QPoint& pos);
    void slot_menuAct_Play();
    void slot_menuAct_Edit();
    void slot_menuAct_Rename();
    void slot_menuAct_Delete();
    void slot_menuAct_Clone();
    void slot_menuAct_MoveUp();
    void slot_menuAct_MoveDown();
    void slot_menuAct_ChooseStream();
    void slot_menuAct_Property();
    void slot_ShortCutDelete_activated();

protected:
    bool event(QEvent* e) override;

private:
    void retranslate();
    void moveSelection(bool down);
    // Whether Move up (or down) would move any of the selected rows: not
    // for rows of both kinds, nor for rows already at the top (bottom).
    bool canMoveSelection(bool down) const;
    void updateMoveButtons();
    VKMSourceDataWidgetItem* singleSelectedRow() const;
    void runPropertyDialog(bool chooseStream);
    void editItem(IKMSourceItem* item);
    int titleIndexOfRow(VKMSourceDataWidgetItem* row) const;
    void refreshChildren(VKMSourceDataWidgetItem* titleRow, CKMTitleItem* title);

    CKMProjectData* project_ = nullptr;
    std::vector<VKMSourceDataWidgetItem*> titleRows_;
    QMenu* menu_ = nullptr;
    QAction* actPlay_ = nullptr;
    QAction* actEdit_ = nullptr;
    QAction* actRename_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actClone_ = nullptr;
    QAction* actMoveUp_ = nullptr;
    QAction* actMoveDown_ = nullptr;
    QAction* actChooseStream_ = nullptr;
    QAction* actProperty_ = nullptr;
    QShortcut* deleteShortcut_ = nullptr;
    std::vector<VKMSourceDataWidgetItem*> rowsToSelect_;

    VKMSourceTreeWidget* wSourceList_ = nullptr;
    QFrame* frameTool_ = nullptr;
    QToolButton* btnAddTitle_ = nullptr;
    QToolButton* btnMoveUp_ = nullptr;
    QToolButton* btnMoveDown_ = nullptr;
    QToolButton* btnClearTitles_ = nullptr;
};
