/*
 * Shows the template gallery as a one-row table whose last column is the No Menu cell, and keeps
 * its highlight in step with the project. On show it asks for the list, the menus-enabled flag and
 * the current template through signals. slot_refreshStyleList fills the row, and UpdateSelection
 * highlights the current template's cell by guid or, with menus off, the last cell. A click asks
 * for confirmation, then emits either a switch to the clicked template or a menus-off signal.
 */
#include "VKMMenuStyleWidget.h"

#include "CKMMenuStyleItemDelegate.h"
#include "VKMMenuStyleItem.h"
#include "VRichMessageBox.h"
#include "cappsetting.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstring>

VKMMenuStyleWidget::VKMMenuStyleWidget(QWidget* parent) : QTableWidget(parent)
{
    setObjectName("VKMMenuStyleWidget");
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setRowCount(1);
    // Registering DVDFrameRatio lets it travel through queued signal connections, such as the one
    // that can reach slot_DVDRatioChanged.
    qRegisterMetaType<DVDFrameRatio>("DVDFrameRatio");
    // The delegate receives the addresses of normalBG_ and selectedBG_, so images loaded into them
    // later by the setters are seen through the same addresses without a new delegate.
    delegate_ = new CKMMenuStyleItemDelegate(&normalBG_, &selectedBG_, this);
    setItemDelegate(delegate_);
    horizontalHeader()->setDefaultSectionSize(itemWidth_);
    verticalHeader()->setDefaultSectionSize(itemHeight_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setGridStyle(Qt::NoPen);
    // A single click chooses.
    connect(this, &QTableWidget::itemClicked, this, &VKMMenuStyleWidget::slot_itemDoubleClicked);
}

VKMMenuStyleWidget::~VKMMenuStyleWidget() = default;

void VKMMenuStyleWidget::setItemNormalBGImg(const QString& path)
{
    // An unchanged path skips the reload; a path that fails to load leaves a null pixmap, since
    // QPixmap::load invalidates it on failure.
    if (path == normalBGPath_)
        return;
    normalBGPath_ = path;
    normalBG_.load(path);
    viewport()->update();
}

void VKMMenuStyleWidget::setItemSeletedBGImg(const QString& path)
{
    if (path == selectedBGPath_)
        return;
    selectedBGPath_ = path;
    selectedBG_.load(path);
    viewport()->update();
}

void VKMMenuStyleWidget::setItemHeight(int height)
{
    itemHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

void VKMMenuStyleWidget::setItemWidth(int width)
{
    itemWidth_ = width;
    horizontalHeader()->setDefaultSectionSize(width);
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, width);
}

void VKMMenuStyleWidget::showEvent(QShowEvent* e)
{
    QTableWidget::showEvent(e);
    // The queries are read right after emit, so they only work through direct connections.
    // signal_queryEnableMenuState writes menusEnabled_ by reference, and signal_queryCurStyle
    // writes through the pointer. With no receiver, current stays null.
    emit signal_queryStyleList();
    emit signal_queryEnableMenuState(menusEnabled_);
    SinglePatternID* current = nullptr;
    emit signal_queryCurStyle(&current);
    current_ = current;
    UpdateSelection();
}

void VKMMenuStyleWidget::wheelEvent(QWheelEvent* e)
{
    QScrollBar* bar = horizontalScrollBar();
    // Vertical wheel movement is used first, and a horizontal-only wheel falls back to x. A delta
    // of +120 moves the bar one single step left, -120 one step right, and 0 counts as left.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    bar->setValue(bar->value() + (delta >= 0 ? -bar->singleStep() : bar->singleStep()));
    QTableWidget::wheelEvent(e);
}

void VKMMenuStyleWidget::changeEvent(QEvent* e)
{
    // Template names are data; only the last entry's text is ours.
    if (e->type() == QEvent::LanguageChange && columnCount() > 0)
        if (QTableWidgetItem* last = item(0, columnCount() - 1))
            if (!static_cast<VKMMenuStyleItem*>(last)->HasGuid())
                last->setText(tr("No Menu"));
    QTableWidget::changeEvent(e);
}

void VKMMenuStyleWidget::slot_refreshStyleList(SinglePatternIDList_t styles)
{
    // clear() deletes every item, so item pointers held elsewhere are invalid after a refresh.
    // Five templates give six columns, with No Menu at column 5.
    clear();
    const int n = static_cast<int>(styles.size());
    setColumnCount(n + 1);
    for (int i = 0; i < n; ++i) {
        auto* item = new VKMMenuStyleItem;
        item->SetPatternID(styles[i]);
        item->SetRatio(ratio_);
        // Template names are UTF-8 ("Crème Brûlée").
        item->setText(styles[i].name ? QString::fromUtf8(styles[i].name) : QString());
        setItem(0, i, item);
    }
    auto* noMenu = new VKMMenuStyleItem;
    noMenu->setText(tr("No Menu"));
    // The No Menu cell keeps a null guid, which is how UpdateSelection, changeEvent and the click
    // handler tell it apart from template cells.
    noMenu->LoadPreviews(noMenu4x3_, noMenu16x9_);
    noMenu->SetRatio(ratio_);
    setItem(0, n, noMenu);
}

void VKMMenuStyleWidget::UpdateSelection()
{
    const int last = columnCount() - 1;
    // With menus off, the last column is made current. On an empty table last is -1, and only the
    // selection is cleared.
    if (!menusEnabled_) {
        clearSelection();
        if (last >= 0)
            setCurrentCell(0, last);
        return;
    }
    // With no current template, or one without a guid, the highlight stays as it is. Matching
    // compares guid text, not record addresses, so a rebuilt list still finds the current
    // template.
    if (!current_ || !current_->guid)
        return;
    for (int column = 0; column <= last; ++column) {
        auto* entry = static_cast<VKMMenuStyleItem*>(item(0, column));
        if (!entry || !entry->HasGuid())
            continue;
        if (std::strcmp(entry->GetPatternID().guid, current_->guid) == 0) {
            clearSelection();
            setCurrentCell(0, column);
            return;
        }
    }
}

void VKMMenuStyleWidget::slot_MenuStyleChanged(SinglePatternID* style)
{
    current_ = style;
    UpdateSelection();
}

void VKMMenuStyleWidget::slot_EnalbeMenuStateChanged(bool enabled)
{
    menusEnabled_ = enabled;
    UpdateSelection();
}

void VKMMenuStyleWidget::slot_DVDRatioChanged(DVDFrameRatio ratio)
{
    ratio_ = ratio;
    for (int column = 0; column < columnCount(); ++column)
        if (auto* entry = static_cast<VKMMenuStyleItem*>(item(0, column)))
            entry->SetRatio(ratio);
}

void VKMMenuStyleWidget::slot_itemDoubleClicked(QTableWidgetItem* item)
{
    auto* entry = static_cast<VKMMenuStyleItem*>(item);
    if (!entry)
        return;
    CAppSetting* settings = CAppSetting::instance();
    const bool yes = VRichMessageBox::questionWithOption(
        settings->confirmChangeMenuStyle, settings->showChangeMenuStyle,
        tr("Change Menu Template,the custom menu item will be restored to default values, are you sure to "
           "continue?"),
        QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, VRichMessageBox::Warning,
        QDialogButtonBox::NoButton, this);
    if (!yes) {
        // The click highlighted the refused entry: show the project's again.
        UpdateSelection();
        return;
    }
    if (entry->HasGuid()) {
        // The record is copied before the signals run: a switch may rebuild
        // the strip and delete the entry.
        const SinglePatternID id = entry->GetPatternID();
        // Menus are switched on before the template switch is emitted, so receivers of
        // signal_switchStyle already see menus enabled.
        emit signal_setEnableMenus(true);
        emit signal_switchStyle(id);
    } else {
        emit signal_setEnableMenus(false);
    }
}
