/*
 * Shows the looks of one kind as a single-row strip of cells, either plain-button looks or
 * thumbnail-button looks. SetSwitchBtnStyles and SetThumbnailBtnStyles copy a list and set mode_.
 * Rebuild, run at once when the strip is visible or else on the next show, turns each entry of the
 * list into one cell. A double-click on a cell emits the record of that cell's entry. The delegate
 * paints the cells using the two background pixmaps this widget loads through its style
 * properties. The wheel scrolls the strip sideways.
 */
#include "VKMButtonStyleWidget.h"

#include "CKMButtonStyleItemDelegate.h"
#include "VKMButtonStyleItem.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

VKMButtonStyleWidget::VKMButtonStyleWidget(QWidget* parent) : QTableWidget(parent)
{
    setObjectName("VKMButtonStyleWidget");
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setRowCount(1);
    // The delegate gets the addresses of normalBG_ and selectedBG_, not copies of them, so a later
    // load through the property setters reaches it without being passed again.
    delegate_ = new CKMButtonStyleItemDelegate(&normalBG_, &selectedBG_, this);
    setItemDelegate(delegate_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::itemDoubleClicked, this, &VKMButtonStyleWidget::slot_itemDoubleClicked);
    // Default section sizes apply to sections created later, so the columns Rebuild adds take
    // itemWidth_ and itemHeight_.
    horizontalHeader()->setDefaultSectionSize(itemWidth_);
    verticalHeader()->setDefaultSectionSize(itemHeight_);
    setShowGrid(false);
    setGridStyle(Qt::NoPen);
}

VKMButtonStyleWidget::~VKMButtonStyleWidget() = default;

void VKMButtonStyleWidget::setItemNormalBGImg(const QString& path)
{
    // Setting the same path again skips the reload and the repaint. If the load fails, the pixmap
    // is left null.
    if (path == normalBGPath_)
        return;
    normalBGPath_ = path;
    normalBG_.load(path);
    viewport()->update();
}

void VKMButtonStyleWidget::setItemSeletedBGImg(const QString& path)
{
    if (path == selectedBGPath_)
        return;
    selectedBGPath_ = path;
    selectedBG_.load(path);
    viewport()->update();
}

void VKMButtonStyleWidget::setItemHeight(int height)
{
    itemHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    // The default size only covers new sections, so rows that already exist are resized one by
    // one.
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

void VKMButtonStyleWidget::setItemWidth(int width)
{
    itemWidth_ = width;
    horizontalHeader()->setDefaultSectionSize(width);
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, width);
}

void VKMButtonStyleWidget::SetSwitchBtnStyles(const CKMSwithBtnStyleList_t& styles)
{
    switchStyles_ = styles;
    mode_ = 3;
    // A hidden strip waits for showEvent, which always rebuilds.
    if (isVisible())
        Rebuild();
}

void VKMButtonStyleWidget::SetThumbnailBtnStyles(const CKMThumbnailBtnStyleList_t& styles)
{
    thumbnailStyles_ = styles;
    mode_ = 2;
    if (isVisible())
        Rebuild();
}

void VKMButtonStyleWidget::showEvent(QShowEvent* e)
{
    QTableWidget::showEvent(e);
    Rebuild();
}

void VKMButtonStyleWidget::Rebuild()
{
    // clear() deletes the old cells. Each new cell keeps a pointer into switchStyles_ or
    // thumbnailStyles_, not a copy, so its entry stays valid only while that list is not
    // reassigned. For example, mode 2 with five frames gives one row of five columns, and mode 0
    // gives no columns.
    clear();
    if (mode_ == 2) {
        setColumnCount(static_cast<int>(thumbnailStyles_.size()));
        for (size_t i = 0; i < thumbnailStyles_.size(); ++i) {
            auto* item = new VKMButtonStyleItem;
            item->SetThumbnailStyle(&thumbnailStyles_[i]);
            setItem(0, static_cast<int>(i), item);
        }
    } else if (mode_ == 3) {
        setColumnCount(static_cast<int>(switchStyles_.size()));
        for (size_t i = 0; i < switchStyles_.size(); ++i) {
            auto* item = new VKMButtonStyleItem;
            item->SetSwitchStyle(&switchStyles_[i]);
            setItem(0, static_cast<int>(i), item);
        }
    } else {
        setColumnCount(0);
    }
}

void VKMButtonStyleWidget::slot_itemDoubleClicked(QTableWidgetItem* item)
{
    // Every cell is a VKMButtonStyleItem made in Rebuild. A signal goes out only when the cell's
    // kind matches and its entry pointer is set.
    auto* look = static_cast<VKMButtonStyleItem*>(item);
    if (!look)
        return;
    if (look->GetKind() == 3 && look->GetSwitchStyle())
        emit signal_changeSwitchBtnStyle(look->GetSwitchStyle()->record);
    else if (look->GetKind() == 2 && look->GetThumbnailStyle())
        emit signal_changeThumbnailBtnStyle(look->GetThumbnailStyle()->record);
}

void VKMButtonStyleWidget::wheelEvent(QWheelEvent* e)
{
    QScrollBar* bar = horizontalScrollBar();
    // The vertical wheel is used, or the horizontal one when there is no vertical delta. A
    // positive delta (wheel up or left) moves the strip one singleStep to the left, and a negative
    // one moves it one step to the right. After that the base handler also gets the event.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    bar->setValue(bar->value() + (delta >= 0 ? -bar->singleStep() : bar->singleStep()));
    QTableWidget::wheelEvent(e);
}
