// The tree of the source panel: titles and their sources, selection of one
// level at a time, drags of rows inside the tree and drops of files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

class IKMSourceItem;
class VFloatingScrollBar;
class VKMSourceDataWidgetItem;

class VKMSourceTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit VKMSourceTreeWidget(QWidget* parent = nullptr);
    ~VKMSourceTreeWidget() override;

    void installItemWidget(QTreeWidgetItem* item, int column, QWidget* widget);
    void insertTitleItem(int index, VKMSourceDataWidgetItem* item);
    QList<VKMSourceDataWidgetItem*> titleItems() const;
    VKMSourceDataWidgetItem* findItemBySource(IKMSourceItem* source) const;
    QList<VKMSourceDataWidgetItem*> selectedRows() const;
    VFloatingScrollBar* floatingScrollBar() const { return scrollBar_; }

    // The drag payload of rows (public so that tests can send the tree's own
    // drags as events: the offscreen platform runs no real drag).
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    // The rows a payload names, when this tree made it; else empty.
    QList<VKMSourceDataWidgetItem*> rowsOfPayload(const QMimeData* data) const;

    static const char* const kTitlesFormat;
    static const char* const kItemsFormat;

signals:
    void signal_size_changed(int nWidth, int nHeight);
    void signal_importMediaQuery(VKMSourceDataWidgetItem* pDstTitle);
    void signal_TitleimportMedia(VKMSourceDataWidgetItem* pDstTitle, QStringList sPaths, int nInsertIndex);
    void signal_DataItemsMoveTo(VKMSourceDataWidgetItem* pDstNode, QList<VKMSourceDataWidgetItem*> srcDataItems);
    void signal_AddTitle(bool bQueryImport);
    void signal_AddTitle();
    void signal_LastSelectItemChanged(VKMSourceDataWidgetItem*);
    void signal_SelectItemMouseDClick(VKMSourceDataWidgetItem*);
    void signal_RenameItem(VKMSourceDataWidgetItem* pViewNode, QString sName);
    void signal_ItemEditQuery(VKMSourceDataWidgetItem* pViewNode);

public slots:
    void slot_item_expandNode(bool bExpand);
    void slot_item_Import();
    void slot_item_Edit();
    void slot_item_aboutToChangeName(QString sNewName);
    void slot_itemExpanded(QTreeWidgetItem* item);
    void slot_itemCollapsed(QTreeWidgetItem* item);
    void slot_itemSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void connectNodeWidget(QWidget* widget);
    VKMSourceDataWidgetItem* rowAt(const QPoint& pos) const;
    VKMSourceDataWidgetItem* titleRowOfSender() const;
    // A row drag is ours only when its payload names this tree and, where
    // Qt knows the drag's source widget, that widget is this tree.
    bool isOwnRowDrag(const QDropEvent* e) const;
    // Answers a drag or drop of files with a copy or a link; false (and
    // refused) when the source offers neither.
    static bool acceptFileDrop(QDropEvent* e);
    static bool hasRowFormat(const QMimeData* data);
    static void sortIntoTreeOrder(QList<QTreeWidgetItem*>& rows);

    bool pressedOnEmpty_ = false;
    bool applyingRule_ = false;
    VFloatingScrollBar* scrollBar_;
    QByteArray token_;
};
