// The slideshow editor's picture list: filling it, following the selection,
// moving and removing pictures.
#include "VKMSlideShowEditDlg.h"

#include "CKMPicListItemDelegate.h"
#include "VKMPicEditWidget.h"
#include "VKMPicListItem.h"
#include "base_exception.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "kmslideshowform.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

using namespace KMSlideShowForm;

void VKMSlideShowEditDlg::InitPicList()
{
    // Each row is drawn by this delegate with the thumbnail border spacing; single selection makes
    // every handler work on one picture.
    listDelegate_ = new CKMPicListItemDelegate();
    listDelegate_->SetBorderSpacing(thumbBorderSpacing_);
    ui_->lstImages->setItemDelegate(listDelegate_);
    ui_->lstImages->setFocusPolicy(Qt::NoFocus);
    ui_->lstImages->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each timeout re-enables or disables the move and remove buttons for the current selection.
    listTimer_ = new QTimer(this);
    connect(listTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_checkPicListControl_State);
}

// ---------------------------------------------------------------- picture list

void VKMSlideShowEditDlg::FillPicList()
{
    if (!workingCopy_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, kSource);
    QListWidget* list = ui_->lstImages;
    {
        // Rows are added with signals blocked, so the selection handler is not called once per
        // row.
        const QSignalBlocker block(list);
        list->clear();
        for (CKMPicItem* picture : workingCopy_->GetPictureList()) {
            auto* row = new VKMPicListItem();
            row->SetPicItem(picture);
            list->addItem(row);
        }
    }
    // Selecting row 0 calls the selection handler once; an empty list calls it directly, so the
    // current picture is cleared.
    if (list->count() > 0)
        list->setCurrentRow(0);
    else
        on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::RefreshListItems()
{
    for (int i = 0; i < ui_->lstImages->count(); ++i)
        if (auto* row = dynamic_cast<VKMPicListItem*>(ui_->lstImages->item(i)))
            row->UpdateData();
}

void VKMSlideShowEditDlg::on_lstImages_itemSelectionChanged()
{
    if (!workingCopy_)
        return;
    const QList<QListWidgetItem*> selected = ui_->lstImages->selectedItems();
    // Anything other than exactly one picture row clears the current picture and sets the working
    // copy's index to -1.
    auto* row = selected.size() == 1 ? dynamic_cast<VKMPicListItem*>(selected.first()) : nullptr;
    if (!row) {
        currentPicture_ = nullptr;
        workingCopy_->SetCurrentIndex(-1);
    } else {
        currentPicture_ = row->GetPicItem();
        workingCopy_->SetCurrentPicture(currentPicture_);
    }
    LoadPictureSettings();
    if (ui_->frmPicEditor->isVisible()) {
        // An editor already showing this picture only lays itself out again; otherwise it is given
        // the new picture, which may be null.
        if (ui_->frmPicEditor->GetPicture() == currentPicture_ && currentPicture_)
            ui_->frmPicEditor->UpdateLayout();
        else
            ui_->frmPicEditor->SetPicture(currentPicture_);
    }
}

void VKMSlideShowEditDlg::MovePicture(int step)
{
    QListWidget* list = ui_->lstImages;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!workingCopy_ || selected.size() != 1)
        return;
    auto* row = dynamic_cast<VKMPicListItem*>(selected.first());
    const int i = list->row(selected.first());
    const int target = i + step;
    // The list row gives the bounds: row 2 with step -1 targets row 1, and row 0 cannot move up.
    if (!row || target < 0 || target >= list->count())
        return;
    // A move changes no length: the music's trim stays as it is.
    if (!workingCopy_->MovePicture(workingCopy_->IndexOfPicture(row->GetPicItem()), target))
        return;
    {
        // The working copy has already moved its picture, and only then does the list follow, so a
        // failed move changes neither. Signals are blocked during the move, and the handler is
        // called once afterwards.
        const QSignalBlocker block(list);
        list->takeItem(i);
        list->insertItem(target, row);
    }
    list->setCurrentItem(row);
    row->setSelected(true);
    on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::on_btnMoveUp_clicked()
{
    MovePicture(-1);
}

void VKMSlideShowEditDlg::on_btnMoveDown_clicked()
{
    MovePicture(1);
}

void VKMSlideShowEditDlg::on_btnRemovePic_clicked()
{
    QListWidget* list = ui_->lstImages;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // The last picture stays, however quickly the button is pressed.
    if (!workingCopy_ || selected.size() != 1 || list->count() <= 1)
        return;
    auto* row = dynamic_cast<VKMPicListItem*>(selected.first());
    if (!row)
        return;
    const int i = list->row(row);
    const int index = workingCopy_->IndexOfPicture(row->GetPicItem());
    // This is computed before removal. Removing the last of 5 rows (row 4) selects row 3; removing
    // row 1 selects the new row 1, the next picture.
    const bool wasLast = i == list->count() - 1;
    {
        const QSignalBlocker block(list);
        // The row is freed, and the current picture and the editor let go of the picture, all
        // before the working copy removes it.
        delete list->takeItem(i);
        currentPicture_ = nullptr;
        if (ui_->frmPicEditor->GetPicture() && workingCopy_->IndexOfPicture(ui_->frmPicEditor->GetPicture()) == index)
            ui_->frmPicEditor->SetPicture(nullptr);
        // A picture not found in the working copy gives -1, and then the working copy is left
        // unchanged.
        if (index >= 0)
            workingCopy_->RemovePictureAt(index);
    }
    list->setCurrentRow(wasLast ? i - 1 : i);
    on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::slot_checkPicListControl_State()
{
    QListWidget* list = ui_->lstImages;
    const int n = list->count();
    // Remove is disabled at one picture, the same limit on_btnRemovePic_clicked checks.
    ui_->btnRemovePic->setEnabled(n > 1);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.size() == 1) {
        const int i = list->row(selected.first());
        ui_->btnMoveUp->setEnabled(i > 0);
        ui_->btnMoveDown->setEnabled(i < n - 1);
    } else {
        ui_->btnMoveUp->setEnabled(false);
        ui_->btnMoveDown->setEnabled(false);
    }
}
