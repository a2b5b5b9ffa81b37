/*
 * Keeps a tree of title rows and their source rows in step with a project object, and turns
 * tool-bar clicks, context-menu actions, the Delete key and reports from the tree into signals
 * that carry project items instead of rows. RefreshTree compares the rows with the project's
 * current titles and sources. It drops rows whose object is gone, adds rows for new objects, moves
 * rows into project order, and then restores the selection. During a refresh, rowsToSelect_
 * gathers candidate rows to select, and titleRows_ mirrors the top-level rows. The move buttons
 * are re-evaluated on every selection or row change, and SetDataSource must run before a refresh
 * can do anything.
 */
#include "VKMSourceDataWidget.h"

#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourceTreeWidget.h"
#include "VRichMessageBox.h"
#include "VSourceDataPropertyDlg.h"
#include "base_exception.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {
// Source tag handed to CBaseException and to the catch-all handler in slot_addFiles.
const char kSource[] = "SourceDataWidget\\vkmsourcedatawidget";

// Tree order: by title index, then by source index (a title before its sources).
std::pair<int, int> TreeKey(QTreeWidgetItem* item)
{
    QTreeWidget* tree = item->treeWidget();
    QTreeWidgetItem* parent = item->parent();
    // A row not in any tree gets {-1, -1}, so it sorts before every row that is in a tree.
    if (!tree)
        return {-1, -1};
    // Example: the second source of the third title gives {2, 1}, and that title itself gives {2,
    // -1}.
    return parent ? std::make_pair(tree->indexOfTopLevelItem(parent), parent->indexOfChild(item))
                  : std::make_pair(tree->indexOfTopLevelItem(item), -1);
}
} // namespace

VKMSourceDataWidget::VKMSourceDataWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName("VKMSourceDataWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    resize(255, 300);
    auto* column = new QVBoxLayout(this);
    column->setObjectName("verticalLayout");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    // Parented to this widget, so Qt deletes the tree with it; the tool row is placed below it in
    // the column.
    wSourceList_ = new VKMSourceTreeWidget(this);
    wSourceList_->setObjectName("wSourceList");
    wSourceList_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(wSourceList_);
    frameTool_ = new QFrame(this);
    frameTool_->setObjectName("frameTool");
    frameTool_->setFrameShape(QFrame::NoFrame);
    frameTool_->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(frameTool_);
    row->setObjectName("horizontalLayout");
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char* name) {
        auto* button = new QToolButton(frameTool_);
        button->setObjectName(name);
        return button;
    };
    btnAddTitle_ = makeButton("btnAddTitle");
    btnAddTitle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(btnAddTitle_);
    // The expanding spacer keeps Add Title on the left and pushes the three icon buttons to the
    // right edge.
    row->addSpacerItem(new QSpacerItem(116, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnMoveUp_ = makeButton("btnMoveUp");
    btnMoveDown_ = makeButton("btnMoveDown");
    btnClearTitles_ = makeButton("btnClearTitles");
    row->addWidget(btnMoveUp_);
    row->addWidget(btnMoveDown_);
    row->addWidget(btnClearTitles_);
    column->addWidget(frameTool_);

    connect(btnAddTitle_, &QToolButton::clicked, this, &VKMSourceDataWidget::on_btnAddTitle_clicked);
    connect(btnMoveUp_, &QToolButton::clicked, this, &VKMSourceDataWidget::on_btnMoveUp_clicked);
    connect(btnMoveDown_, &QToolButton::clicked, this, &VKMSourceDataWidget::on_btnMoveDown_clicked);
    connect(btnClearTitles_, &QToolButton::clicked, this, &VKMSourceDataWidget::on_btnClearTitles_clicked);
    connect(wSourceList_, &QWidget::customContextMenuRequested, this,
            &VKMSourceDataWidget::on_wSourceList_customContextMenuRequested);

    connect(wSourceList_, &VKMSourceTreeWidget::signal_importMediaQuery, this,
            &VKMSourceDataWidget::slot_importMediaQuery);
    // QOverload picks the bool overload, which is forwarded signal-to-signal with its argument
    // unchanged.
    connect(wSourceList_, QOverload<bool>::of(&VKMSourceTreeWidget::signal_AddTitle), this,
            &VKMSourceDataWidget::signal_AddTitle);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_TitleimportMedia, this,
            &VKMSourceDataWidget::slot_TitleimportMedia);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_DataItemsMoveTo, this,
            &VKMSourceDataWidget::slot_DataItemsMoveTo);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_LastSelectItemChanged, this,
            &VKMSourceDataWidget::slot_LastSelectItemChanged);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_SelectItemMouseDClick, this,
            &VKMSourceDataWidget::slot_SelectItemMouseDClick);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_RenameItem, this, &VKMSourceDataWidget::slot_RenameItem);
    connect(wSourceList_, &VKMSourceTreeWidget::signal_ItemEditQuery, this,
            &VKMSourceDataWidget::slot_ItemEditQuery);

    // The move buttons follow the selection and every change of the rows.
    connect(wSourceList_, &QTreeWidget::itemSelectionChanged, this, &VKMSourceDataWidget::updateMoveButtons);
    // Row insertions, removals and layout changes made by RefreshTree can change what may move
    // without any selection change, so these also re-check the buttons.
    connect(wSourceList_->model(), &QAbstractItemModel::rowsInserted, this, &VKMSourceDataWidget::updateMoveButtons);
    connect(wSourceList_->model(), &QAbstractItemModel::rowsRemoved, this, &VKMSourceDataWidget::updateMoveButtons);
    connect(wSourceList_->model(), &QAbstractItemModel::layoutChanged, this, &VKMSourceDataWidget::updateMoveButtons);
    // With an empty tree and no selection, canMoveSelection returns false, so both move buttons
    // start disabled.
    updateMoveButtons();

    menu_ = new QMenu(this);
    menu_->setObjectName("menuSourceData");
    // Each action is owned by this widget, wired to its slot and appended to menu_ in call order,
    // so menuActions must list them in the same order; a separator follows where the flag is true.
    auto addAction = [&](QAction*& action, const char* name, void (VKMSourceDataWidget::*slot)(), bool separator) {
        action = new QAction(this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        menu_->addAction(action);
        if (separator)
            menu_->addSeparator();
    };
    addAction(actPlay_, "actPlay", &VKMSourceDataWidget::slot_menuAct_Play, false);
    // Nothing plays a source on this page: the entry stays out of the menu,
    // and a double-click opens the editor, where a video plays at once.
    actPlay_->setVisible(false);
    addAction(actEdit_, "actEdit", &VKMSourceDataWidget::slot_menuAct_Edit, true);
    addAction(actRename_, "actRename", &VKMSourceDataWidget::slot_menuAct_Rename, false);
    addAction(actDelete_, "actDelete", &VKMSourceDataWidget::slot_menuAct_Delete, false);
    // The key shows beside the entry in the menu; deleteShortcut_ below handles the key press on
    // this widget.
    actDelete_->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(actClone_, "actClone", &VKMSourceDataWidget::slot_menuAct_Clone, true);
    addAction(actMoveUp_, "actMoveUp", &VKMSourceDataWidget::slot_menuAct_MoveUp, false);
    addAction(actMoveDown_, "actMoveDown", &VKMSourceDataWidget::slot_menuAct_MoveDown, true);
    addAction(actChooseStream_, "actChooseStream", &VKMSourceDataWidget::slot_menuAct_ChooseStream, false);
    addAction(actProperty_, "actProperty", &VKMSourceDataWidget::slot_menuAct_Property, false);

    deleteShortcut_ = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    // WidgetShortcut fires only while this widget itself has focus, hence the StrongFocus policy
    // set next.
    deleteShortcut_->setContext(Qt::WidgetShortcut);
    connect(deleteShortcut_, &QShortcut::activated, this, &VKMSourceDataWidget::slot_ShortCutDelete_activated);
    setFocusPolicy(Qt::StrongFocus);
    // All visible texts are set here, and again on each LanguageChange.
    retranslate();
}

VKMSourceDataWidget::~VKMSourceDataWidget()
{
    // menu_ is also a child of this widget; deleting it first removes it from the children, so Qt
    // does not delete it twice.
    delete menu_;
    menu_ = nullptr;
}

void VKMSourceDataWidget::retranslate()
{
    btnAddTitle_->setText(tr("Add Title"));
    btnMoveUp_->setToolTip(tr("Move up"));
    // The move and clear buttons carry tooltips only; their text is kept empty.
    btnMoveUp_->setText(QString());
    btnMoveDown_->setToolTip(tr("Move down"));
    btnMoveDown_->setText(QString());
    btnClearTitles_->setToolTip(tr("Clear All Titles"));
    btnClearTitles_->setText(QString());
    actPlay_->setText(tr("Play"));
    actEdit_->setText(tr("Edit"));
    actRename_->setText(tr("Rename"));
    actDelete_->setText(tr("Delete"));
    actClone_->setText(tr("Clone"));
    actMoveUp_->setText(tr("Move up"));
    actMoveDown_->setText(tr("Move down"));
    actChooseStream_->setText(tr("Choose Stream"));
    actProperty_->setText(tr("Properties"));
}

bool VKMSourceDataWidget::event(QEvent* e)
{
    // Texts are re-set before the event goes on to QFrame, which still handles it.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    return QFrame::event(e);
}

QList<QAction*> VKMSourceDataWidget::menuActions() const
{
    // Must match the order of the addAction calls in the constructor.
    return {actPlay_, actEdit_, actRename_, actDelete_, actClone_, actMoveUp_, actMoveDown_, actChooseStream_,
            actProperty_};
}

void VKMSourceDataWidget::SetDataSource(CKMProjectData* project)
{
    // The pointer is only stored and is never deleted here; the tree is rebuilt from it at once.
    project_ = project;
    RefreshTree();
}

// ---- Refresh -----------------------------------------------------------

void VKMSourceDataWidget::RefreshTree()
{
    // Rebuilt on every refresh, in this order: a row beside a removed title, then new titles, then
    // rows gathered by refreshChildren. Only its front entry is ever used.
    rowsToSelect_.clear();
    if (!project_)
        return;
    const std::vector<CKMTitleItem*> titles = project_->GetTitleList();
    // Every object the project holds now. Rows of removed objects are
    // compared against this set only: their objects are already freed.
    std::set<IKMSourceItem*> alive;
    for (CKMTitleItem* title : titles) {
        alive.insert(static_cast<IKMSourceItem*>(title));
        for (IKMSourceItem* source : title->GetSourceList())
            alive.insert(source);
    }
    // Source objects are remembered, not rows, because rows may be deleted or moved below; they
    // are looked up again at the end.
    QList<IKMSourceItem*> remembered;
    for (VKMSourceDataWidgetItem* row : wSourceList_->selectedRows())
        if (alive.count(row->sourceItem()))
            remembered << row->sourceItem();
    // The selection is cleared before rows are taken or moved, and rebuilt from remembered or
    // rowsToSelect_ afterwards.
    wSourceList_->clearSelection();

    // Title rows whose title is gone.
    int removedAt = -1;
    // The index advances only for kept rows, because erase shifts the later rows down into
    // position i.
    for (size_t i = 0; i < titleRows_.size();) {
        VKMSourceDataWidgetItem* row = titleRows_[i];
        if (alive.count(row->sourceItem())) {
            ++i;
            continue;
        }
        // Only the index of the last removed title is kept, and the next row is picked from it.
        removedAt = wSourceList_->indexOfTopLevelItem(row);
        wSourceList_->takeTopLevelItem(removedAt);
        titleRows_.erase(titleRows_.begin() + static_cast<std::ptrdiff_t>(i));
        delete row;
    }
    if (removedAt >= 0 && wSourceList_->topLevelItemCount() > 0) {
        // Example: with rows A, B, C and C removed at 2, two rows remain, so min(2, 1) = 1 queues
        // B; with B removed at 1 instead, C is queued.
        const int at = std::min(removedAt, wSourceList_->topLevelItemCount() - 1);
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(wSourceList_->topLevelItem(at)))
            rowsToSelect_.push_back(row);
    }
    // A linear search over titleRows_, which the loop below grows as it adds rows.
    auto rowOfTitle = [&](CKMTitleItem* title) -> VKMSourceDataWidgetItem* {
        for (VKMSourceDataWidgetItem* row : titleRows_)
            if (row->sourceItem() == static_cast<IKMSourceItem*>(title))
                return row;
        return nullptr;
    };
    // Titles without a row, in project order.
    for (size_t i = 0; i < titles.size(); ++i) {
        if (rowOfTitle(titles[i]))
            continue;
        auto* row = new VKMSourceDataWidgetItem;
        row->setSourceItem(static_cast<IKMSourceItem*>(titles[i]));
        // The index is clamped so it never passes the end. Example: project [X, A] with tree [A]
        // puts the new X at min(0, 1) = 0.
        const int at = std::min(static_cast<int>(i), wSourceList_->topLevelItemCount());
        wSourceList_->insertTitleItem(at, row);
        // titleRows_ order is only approximate here; it is rebuilt from the tree after the reorder
        // pass.
        titleRows_.insert(titleRows_.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(i),
                                                                       static_cast<std::ptrdiff_t>(titleRows_.size())),
                          row);
        // New titles open expanded, and each one is queued as a selection candidate.
        row->setExpanded(true);
        rowsToSelect_.push_back(row);
    }
    // Project order.
    for (size_t i = 0; i < titles.size(); ++i) {
        VKMSourceDataWidgetItem* row = rowOfTitle(titles[i]);
        // A row already at its project index i is left alone.
        if (!row || wSourceList_->indexOfTopLevelItem(row) == static_cast<int>(i))
            continue;
        // The view, not the item, keeps the expansion, so it is read before the take and set again
        // after the insert. Example: project [A, B, C] with tree [B, A, C] moves A from 1 to 0,
        // and then B is already at 1.
        const bool expanded = row->isExpanded();
        wSourceList_->takeTopLevelItem(wSourceList_->indexOfTopLevelItem(row));
        // The row's widget is recreated while the row is out of the tree, before it goes back in.
        row->recreateWidget();
        wSourceList_->insertTitleItem(static_cast<int>(i), row);
        if (expanded) {
            row->setExpanded(true);
            // Called directly so the tree runs its own expansion handling for the reinserted row.
            wSourceList_->slot_itemExpanded(row);
        }
    }
    // Rebuilt from the tree, so titleRows_ now matches the top-level order exactly.
    titleRows_.clear();
    for (VKMSourceDataWidgetItem* row : wSourceList_->titleItems())
        titleRows_.push_back(row);
    for (size_t i = 0; i < titles.size(); ++i)
        if (VKMSourceDataWidgetItem* row = rowOfTitle(titles[i])) {
            // Children are refreshed only after every title is in place; this can add more
            // selection candidates.
            refreshChildren(row, titles[i]);
            row->refreshWidget();
        }

    // Selection.
    if (remembered.isEmpty()) {
        // Only the front candidate is used, and only if it still belongs to this tree.
        if (!rowsToSelect_.empty()) {
            VKMSourceDataWidgetItem* row = rowsToSelect_.front();
            if (row->treeWidget() == wSourceList_)
                row->setSelected(true);
        }
    } else {
        // Remembered objects are still alive in the project; any that no longer has a row is
        // skipped.
        for (IKMSourceItem* item : remembered)
            if (VKMSourceDataWidgetItem* row = wSourceList_->findItemBySource(item))
                row->setSelected(true);
    }
}

// Applies the same remove, add and reorder steps as RefreshTree to one title's source rows.
void VKMSourceDataWidget::refreshChildren(VKMSourceDataWidgetItem* titleRow, CKMTitleItem* title)
{
    const std::vector<IKMSourceItem*> sources = title->GetSourceList();
    auto holds = [&](IKMSourceItem* item) { return std::find(sources.begin(), sources.end(), item) != sources.end(); };
    int removedAt = -1;
    for (VKMSourceDataWidgetItem* child : titleRow->childItems()) {
        if (holds(child->sourceItem()))
            continue;
        // As with titles, only the last removed index is kept.
        removedAt = titleRow->indexOfChild(child);
        titleRow->takeChild(removedAt);
        delete child;
    }
    // Example: with children a, b, c and b removed at 1, two remain, so min(1, 1) = 1 queues c.
    if (removedAt >= 0 && titleRow->childCount() > 0)
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(
                titleRow->child(std::min(removedAt, titleRow->childCount() - 1))))
            rowsToSelect_.push_back(row);
    auto rowOf = [&](IKMSourceItem* item) -> VKMSourceDataWidgetItem* {
        for (VKMSourceDataWidgetItem* child : titleRow->childItems())
            if (child->sourceItem() == item)
                return child;
        return nullptr;
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        if (rowOf(sources[i]))
            continue;
        auto* row = new VKMSourceDataWidgetItem;
        row->setSourceItem(sources[i]);
        // Clamped like the title insert, so a new source goes at its project index or at the end.
        titleRow->insertChild(std::min(static_cast<int>(i), titleRow->childCount()), row);
        // A collapsed title is opened so the new source shows; an open one does not expand again,
        // so the widget is installed directly.
        if (!titleRow->isExpanded())
            titleRow->setExpanded(true); // installs the node widgets as it opens
        else
            wSourceList_->installItemWidget(row, 0, row->itemWidget());
        rowsToSelect_.push_back(row);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        VKMSourceDataWidgetItem* row = rowOf(sources[i]);
        if (!row || titleRow->indexOfChild(row) == static_cast<int>(i))
            continue;
        // The take, recreate and insert steps match the title reorder; a collapsed title gets the
        // widget when it opens.
        titleRow->takeChild(titleRow->indexOfChild(row));
        row->recreateWidget();
        titleRow->insertChild(static_cast<int>(i), row);
        if (titleRow->isExpanded())
            wSourceList_->installItemWidget(row, 0, row->itemWidget());
    }
    // Every remaining child is redrawn from its object, including unmoved ones whose data may have
    // changed.
    for (VKMSourceDataWidgetItem* child : titleRow->childItems())
        child->refreshWidget();
}

void VKMSourceDataWidget::RefreshRowMarks()
{
    // Only source rows are redrawn; no rows are added, removed or moved.
    for (VKMSourceDataWidgetItem* title : wSourceList_->titleItems())
        for (VKMSourceDataWidgetItem* row : title->childItems())
            row->refreshWidget();
}

void VKMSourceDataWidget::slot_sourceDataChanged()
{
    RefreshTree();
    // The signal carries true when no title has sources, and also when no project is set.
    std::vector<CKMTitleItem*> filled;
    if (project_)
        project_->GetNonEmptyTitles(filled);
    emit signal_checkSourceEmpty(filled.empty());
}

// ---- Commands ----------------------------------------------------------

VKMSourceDataWidgetItem* VKMSourceDataWidget::singleSelectedRow() const
{
    const QList<VKMSourceDataWidgetItem*> rows = wSourceList_->selectedRows();
    // Null for zero or several selected rows, which disables the single-row commands.
    return rows.size() == 1 ? rows.first() : nullptr;
}

int VKMSourceDataWidget::titleIndexOfRow(VKMSourceDataWidgetItem* row) const
{
    // Only rows whose source type is 0 reach IndexOfTitle; a null row, no project, a null item or
    // any other type gives -1.
    if (!row || !project_ || !row->sourceItem() || row->sourceItem()->GetSourceType() != 0)
        return -1;
    return project_->IndexOfTitle(dynamic_cast<CKMTitleItem*>(row->sourceItem()));
}

// Passes true; slot_addFiles raises the same signal with false.
void VKMSourceDataWidget::on_btnAddTitle_clicked() { emit signal_AddTitle(true); }

void VKMSourceDataWidget::on_btnClearTitles_clicked()
{
    // One click would otherwise wipe the whole project: ask, No by default.
    if (project_ && project_->GetTitleCount() > 0) {
        VRichMessageBox box(this, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                            VRichMessageBox::Caption);
        box.setObjectName("clearTitlesQuestion");
        box.setDefaultButton(QDialogButtonBox::No);
        box.setText(tr("Remove all titles and their sources from the project?"));
        // Any result other than Accepted, including closing the box, cancels the clear.
        if (box.exec() != QDialog::Accepted)
            return;
    }
    // Emitted without asking when there is no project or it has no titles.
    emit signal_clearAllTitles();
}

void VKMSourceDataWidget::on_btnMoveUp_clicked() { moveSelection(false); }

void VKMSourceDataWidget::on_btnMoveDown_clicked() { moveSelection(true); }

void VKMSourceDataWidget::slot_menuAct_MoveUp() { moveSelection(false); }

void VKMSourceDataWidget::slot_menuAct_MoveDown() { moveSelection(true); }

void VKMSourceDataWidget::moveSelection(bool down)
{
    QList<VKMSourceDataWidgetItem*> rows = wSourceList_->selectedRows();
    // An empty selection still emits, with an empty source list.
    if (rows.isEmpty()) {
        emit signal_move_sourceItems({}, down);
        return;
    }
    // Selection order follows clicks, so rows are sorted into tree order before being sent.
    // Example: keys {1,-1} and {0,2} send the source of title 0 first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](VKMSourceDataWidgetItem* a, VKMSourceDataWidgetItem* b) { return TreeKey(a) < TreeKey(b); });
    const bool titles = rows.first()->parent() == nullptr;
    // A selection mixing titles and sources emits nothing.
    for (VKMSourceDataWidgetItem* row : rows)
        if ((row->parent() == nullptr) != titles)
            return;
    if (titles) {
        std::vector<CKMTitleItem*> list;
        // Rows whose object is not a CKMTitleItem are dropped from the list.
        for (VKMSourceDataWidgetItem* row : rows)
            if (auto* title = dynamic_cast<CKMTitleItem*>(row->sourceItem()))
                list.push_back(title);
        emit signal_move_titles(list, down);
    } else {
        std::vector<IKMSourceItem*> list;
        for (VKMSourceDataWidgetItem* row : rows)
            list.push_back(row->sourceItem());
        emit signal_move_sourceItems(list, down);
    }
}

bool VKMSourceDataWidget::canMoveSelection(bool down) const
{
    const QList<VKMSourceDataWidgetItem*> rows = wSourceList_->selectedRows();
    if (rows.isEmpty())
        return false;
    const bool titles = rows.first()->parent() == nullptr;
    for (VKMSourceDataWidgetItem* row : rows)
        if ((row->parent() == nullptr) != titles)
            return false;
    // Rows move one step each, a source across into the next title: the
    // selection stays put only when it fills the top (or bottom) of the
    // titles or of the first (or last) title's sources.
    const int titleCount = wSourceList_->topLevelItemCount();
    // For sources, end is the last title when moving down and the first when moving up; a source
    // in any other title can always move across.
    QTreeWidgetItem* end = titles ? nullptr : wSourceList_->topLevelItem(down ? titleCount - 1 : 0);
    // count is 0 when there are no titles; non-title rows cannot be selected then, so end is never
    // read as null.
    const int count = titles ? titleCount : (end ? end->childCount() : 0);
    for (VKMSourceDataWidgetItem* row : rows) {
        if (!titles && row->parent() != end)
            return true;
        const int index = titles ? wSourceList_->indexOfTopLevelItem(row) : end->indexOfChild(row);
        // fromEnd counts from the edge the rows move toward. Example: four titles with 0 and 1
        // selected, moving up: fromEnd 0 and 1 are both below 2, so false. With 0 and 2 selected,
        // fromEnd 2 is at least 2, so true.
        const int fromEnd = down ? count - 1 - index : index;
        if (fromEnd >= rows.size())
            return true;
    }
    // Distinct rows all within the first rows.size() from the end: they are those rows.
    return false;
}

void VKMSourceDataWidget::updateMoveButtons()
{
    btnMoveUp_->setEnabled(canMoveSelection(false));
    btnMoveDown_->setEnabled(canMoveSelection(true));
}

void VKMSourceDataWidget::slot_menuAct_Play() { emit signal_playSourceItem(); }

void VKMSourceDataWidget::slot_menuAct_Edit()
{
    VKMSourceDataWidgetItem* row = singleSelectedRow();
    // Only a single row whose source type is not 0 opens the editor.
    if (row && row->sourceItem() && row->sourceItem()->GetSourceType() != 0)
        editItem(row->sourceItem());
}

void VKMSourceDataWidget::editItem(IKMSourceItem* item)
{
    // The static hover state is cleared before the editor is asked for, as it also is before the
    // menu and the property dialog.
    VKMSourceDataItemWidget::clearHover();
    emit signal_SourceItemEditQuery(item);
}

void VKMSourceDataWidget::slot_menuAct_Rename()
{
    if (VKMSourceDataWidgetItem* row = singleSelectedRow())
        row->focusNameEdit();
}

void VKMSourceDataWidget::slot_menuAct_Delete()
{
    // Every selected row is sent, titles and sources together.
    const QList<VKMSourceDataWidgetItem*> rows = wSourceList_->selectedRows();
    if (rows.isEmpty())
        return;
    std::vector<IKMSourceItem*> items;
    for (VKMSourceDataWidgetItem* row : rows)
        items.push_back(row->sourceItem());
    emit signal_removeSouItems(items);
}

void VKMSourceDataWidget::slot_ShortCutDelete_activated() { slot_menuAct_Delete(); }

void VKMSourceDataWidget::slot_menuAct_Clone()
{
    // Clone acts only on a single selected row.
    if (VKMSourceDataWidgetItem* row = singleSelectedRow())
        emit signal_cloneSourceItem(row->sourceItem());
}

void VKMSourceDataWidget::runPropertyDialog(bool chooseStream)
{
    VKMSourceDataWidgetItem* row = singleSelectedRow();
    if (!row || !row->sourceItem())
        return;
    VKMSourceDataItemWidget::clearHover();
    // The dialog runs modally on the stack and is gone when this method returns.
    VSourceDataPropertyDlg dialog;
    dialog.setSourceItem(row->sourceItem());
    // Only Choose Stream emits after OK, passing the original item and the dialog's copy;
    // Properties emits nothing.
    if (dialog.exec() == 1 && chooseStream)
        emit signal_changeVideoSourceStream(row->sourceItem(), dialog.sourceItemCopy());
}

void VKMSourceDataWidget::slot_menuAct_ChooseStream() { runPropertyDialog(true); }

void VKMSourceDataWidget::slot_menuAct_Property() { runPropertyDialog(false); }

bool VKMSourceDataWidget::prepareContextMenu()
{
    const QList<VKMSourceDataWidgetItem*> rows = wSourceList_->selectedRows();
    if (rows.isEmpty())
        return false;
    IKMSourceItem* first = rows.first()->sourceItem();
    // Every rule below depends on the first selected row's type only; a null item gives -1.
    const int type = first ? first->GetSourceType() : -1;
    const bool one = rows.size() == 1;
    actPlay_->setEnabled(one);
    actEdit_->setEnabled(one && type != 0);
    actRename_->setEnabled(one);
    actDelete_->setEnabled(true);
    // Clone stays disabled for source type 2 as well as for several rows.
    actClone_->setEnabled(one && type != 2);
    actMoveUp_->setEnabled(canMoveSelection(false));
    actMoveDown_->setEnabled(canMoveSelection(true));
    // Choose Stream shows only for type 1 and Properties for every other type, so exactly one of
    // them is visible.
    actChooseStream_->setVisible(type == 1);
    actChooseStream_->setEnabled(one);
    actProperty_->setVisible(type != 1);
    actProperty_->setEnabled(one);
    return true;
}

void VKMSourceDataWidget::on_wSourceList_customContextMenuRequested(const QPoint& pos)
{
    // With no selection, no menu opens.
    if (!prepareContextMenu())
        return;
    VKMSourceDataItemWidget::clearHover();
    // pos is in tree coordinates and is mapped to screen coordinates for popup.
    menu_->popup(wSourceList_->mapToGlobal(pos));
}

// ---- Tree reports ------------------------------------------------------

void VKMSourceDataWidget::slot_importMediaQuery(VKMSourceDataWidgetItem* title)
{
    // Receives -1 when the row is null or is not a title.
    emit signal_importMediaQuery(titleIndexOfRow(title));
}

void VKMSourceDataWidget::slot_TitleimportMedia(VKMSourceDataWidgetItem* title, QStringList files, int position)
{
    // files and position are passed on unchanged; only the row becomes a title index.
    emit signal_TitleimportMedia(titleIndexOfRow(title), files, position);
}

void VKMSourceDataWidget::slot_DataItemsMoveTo(VKMSourceDataWidgetItem* target, QList<VKMSourceDataWidgetItem*> rows)
{
    // A drop with no target row is ignored; otherwise the rows are sent in the order received.
    if (!target)
        return;
    QList<IKMSourceItem*> items;
    for (VKMSourceDataWidgetItem* row : rows)
        items << row->sourceItem();
    emit signal_move_sourceItems_to(items, target->sourceItem());
}

void VKMSourceDataWidget::slot_LastSelectItemChanged(VKMSourceDataWidgetItem* row)
{
    // A null row is reported as a null item.
    emit signal_LastSelectItemChanged(row ? row->sourceItem() : nullptr);
}

void VKMSourceDataWidget::slot_SelectItemMouseDClick(VKMSourceDataWidgetItem* row)
{
    if (!row || !row->sourceItem())
        return;
    // The double-click is reported for any row with an item, but only a source type other than 0
    // opens the editor.
    emit signal_SelectItemMouseDClick();
    if (row->sourceItem()->GetSourceType() != 0)
        editItem(row->sourceItem());
}

void VKMSourceDataWidget::slot_RenameItem(VKMSourceDataWidgetItem* row, QString name)
{
    if (row && row->sourceItem())
        emit signal_RenameSourceItem(row->sourceItem(), name);
}

void VKMSourceDataWidget::slot_ItemEditQuery(VKMSourceDataWidgetItem* row)
{
    if (row && row->sourceItem())
        editItem(row->sourceItem());
}

void VKMSourceDataWidget::slot_addFiles(QStringList files)
{
    try {
        CKMTitleItem* target = nullptr;
        if (project_) {
            // Each selected row overwrites target, so the last row in selectedRows order decides;
            // a source row gives its title.
            for (VKMSourceDataWidgetItem* row : wSourceList_->selectedRows()) {
                if (!row->parent())
                    target = dynamic_cast<CKMTitleItem*>(row->sourceItem());
                else
                    target = project_->FindTitleOfSource(row->sourceItem());
            }
            if (!target) {
                if (project_->GetTitleCount() == 0) {
                    // GetTitleAt(0) is read right after this emit, so a title exists only if a
                    // directly connected receiver added one.
                    emit signal_AddTitle(false);
                    target = project_->GetTitleAt(0);
                } else {
                    target = project_->GetTitleAt(-1);
                }
            }
        }
        // With no project, or still no title, this throws, and the catch-all handles it, so no
        // import is emitted.
        if (!target)
            throw CBaseException(10021003, "Bad pointer", 500, kSource);
        // Position -1 is passed to the import, unlike drops from the tree, which pass their own
        // position.
        emit signal_TitleimportMedia(project_->IndexOfTitle(target), files, -1);
    }
    KALVO_CATCH_ALL(kSource)
}
