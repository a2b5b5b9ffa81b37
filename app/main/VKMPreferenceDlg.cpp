/*
 * Keeps a list of page names and a stack of pages linked by page id. addPage adds a row and a
 * page, exec reloads every page from the settings before showing, accept saves every page, and a
 * row selection brings up the page with the same id.
 */
#include "VKMPreferenceDlg.h"

#include "CUiSeam.h"
#include "VKMPreferencePageWidget.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

VKMPreferenceDlg::VKMPreferenceDlg(QWidget* parent) : VBaseDialog(parent, kDialogFlags)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    lstPageNames_ = new QListWidget(clientArea());
    lstPageNames_->setObjectName("lstPageNames");
    lstPageNames_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPageNames_->setFocusPolicy(Qt::NoFocus);
    lstPageNames_->setFrameShape(QFrame::NoFrame);
    stwPages_ = new QStackedWidget(clientArea());
    stwPages_->setObjectName("stwPages");
    row->addWidget(lstPageNames_);
    row->addWidget(stwPages_, 1);
    btnBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, clientArea());
    btnBox_->setObjectName("btnBox");
    column->addLayout(row, 1);
    column->addWidget(btnBox_);
    setClientLayout(column);
    clientArea()->setFixedSize(456, 428);
    setFixedSizeMode(true);
    setMinMaxButtonsHidden(true);
    setWindowTitle(tr("Option"));
    setReturnButton(btnBox_->button(QDialogButtonBox::Ok));
    connect(btnBox_, &QDialogButtonBox::accepted, this, &VKMPreferenceDlg::accept);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

void VKMPreferenceDlg::addPage(VKMPreferencePageWidget* page)
{
    auto* item = new QListWidgetItem(page->pageName(), lstPageNames_);
    // Rows find their page by this id, not by position; with two equal ids the first such page in
    // the stack wins.
    item->setData(Qt::UserRole, page->pageId());
    stwPages_->addWidget(page);
}

int VKMPreferenceDlg::exec()
{
    // Reloading on each open is what discards edits left by Cancel.
    for (int i = 0; i < stwPages_->count(); ++i)
        static_cast<VKMPreferencePageWidget*>(stwPages_->widget(i))->loadSettings();
    // Selecting row 0 shows its page through itemSelectionChanged; with no pages nothing is
    // selected.
    lstPageNames_->setCurrentRow(0);
    return CUiSeam::execDialog(this, [this] { return QDialog::exec(); });
}

void VKMPreferenceDlg::accept()
{
    // The dialog closes first; the saves still finish before exec() returns, since its local event
    // loop ends only after this handler.
    QDialog::accept();
    // The casts are unchecked, so only pages added through addPage may be in the stack.
    for (int i = 0; i < stwPages_->count(); ++i)
        static_cast<VKMPreferencePageWidget*>(stwPages_->widget(i))->saveSettings();
}

void VKMPreferenceDlg::on_lstPageNames_itemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = lstPageNames_->selectedItems();
    // With none or several selected, the shown page stays.
    if (selected.size() != 1)
        return;
    const int id = selected.first()->data(Qt::UserRole).toInt();
    for (int i = 0; i < stwPages_->count(); ++i) {
        auto* page = static_cast<VKMPreferencePageWidget*>(stwPages_->widget(i));
        if (page->pageId() == id) {
            stwPages_->setCurrentWidget(page);
            return;
        }
    }
}

void VKMPreferenceDlg::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        for (int i = 0; i < stwPages_->count(); ++i) {
            auto* page = static_cast<VKMPreferencePageWidget*>(stwPages_->widget(i));
            // Names are matched to rows by id, so each row takes whatever pageName() holds at this
            // moment.
            for (int row = 0; row < lstPageNames_->count(); ++row)
                if (lstPageNames_->item(row)->data(Qt::UserRole).toInt() == page->pageId())
                    lstPageNames_->item(row)->setText(page->pageName());
        }
        setWindowTitle(tr("Option"));
    }
    VBaseDialog::changeEvent(e);
}
