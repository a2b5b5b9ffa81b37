/*
 * Shows titles as top-level rows and their sources as child rows, each drawn by a node widget, and
 * turns user actions into signals for the panel above. Node-widget buttons are connected per
 * widget and mapped back to their row by comparing sender(). Expanding installs the children's
 * widgets and collapsing replaces them. Selection is kept to one level and the last selected row
 * is reported. Row drags carry positions under a per-tree token and file drops become import
 * requests on a title, but the tree never moves rows itself.
 */
#include "VKMSourceTreeWidget.h"

#include "VFloatingScrollBar.h"
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"

#include <QDataStream>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QUuid>

#include <algorithm>

// Titles and sources travel under separate formats, so a title drag can be refused over a child
// row.
const char* const VKMSourceTreeWidget::kTitlesFormat = "sourceData/titles";
const char* const VKMSourceTreeWidget::kItemsFormat = "sourceData/items";

VKMSourceTreeWidget::VKMSourceTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("VKMSourceTreeWidget");
    // rowsOfPayload accepts only a payload that begins with this tree's random token.
    token_ = QUuid::createUuid().toRfc4122();
    setFrameShape(QFrame::NoFrame);
    header()->hide();
    setRootIsDecorated(false);
    setIndentation(14);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QTreeWidget::itemExpanded, this, &VKMSourceTreeWidget::slot_itemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &VKMSourceTreeWidget::slot_itemCollapsed);
    // The built-in bars are off. A floating vertical bar appears when the mouse nears the right
    // edge and hides when it leaves.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBar_ = new VFloatingScrollBar(Qt::Vertical, this);
    connect(this, &VKMSourceTreeWidget::signal_size_changed, scrollBar_,
            &VFloatingScrollBar::slot_parent_size_changed);
    scrollBar_->setEdgeMargin(0);
    scrollBar_->hide();
    connect(this, &QTreeWidget::itemSelectionChanged, this, &VKMSourceTreeWidget::slot_itemSelectionChanged);
}

VKMSourceTreeWidget::~VKMSourceTreeWidget()
{
    // The list and page above are being destroyed already: emptying the tree
    // must not reach their slots.
    blockSignals(true);
    clear();
}

void VKMSourceTreeWidget::connectNodeWidget(QWidget* widget)
{
    auto* node = qobject_cast<VKMSourceDataItemWidget*>(widget);
    if (!node)
        return;
    // UniqueConnection lets this run on every install without connecting a widget's slots twice.
    connect(node, &VKMSourceDataItemWidget::signal_btnExpand_clicked, this,
            &VKMSourceTreeWidget::slot_item_expandNode, Qt::UniqueConnection);
    connect(node, &VKMSourceDataItemWidget::signal_btnImport_clicked, this, &VKMSourceTreeWidget::slot_item_Import,
            Qt::UniqueConnection);
    connect(node, &VKMSourceDataItemWidget::signal_btnEdit_clicked, this, &VKMSourceTreeWidget::slot_item_Edit,
            Qt::UniqueConnection);
    connect(node, &VKMSourceDataItemWidget::signal_aboutToChangeName, this,
            &VKMSourceTreeWidget::slot_item_aboutToChangeName, Qt::UniqueConnection);
}

void VKMSourceTreeWidget::installItemWidget(QTreeWidgetItem* item, int column, QWidget* widget)
{
    auto* node = qobject_cast<VKMSourceDataItemWidget*>(widget);
    if (!item || !node)
        return;
    // Only a different widget is set, since setting a cell replaces and deletes the widget it
    // held.
    if (itemWidget(item, column) != node)
        setItemWidget(item, column, node);
    connectNodeWidget(node);
}

void VKMSourceTreeWidget::insertTitleItem(int index, VKMSourceDataWidgetItem* item)
{
    insertTopLevelItem(index, item);
    // The row has to be in the tree before its widget can be placed.
    installItemWidget(item, 0, item->itemWidget());
}

QList<VKMSourceDataWidgetItem*> VKMSourceTreeWidget::titleItems() const
{
    QList<VKMSourceDataWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(topLevelItem(i)))
            rows << row;
    return rows;
}

VKMSourceDataWidgetItem* VKMSourceTreeWidget::findItemBySource(IKMSourceItem* source) const
{
    // Searches each title and then its direct children, and returns null when nothing matches.
    for (VKMSourceDataWidgetItem* title : titleItems()) {
        if (title->sourceItem() == source)
            return title;
        for (VKMSourceDataWidgetItem* child : title->childItems())
            if (child->sourceItem() == source)
                return child;
    }
    return nullptr;
}

QList<VKMSourceDataWidgetItem*> VKMSourceTreeWidget::selectedRows() const
{
    QList<VKMSourceDataWidgetItem*> rows;
    for (QTreeWidgetItem* item : selectedItems())
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(item))
            rows << row;
    return rows;
}

VKMSourceDataWidgetItem* VKMSourceTreeWidget::rowAt(const QPoint& pos) const
{
    return dynamic_cast<VKMSourceDataWidgetItem*>(itemAt(pos));
}

VKMSourceDataWidgetItem* VKMSourceTreeWidget::titleRowOfSender() const
{
    // Only title rows are matched, so a press on a source row's widget does nothing here.
    auto* node = qobject_cast<VKMSourceDataItemWidget*>(sender());
    if (!node)
        return nullptr;
    for (VKMSourceDataWidgetItem* title : titleItems())
        if (title->itemWidget() == node)
            return title;
    return nullptr;
}

void VKMSourceTreeWidget::slot_item_expandNode(bool bExpand)
{
    if (VKMSourceDataWidgetItem* title = titleRowOfSender())
        title->setExpanded(bExpand);
}

void VKMSourceTreeWidget::slot_item_Import()
{
    VKMSourceDataWidgetItem* title = titleRowOfSender();
    if (!title)
        return;
    title->setExpanded(true);
    emit signal_importMediaQuery(title);
}

void VKMSourceTreeWidget::slot_item_Edit()
{
    auto* node = qobject_cast<VKMSourceDataItemWidget*>(sender());
    if (!node)
        return;
    for (VKMSourceDataWidgetItem* title : titleItems())
        for (VKMSourceDataWidgetItem* child : title->childItems())
            if (child->itemWidget() == node) {
                // The edited row becomes the only selection, which reports the selection change
                // before the edit query.
                clearSelection();
                child->setSelected(true);
                emit signal_ItemEditQuery(child);
                return;
            }
}

void VKMSourceTreeWidget::slot_item_aboutToChangeName(QString sNewName)
{
    auto* node = qobject_cast<VKMSourceDataItemWidget*>(sender());
    if (!node)
        return;
    VKMSourceDataWidgetItem* found = nullptr;
    // A title matches before its children, and the first match ends the search.
    for (VKMSourceDataWidgetItem* title : titleItems()) {
        if (title->itemWidget() == node)
            found = title;
        for (VKMSourceDataWidgetItem* child : title->childItems())
            if (!found && child->itemWidget() == node)
                found = child;
        if (found)
            break;
    }
    if (!found)
        return;
    emit signal_RenameItem(found, sNewName);
    // The field shows whatever name the source has now: the new one when the
    // rename was taken, the old one when it was refused.
    found->refreshWidget();
}

void VKMSourceTreeWidget::slot_itemExpanded(QTreeWidgetItem* item)
{
    auto* title = dynamic_cast<VKMSourceDataWidgetItem*>(item);
    if (!title)
        return;
    // Child widgets are placed only when the title opens, and a widget already in its cell is just
    // reconnected.
    for (VKMSourceDataWidgetItem* child : title->childItems())
        installItemWidget(child, 0, child->itemWidget());
    if (title->itemWidget())
        title->itemWidget()->setExpanded(true);
}

void VKMSourceTreeWidget::slot_itemCollapsed(QTreeWidgetItem* item)
{
    auto* title = dynamic_cast<VKMSourceDataWidgetItem*>(item);
    if (!title)
        return;
    // On collapse each child gets a fresh, unplaced widget, which the next expand installs.
    for (VKMSourceDataWidgetItem* child : title->childItems())
        child->recreateWidget();
    if (title->itemWidget())
        title->itemWidget()->setExpanded(false);
}

void VKMSourceTreeWidget::slot_itemSelectionChanged()
{
    // applyingRule_ keeps the deselection below from re-entering this slot.
    if (applyingRule_)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    VKMSourceDataWidgetItem* last = nullptr;
    if (!selected.isEmpty()) {
        last = dynamic_cast<VKMSourceDataWidgetItem*>(selected.last());
        // The last selected row sets the level. Example: with title A selected, ctrl-clicking
        // child b deselects A and keeps b.
        const bool titleLevel = indexOfTopLevelItem(selected.last()) >= 0;
        applyingRule_ = true;
        for (QTreeWidgetItem* item : selected)
            if ((indexOfTopLevelItem(item) >= 0) != titleLevel)
                item->setSelected(false);
        applyingRule_ = false;
    }
    // Emitted with null when nothing is selected. Afterwards every child row updates its look, and
    // title rows are not asked.
    emit signal_LastSelectItemChanged(last);
    for (VKMSourceDataWidgetItem* title : titleItems())
        for (VKMSourceDataWidgetItem* child : title->childItems())
            child->updateSelectedLook();
}

void VKMSourceTreeWidget::mousePressEvent(QMouseEvent* e)
{
    // Only a press on a row reaches QTreeWidget.
    if (itemAt(e->pos())) {
        pressedOnEmpty_ = false;
        QTreeWidget::mousePressEvent(e);
    } else {
        // A press on empty space keeps the selection.
        pressedOnEmpty_ = true;
        e->ignore();
    }
}

void VKMSourceTreeWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QList<QTreeWidgetItem*> kept;
    // The selection is saved and the slot disconnected, so the base release cannot report a
    // change.
    if (pressedOnEmpty_) {
        kept = selectedItems();
        disconnect(this, &QTreeWidget::itemSelectionChanged, this, &VKMSourceTreeWidget::slot_itemSelectionChanged);
    }
    QTreeWidget::mouseReleaseEvent(e);
    if (pressedOnEmpty_) {
        // Each kept row is selected again. The slot reconnects just before the last one, so a
        // single change is reported for the whole set.
        for (int i = 0; i < kept.size(); ++i) {
            if (i == kept.size() - 1)
                connect(this, &QTreeWidget::itemSelectionChanged, this,
                        &VKMSourceTreeWidget::slot_itemSelectionChanged, Qt::UniqueConnection);
            kept[i]->setSelected(true);
        }
        // Reconnects when nothing was kept, and UniqueConnection prevents a second connection
        // otherwise.
        connect(this, &QTreeWidget::itemSelectionChanged, this, &VKMSourceTreeWidget::slot_itemSelectionChanged,
                Qt::UniqueConnection);
    }
    pressedOnEmpty_ = false;
}

void VKMSourceTreeWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    if (VKMSourceDataWidgetItem* row = rowAt(e->pos()))
        if (e->button() == Qt::LeftButton)
            emit signal_SelectItemMouseDClick(row);
}

void VKMSourceTreeWidget::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidget::mouseMoveEvent(e);
    // The hot zone is half the bar's hinted width. Example: a hint of 12 in a viewport 300 wide
    // gives x from 294 to 299.
    const int hint = scrollBar_->sizeHint().width();
    const int left = viewport()->width() - hint / 2;
    const QPoint pos = viewport()->mapFrom(this, e->pos());
    if (pos.x() >= left && pos.x() <= viewport()->width() - 1 && pos.y() >= 0 && pos.y() < viewport()->height() &&
        !scrollBar_->isVisible())
        scrollBar_->show();
}

void VKMSourceTreeWidget::leaveEvent(QEvent* e)
{
    QTreeWidget::leaveEvent(e);
    scrollBar_->hide();
}

void VKMSourceTreeWidget::resizeEvent(QResizeEvent* e)
{
    QTreeWidget::resizeEvent(e);
    // The floating bar follows the tree's size through this signal.
    emit signal_size_changed(width(), height());
}

bool VKMSourceTreeWidget::hasRowFormat(const QMimeData* data)
{
    return data && (data->hasFormat(kTitlesFormat) || data->hasFormat(kItemsFormat));
}

bool VKMSourceTreeWidget::isOwnRowDrag(const QDropEvent* e) const
{
    // A drag from another widget is refused. One with no source widget passes only if its token
    // matches.
    if (e->source() && e->source() != this)
        return false;
    return !rowsOfPayload(e->mimeData()).isEmpty();
}

bool VKMSourceTreeWidget::acceptFileDrop(QDropEvent* e)
{
    // The program refers to dropped files and never takes them over: a
    // move would let the source delete them. A copy, else a link.
    const Qt::DropActions offered = e->possibleActions();
    // Copy is chosen over link, and a drop offering neither is refused. Example: Copy|Move gives
    // Copy, Link|Move gives Link, and Move alone is ignored.
    const Qt::DropAction answer = offered & Qt::CopyAction   ? Qt::CopyAction
                                  : offered & Qt::LinkAction ? Qt::LinkAction
                                                             : Qt::IgnoreAction;
    if (answer == Qt::IgnoreAction) {
        e->ignore();
        return false;
    }
    e->setDropAction(answer);
    e->accept();
    return true;
}

void VKMSourceTreeWidget::dragEnterEvent(QDragEnterEvent* e)
{
    const QMimeData* data = e->mimeData();
    // URLs are checked first, so a payload with both URLs and row formats is handled as a file
    // drop.
    if (data && data->hasUrls()) {
        acceptFileDrop(e);
        return;
    }
    if (hasRowFormat(data) && isOwnRowDrag(e)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    e->ignore();
}

void VKMSourceTreeWidget::dragMoveEvent(QDragMoveEvent* e)
{
    const QMimeData* data = e->mimeData();
    if (data && data->hasUrls()) {
        acceptFileDrop(e);
        return;
    }
    if (!hasRowFormat(data) || !isOwnRowDrag(e)) {
        e->ignore();
        return;
    }
    VKMSourceDataWidgetItem* under = rowAt(e->pos());
    // Refused over empty space, for titles over a child row, and over one of the dragged rows.
    if (!under || (data->hasFormat(kTitlesFormat) && under->parent()) || rowsOfPayload(data).contains(under)) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void VKMSourceTreeWidget::dropEvent(QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    VKMSourceDataWidgetItem* target = rowAt(e->pos());
    if (data && data->hasUrls()) {
        if (!acceptFileDrop(e))
            return;
        QStringList paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        // -1 means no position inside the title.
        int insertIndex = -1;
        if (!target) {
            // After the signal, target is the last title, or null if still none exists.
            if (topLevelItemCount() == 0)
                emit signal_AddTitle(false);
            const QList<VKMSourceDataWidgetItem*> titles = titleItems();
            target = titles.isEmpty() ? nullptr : titles.last();
        } else if (auto* title = dynamic_cast<VKMSourceDataWidgetItem*>(target->parent())) {
            insertIndex = title->indexOfChild(target);
            target = title;
        }
        emit signal_TitleimportMedia(target, paths, insertIndex);
        return;
    }
    if (hasRowFormat(data) && isOwnRowDrag(e)) {
        const QList<VKMSourceDataWidgetItem*> rows = rowsOfPayload(data);
        // Copy: Qt removes the dragged rows after a move, and the panel
        // rebuilds the rows itself from the project.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        emit signal_DataItemsMoveTo(target, rows);
        return;
    }
    e->ignore();
}

void VKMSourceTreeWidget::sortIntoTreeOrder(QList<QTreeWidgetItem*>& rows)
{
    auto key = [](QTreeWidgetItem* item) {
        QTreeWidget* tree = item->treeWidget();
        QTreeWidgetItem* parent = item->parent();
        // Key (title index, -1) for a title and (parent index, child index) for a child, so a
        // title sorts before its children. Example: title 1 gives (1,-1), its child 0 gives (1,0)
        // and child 3 of title 2 gives (2,3).
        const int top = parent ? tree->indexOfTopLevelItem(parent) : tree->indexOfTopLevelItem(item);
        const int child = parent ? parent->indexOfChild(item) : -1;
        return std::make_pair(top, child);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return key(a) < key(b); });
}

QMimeData* VKMSourceTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const
{
    if (items.isEmpty())
        return nullptr;
    // The format follows the first item only.
    const char* format = items.first()->parent() ? kItemsFormat : kTitlesFormat;
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* item : items)
        if (dynamic_cast<VKMSourceDataWidgetItem*>(item) && item->treeWidget() == this)
            rows << item;
    sortIntoTreeOrder(rows);
    // Rows travel as positions (title index, source index or -1) after a
    // token that names this tree: addresses would not fit the format's
    // 32-bit entries, and no other program or tree can name our rows.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << token_ << qint32(rows.size());
    for (QTreeWidgetItem* row : rows) {
        QTreeWidgetItem* parent = row->parent();
        out << qint32(parent ? indexOfTopLevelItem(parent) : indexOfTopLevelItem(row))
            << qint32(parent ? parent->indexOfChild(row) : -1);
    }
    auto* data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

QList<VKMSourceDataWidgetItem*> VKMSourceTreeWidget::rowsOfPayload(const QMimeData* data) const
{
    QList<VKMSourceDataWidgetItem*> rows;
    if (!data)
        return rows;
    // The title format is read whenever it is present.
    const QByteArray bytes = data->data(data->hasFormat(kTitlesFormat) ? kTitlesFormat : kItemsFormat);
    QDataStream in(bytes);
    QByteArray token;
    qint32 count = 0;
    in >> token >> count;
    // A wrong token, a bad stream or a count outside 0 to 100000 yields no rows.
    if (in.status() != QDataStream::Ok || token != token_ || count < 0 || count > 100000)
        return rows;
    for (qint32 i = 0; i < count; ++i) {
        qint32 top = -1, child = -1;
        in >> top >> child;
        // A short payload drops every row read so far.
        if (in.status() != QDataStream::Ok)
            return {};
        // Positions resolve against the tree as it is now. An index out of range gives null and
        // that entry is skipped.
        QTreeWidgetItem* item = topLevelItem(top);
        if (item && child >= 0)
            item = item->child(child);
        if (auto* row = dynamic_cast<VKMSourceDataWidgetItem*>(item))
            rows << row;
    }
    return rows;
}
