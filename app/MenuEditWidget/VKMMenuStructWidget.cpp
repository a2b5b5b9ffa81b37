/*
 * Mirrors the menu manager's pages as a tree. The main menu entry comes first, then one top-level
 * entry per title page with its content nodes, chapter pages and chapter nodes beneath it, and the
 * remark entry comes last. Each entry's item type tells its level, and selecting an entry looks
 * its page and node up again by entry text through the manager. The widget emits
 * signal_MenuSelectionChanged and signal_ContentNodeSeletionChanged only when the pointer it finds
 * differs from the one it holds. Manager signals drive a full Rebuild or a partial update, while
 * the mode buttons and the remark checkbox send choices back through signals connected in
 * SetMenuMgr. mainEntry_, titleEntries_ and remarkEntry_ are deleted explicitly by
 * DeleteAllEntries.
 */
#include "VKMMenuStructWidget.h"

#include "CNoFocusRectangleStyle.h"
#include "KMFindItemByTitleName.h"
#include "NamedWidget.h"
#include "VKMChapterSettingDlg.h"
#include "VKMPlayBackSettingDlg.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmediasrcmgr.h"
#include "ckmoutputmgr.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Depth-first: returns true as soon as the entry or any descendant is selected.
bool AnySelected(QTreeWidgetItem* entry)
{
    if (entry->isSelected())
        return true;
    for (int i = 0; i < entry->childCount(); ++i)
        if (AnySelected(entry->child(i)))
            return true;
    return false;
}

// Items expand only once they are in a tree.
void ExpandSubtree(QTreeWidgetItem* entry)
{
    entry->setExpanded(true);
    for (int i = 0; i < entry->childCount(); ++i)
        ExpandSubtree(entry->child(i));
}

// Depth 0 is the entry itself, 1 its children, and so on.
void SetIconAtDepth(QTreeWidgetItem* entry, int depth, const QIcon& icon)
{
    // SetIcon passes type minus TitlePage as the depth, so an icon reaches only the entries at
    // that level below each title page entry.
    if (depth == 0) {
        entry->setIcon(0, icon);
        return;
    }
    for (int i = 0; i < entry->childCount(); ++i)
        SetIconAtDepth(entry->child(i), depth - 1, icon);
}
} // namespace

VKMMenuStructWidget::VKMMenuStructWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName("VKMMenuStructWidget");
    // connectSlotsByName, called at the end, connects the on_<name>_<signal> slots by these object
    // names, so each name must match its slot.
    auto* layout = Named(new QVBoxLayout(this), "verticalLayout");
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frameTitleBG_ = Named(new QFrame(this), "frameTitleBG");
    auto* titleLayout = new QVBoxLayout(frameTitleBG_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    lblTitle_ = Named(new QLabel(frameTitleBG_), "lblTitle");
    wMenuStructTree_ = Named(new QTreeWidget(frameTitleBG_), "wMenuStructTree");
    titleLayout->addWidget(lblTitle_);
    titleLayout->addWidget(wMenuStructTree_, 1);
    cbxEnableInstrution_ = Named(new QCheckBox(this), "cbxEnableInstrution");
    auto* frame = Named(new QFrame(this), "frame");
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* frameChapterBtnBG = Named(new QFrame(frame), "frameChapterBtnBG");
    auto* buttonLayout = new QHBoxLayout(frameChapterBtnBG);
    buttonLayout->setContentsMargins(4, 4, 4, 4);
    btnDisableChapter_ = Named(new QToolButton(frameChapterBtnBG), "btnDisableChapter");
    btnEnableChapter_ = Named(new QToolButton(frameChapterBtnBG), "btnEnableChapter");
    btnCreateChapter_ = Named(new QToolButton(frameChapterBtnBG), "btnCreateChapter");
    btnPlaybackOption_ = Named(new QToolButton(frameChapterBtnBG), "btnPlaybackOption");
    btnDisableChapter_->setCheckable(true);
    btnEnableChapter_->setCheckable(true);
    // The exclusive group keeps one mode button checked. The button that is unchecked also emits
    // toggled(false), and its slot ignores that.
    btngEnableChapter_ = new QButtonGroup(this);
    btngEnableChapter_->setObjectName("btngEnableChapter");
    btngEnableChapter_->setExclusive(true);
    btngEnableChapter_->addButton(btnDisableChapter_);
    btngEnableChapter_->addButton(btnEnableChapter_);
    for (QToolButton* b : {btnDisableChapter_, btnEnableChapter_, btnCreateChapter_, btnPlaybackOption_})
        buttonLayout->addWidget(b);
    buttonLayout->addStretch(1);
    frameLayout->addWidget(frameChapterBtnBG);
    layout->addWidget(frameTitleBG_, 1);
    layout->addWidget(cbxEnableInstrution_);
    layout->addWidget(frame);

    wMenuStructTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    wMenuStructTree_->setHeaderHidden(true);
    wMenuStructTree_->header()->setDefaultSectionSize(50);
    wMenuStructTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Registering the type lets DataChangeType travel through queued connections.
    qRegisterMetaType<CKMMenuMgr::DataChangeType>("CKMMenuMgr::DataChangeType");
    wMenuStructTree_->setFocusPolicy(Qt::ClickFocus);
    wMenuStructTree_->setFocusProxy(this);
    wMenuStructTree_->setIconSize(iconSize_);
    wMenuStructTree_->setStyle(CNoFocusRectangleStyle::Shared());

    contextMenu_ = new QMenu(this);
    contextMenu_->setWindowOpacity(0.8);
    actCreateChapter_ = contextMenu_->addAction(QString());
    // The context menu action runs the same handler as the create-chapter button.
    connect(actCreateChapter_, &QAction::triggered, this, &VKMMenuStructWidget::on_btnCreateChapter_clicked);

    QMetaObject::connectSlotsByName(this);
    // Retranslate runs after actCreateChapter_ exists, because it sets that action's text.
    Retranslate();
}

VKMMenuStructWidget::~VKMMenuStructWidget()
{
    // No selection signal while the entries go.
    disconnect(wMenuStructTree_, &QTreeWidget::itemSelectionChanged, this,
               &VKMMenuStructWidget::on_wMenuStructTree_itemSelectionChanged);
    // Deleting the items removes them from the tree before the tree widget itself is destroyed as
    // a child.
    DeleteAllEntries();
}

void VKMMenuStructWidget::Retranslate()
{
    lblTitle_->setText(tr("Menu Structure"));
    cbxEnableInstrution_->setText(tr("Enable Remark Menu"));
    btnDisableChapter_->setToolTip(tr("Switch to two-level menu mode"));
    btnEnableChapter_->setToolTip(tr("Switch to three-level menu mode"));
    btnCreateChapter_->setToolTip(tr("Create Chapter"));
    btnPlaybackOption_->setToolTip(tr("Playback Preference"));
    actCreateChapter_->setText(tr("Create Chapters"));
}

void VKMMenuStructWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    QFrame::changeEvent(e);
}

void VKMMenuStructWidget::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Selecting the main entry here goes through the selection slot, so listeners get the main
    // page when the widget first shows.
    if (wMenuStructTree_->selectedItems().isEmpty() && mainEntry_)
        SelectEntry(mainEntry_);
}

void VKMMenuStructWidget::SetMenuMgr(CKMMenuMgr* manager)
{
    menuMgr_ = manager;
    if (!menuMgr_)
        return;
    connect(menuMgr_, &CKMMenuMgr::signal_TitleMenuCountChanged, this,
            &VKMMenuStructWidget::slot_UpdateMenuTreeContent);
    connect(menuMgr_, &CKMMenuMgr::signal_MenusContentChanged, this,
            &VKMMenuStructWidget::slot_UpdateMenuTreeContent);
    connect(menuMgr_, &CKMMenuMgr::signal_MenuDataChanged, this, &VKMMenuStructWidget::slot_MenuDataChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_EnableInstructionMenuStateChanged, this,
            &VKMMenuStructWidget::slot_InstructionMenuEnableStateChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_EnalbeMenuStateChanged, this,
            &VKMMenuStructWidget::slot_EnalbeMenuStateChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_MenuStyleChanged, this, &VKMMenuStructWidget::slot_MenuStyleChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_DVDRatioChanged, this, &VKMMenuStructWidget::slot_DVDRatioChanged);
    // The tree is built only after the manager's signals are connected.
    Rebuild();
    // Checking a mode button here reaches the manager only after the
    // connection below, so the manager's own state is not written back.
    if (menuMgr_->IsChapterPageEnabled())
        btnEnableChapter_->setChecked(true);
    else
        btnDisableChapter_->setChecked(true);
    {
        // The blocker stops stateChanged from sending the manager's own remark state back to it.
        const QSignalBlocker block(cbxEnableInstrution_);
        cbxEnableInstrution_->setChecked(menuMgr_->IsRemarkMenuEnabled());
    }
    connect(this, &VKMMenuStructWidget::signal_EnableChapterPage, menuMgr_, &CKMMenuMgr::slot_EnableChapterPage);
    connect(this, &VKMMenuStructWidget::signal_EnableInstrunctionPage, menuMgr_,
            &CKMMenuMgr::slot_EnableInstrunctionPage);
    SetOutputLevel();
}

void VKMMenuStructWidget::SetOutputLevel()
{
    if (!outputMgr_ || !menuMgr_)
        return;
    // Disabled menus give 0, chapter pages on give 2, and off gives 1, matching the two-level and
    // three-level tooltips.
    outputMgr_->SetMenuMode(menuMgr_->IsMenuDisabled() ? 0 : menuMgr_->IsChapterPageEnabled() ? 2 : 1);
}

QTreeWidgetItem* VKMMenuStructWidget::NewEntry(int type, const QString& text)
{
    // The item type is stored on the entry and read back by the selection slot to pick its lookup.
    auto* entry = new QTreeWidgetItem(type);
    entry->setText(0, text);
    entry->setSizeHint(0, QSize(50, 20));
    entry->setIcon(0, icons_[type]);
    return entry;
}

QTreeWidgetItem* VKMMenuStructWidget::BuildTitlePageEntry(CKMMenuItem* page)
{
    // Entries are built detached. Their setExpanded calls take no effect until the entry is in a
    // tree, so callers expand after inserting.
    QTreeWidgetItem* pageEntry = NewEntry(TitlePage, page->GetTitleName());
    for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
        CKMMenuContentNode* node = page->GetContentNodeAt(i);
        QTreeWidgetItem* nodeEntry = NewEntry(TitleNode, node->GetName());
        pageEntry->addChild(nodeEntry);
        for (CKMMenuItem* chapterPage : node->Pages()) {
            QTreeWidgetItem* chapterEntry = NewEntry(ChapterPage, chapterPage->GetTitleName());
            nodeEntry->addChild(chapterEntry);
            for (int32_t k = 0; k < chapterPage->GetContentNodeCount(); ++k)
                chapterEntry->addChild(NewEntry(ChapterNode, chapterPage->GetContentNodeAt(k)->GetName()));
            chapterEntry->setExpanded(true);
        }
        nodeEntry->setExpanded(true);
    }
    return pageEntry;
}

void VKMMenuStructWidget::DeleteAllEntries()
{
    // Deleting a QTreeWidgetItem also takes it out of its tree. Deleting a null pointer does
    // nothing.
    delete mainEntry_;
    mainEntry_ = nullptr;
    for (QTreeWidgetItem* entry : titleEntries_)
        delete entry;
    titleEntries_.clear();
    delete remarkEntry_;
    remarkEntry_ = nullptr;
}

void VKMMenuStructWidget::Rebuild()
{
    if (!menuMgr_)
        return;
    if (menuMgr_->IsMenuDisabled()) {
        DeleteAllEntries();
        // Removing entries reports no selection change; the canvas must
        // not keep a page the manager is about to drop.
        on_wMenuStructTree_itemSelectionChanged();
        return;
    }
    CKMMenuItem* mainPage = menuMgr_->GetMainMenu();
    if (!mainPage)
        return;
    // The main and remark entries are created once and kept, while title entries are rebuilt on
    // every call. Title entries go at positions 1 onward, between the main entry (0) and the
    // remark entry (last).
    if (!mainEntry_) {
        mainEntry_ = NewEntry(MainMenu, QString());
        wMenuStructTree_->insertTopLevelItem(0, mainEntry_);
    }
    mainEntry_->setText(0, mainPage->GetTitleName());
    for (QTreeWidgetItem* entry : titleEntries_)
        delete entry;
    titleEntries_.clear();
    const std::vector<CKMMenuItem*> pages = menuMgr_->GetTitlePages();
    for (size_t i = 0; i < pages.size(); ++i) {
        QTreeWidgetItem* entry = BuildTitlePageEntry(pages[i]);
        wMenuStructTree_->insertTopLevelItem(static_cast<int>(i) + 1, entry);
        ExpandSubtree(entry);
        titleEntries_.push_back(entry);
    }
    if (!remarkEntry_) {
        remarkEntry_ = NewEntry(RemarkPage, QString());
        wMenuStructTree_->addTopLevelItem(remarkEntry_);
    }
    // The remark entry is hidden rather than removed, so it keeps its place at the end.
    const bool remark = menuMgr_->IsRemarkMenuEnabled() && menuMgr_->GetRemarkMenu();
    remarkEntry_->setHidden(!remark);
    if (remark)
        remarkEntry_->setText(0, menuMgr_->GetRemarkMenu()->GetTitleName());
    ApplyChapterVisibility(menuMgr_->IsChapterPageEnabled());
    // A selected title entry went with the rebuild (silently): the main
    // menu takes the selection, so the canvas never shows a dropped page.
    if (wMenuStructTree_->selectedItems().isEmpty() && selectedPage_)
        SelectEntry(mainEntry_);
    wMenuStructTree_->viewport()->update();
}

void VKMMenuStructWidget::SelectEntry(QTreeWidgetItem* entry)
{
    // The selection is cleared first because the tree allows only one selected entry. The change
    // then reaches the selection slot, which emits the page and node.
    wMenuStructTree_->clearSelection();
    if (entry) {
        entry->setSelected(true);
        wMenuStructTree_->setCurrentItem(entry);
    }
}

void VKMMenuStructWidget::ApplyChapterVisibility(bool shown)
{
    // Whichever way shown goes, a selected chapter page or chapter node quietly loses the
    // selection, and its title node entry is selected instead.
    QTreeWidgetItem* toSelect = nullptr;
    for (QTreeWidgetItem* pageEntry : titleEntries_)
        for (int i = 0; i < pageEntry->childCount(); ++i) {
            QTreeWidgetItem* nodeEntry = pageEntry->child(i);
            for (int k = 0; k < nodeEntry->childCount(); ++k) {
                QTreeWidgetItem* chapterEntry = nodeEntry->child(k);
                bool selected = chapterEntry->isSelected();
                for (int c = 0; c < chapterEntry->childCount(); ++c)
                    selected = selected || chapterEntry->child(c)->isSelected();
                if (selected) {
                    // Blocking stops a "nothing selected" report before SelectEntry reports the
                    // node.
                    const QSignalBlocker block(wMenuStructTree_);
                    chapterEntry->setSelected(false);
                    for (int c = 0; c < chapterEntry->childCount(); ++c)
                        chapterEntry->child(c)->setSelected(false);
                    toSelect = nodeEntry;
                }
                chapterEntry->setHidden(!shown);
            }
        }
    if (toSelect)
        SelectEntry(toSelect);
}

void VKMMenuStructWidget::slot_UpdateMenuTreeContent() { Rebuild(); }

void VKMMenuStructWidget::slot_MenuDataChanged(CKMMenuItem* page, CKMMenuMgr::DataChangeType kind)
{
    if (!menuMgr_)
        return;
    const std::vector<CKMMenuItem*> pages = menuMgr_->GetTitlePages();
    int index = -1;
    // The last matching index wins. It maps to titleEntries_ by position, which relies on Rebuild
    // having pushed entries in the manager's page order.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == page)
            index = static_cast<int>(i);
    if (index >= 0 && index < static_cast<int>(titleEntries_.size())) {
        QTreeWidgetItem* entry = titleEntries_[index];
        if (kind == CKMMenuMgr::NameChanged) {
            // Only node texts are updated here, for as many nodes as both the entry and the page
            // have.
            for (int i = 0; i < entry->childCount() && i < page->GetContentNodeCount(); ++i)
                entry->child(i)->setText(0, page->GetContentNodeAt(i)->GetName());
        } else if (kind == CKMMenuMgr::ContentRebuilt) {
            // The selection is checked before the old entry is deleted. After the rebuild the
            // title page entry itself is selected, even if a child of it was selected before.
            const bool selected = AnySelected(entry);
            const int position = wMenuStructTree_->indexOfTopLevelItem(entry);
            QTreeWidgetItem* rebuilt = BuildTitlePageEntry(page);
            {
                // The old entries go quietly; the selection is set below.
                const QSignalBlocker block(wMenuStructTree_);
                delete wMenuStructTree_->takeTopLevelItem(position);
            }
            wMenuStructTree_->insertTopLevelItem(position, rebuilt);
            titleEntries_[index] = rebuilt;
            if (selected)
                SelectEntry(rebuilt);
        }
    }
    if (menuMgr_)
        ApplyChapterVisibility(menuMgr_->IsChapterPageEnabled());
    // The rebuilt entry's setExpanded calls had no effect before it was inserted, so everything is
    // expanded here.
    wMenuStructTree_->expandAll();
}

void VKMMenuStructWidget::slot_EnalbeMenuStateChanged(bool enabled)
{
    // When menus are disabled, Rebuild removes every entry and reports the cleared selection.
    Rebuild();
    SetOutputLevel();
    if (enabled && wMenuStructTree_->selectedItems().isEmpty() && mainEntry_)
        SelectEntry(mainEntry_);
}

void VKMMenuStructWidget::slot_MenuStyleChanged()
{
    DeleteAllEntries();
    // Every page is new, even one at a freed page's address: the canvas
    // lets go of the old one first, so the main menu selected below is
    // built afresh.
    on_wMenuStructTree_itemSelectionChanged();
    // Rebuild creates a new main entry, which is then selected and reported.
    Rebuild();
    if (mainEntry_)
        SelectEntry(mainEntry_);
}

// A change of frame ratio is handled the same way as a change of menu style.
void VKMMenuStructWidget::slot_DVDRatioChanged(DVDFrameRatio) { slot_MenuStyleChanged(); }

void VKMMenuStructWidget::on_wMenuStructTree_itemSelectionChanged()
{
    CKMMenuItem* page = nullptr;
    CKMMenuContentNode* node = nullptr;
    const QList<QTreeWidgetItem*> selected = wMenuStructTree_->selectedItems();
    // With no selected entry, both page and node stay null, and they are emitted as null if they
    // differ from what is held.
    if (selected.size() == 1 && menuMgr_) {
        QTreeWidgetItem* entry = selected.first();
        const QString text = entry->text(0);
        switch (entry->type()) {
        case MainMenu:
            page = menuMgr_->GetMainMenu();
            break;
        case TitlePage:
            page = menuMgr_->FindTitlePageByTitleName(text);
            node = page ? page->GetContentNodeAt(0) : nullptr;
            break;
        case TitleNode:
            page = menuMgr_->FindPageOfContentNode(text);
            node = page ? page->FindContentNodeByName(text) : nullptr;
            break;
        case ChapterPage:
            if (entry->parent()) {
                // A chapter page is found through its parent node's name and then its own title.
                // Both lookups go by text, so duplicate names resolve to whichever page the
                // manager finds.
                page = KMFindItemByTitleName(menuMgr_->FindContentNodeByName(entry->parent()->text(0)), text);
                node = page ? page->GetContentNodeAt(0) : nullptr;
            }
            break;
        case ChapterNode:
            if (entry->parent() && entry->parent()->parent()) {
                page = KMFindItemByTitleName(menuMgr_->FindContentNodeByName(entry->parent()->parent()->text(0)),
                                             entry->parent()->text(0));
                node = page ? page->FindContentNodeByName(text) : nullptr;
            }
            break;
        case RemarkPage:
            page = menuMgr_->GetRemarkMenu();
            break;
        default:
            break;
        }
    }
    if (page != selectedPage_) {
        selectedPage_ = page;
        emit signal_MenuSelectionChanged(page);
    }
    if (node != selectedNode_) {
        selectedNode_ = node;
        emit signal_ContentNodeSeletionChanged(node);
    }
    // Creating chapters is enabled whenever the tree has any top-level entry.
    btnCreateChapter_->setEnabled(wMenuStructTree_->topLevelItemCount() > 0);
}

void VKMMenuStructWidget::on_btnDisableChapter_toggled(bool checked)
{
    if (!checked)
        return;
    // The signal is emitted first so that, when the manager is on this thread, its chapter state
    // is already updated when SetOutputLevel reads it.
    emit signal_EnableChapterPage(false);
    ApplyChapterVisibility(false);
    SetOutputLevel();
}

void VKMMenuStructWidget::on_btnEnableChapter_toggled(bool checked)
{
    if (!checked)
        return;
    emit signal_EnableChapterPage(true);
    ApplyChapterVisibility(true);
    SetOutputLevel();
}

void VKMMenuStructWidget::on_cbxEnableInstrution_stateChanged(int state)
{
    // Only Qt::Checked counts as enabled.
    emit signal_EnableInstrunctionPage(state == Qt::Checked);
}

void VKMMenuStructWidget::slot_InstructionMenuEnableStateChanged(bool on)
{
    if (!remarkEntry_)
        return;
    // This is captured before any change. Only a main entry that was already selected gets
    // signal_UpdateMainMenuContent; a main entry selected here in place of the remark entry is
    // reported through the selection change instead.
    const bool mainSelected = mainEntry_ && mainEntry_->isSelected();
    remarkEntry_->setHidden(!on);
    if (on && menuMgr_ && menuMgr_->GetRemarkMenu())
        remarkEntry_->setText(0, menuMgr_->GetRemarkMenu()->GetTitleName());
    // A hidden entry can stay selected, so the remark entry is deselected explicitly, and the main
    // entry then takes the selection.
    if (!on && remarkEntry_->isSelected()) {
        remarkEntry_->setSelected(false);
        if (mainEntry_)
            SelectEntry(mainEntry_);
    }
    if (mainSelected)
        emit signal_UpdateMainMenuContent();
}

void VKMMenuStructWidget::on_btnCreateChapter_clicked()
{
    CKMMenuItem* page = selectedPage_;
    if (!page || !menuMgr_)
        return;
    // A content node name is chosen by page type. Main and remark pages use the first node of the
    // first title page, and title pages use the selected node or else the first. A chapter page
    // uses the node of its parent title page whose Pages() hold it, or else that page's first
    // node.
    QString name;
    bool found = false;
    switch (page->GetPageType()) {
    case KM_PAGE_MAIN:
    case KM_PAGE_REMARK:
        if (CKMMenuItem* first = menuMgr_->GetTitlePageAt(0))
            if (CKMMenuContentNode* node = first->GetContentNodeAt(0)) {
                name = node->GetName();
                found = true;
            }
        break;
    case KM_PAGE_TITLE:
        if (CKMMenuContentNode* node = selectedNode_ ? selectedNode_ : page->GetContentNodeAt(0)) {
            name = node->GetName();
            found = true;
        }
        break;
    case KM_PAGE_CHAPTER:
        if (CKMMenuItem* parentPage = menuMgr_->FindParentTitlePage(page)) {
            CKMMenuContentNode* leading = nullptr;
            for (int32_t i = 0; i < parentPage->GetContentNodeCount() && !leading; ++i) {
                CKMMenuContentNode* node = parentPage->GetContentNodeAt(i);
                for (CKMMenuItem* p : node->Pages())
                    if (p == page)
                        leading = node;
            }
            if (!leading)
                leading = parentPage->GetContentNodeAt(0);
            if (leading) {
                name = leading->GetName();
                found = true;
            }
        }
        break;
    default:
        break;
    }
    if (!found)
        return;
    // The name is copied into the lambda so it survives until the deferred call. The title is
    // returned through the out-pointer by whoever is connected to the query signal.
    auto open = [this, name] {
        CKMTitleItem* title = nullptr;
        emit signal_QueryTitleItemByName(&title, name);
        if (!title || !chapterDlg_)
            return;
        // The chapter dialog takes its title through its own slot.
        if (QMetaObject::invokeMethod(chapterDlg_, "SetCurrentTitle", Qt::DirectConnection,
                                      Q_ARG(CKMTitleItem*, title)))
            chapterDlg_->exec();
    };
    if (!sources_)
        return open();
    // While a read is pending, further clicks are ignored. reading_ is cleared only in the
    // callback.
    if (reading_)
        return;
    // A file replaced since it was read is read again first, off this
    // thread: the dialog then plays what the files now hold, and names
    // those that no longer open.
    reading_ = true;
    // The QPointer makes a callback that arrives after this widget is gone do nothing.
    const QPointer<VKMMenuStructWidget> self(this);
    sources_->ReadChangedSources([self, open](const QStringList&) {
        if (!self)
            return;
        self->reading_ = false;
        open();
    });
}

void VKMMenuStructWidget::on_btnPlaybackOption_clicked()
{
    if (playBackDlg_)
        playBackDlg_->exec();
}

void VKMMenuStructWidget::on_wMenuStructTree_customContextMenuRequested(const QPoint& pos)
{
    actCreateChapter_->setEnabled(wMenuStructTree_->topLevelItemCount() > 0);
    // The position from customContextMenuRequested is in viewport coordinates, so it is mapped
    // from the viewport.
    contextMenu_->popup(wMenuStructTree_->viewport()->mapToGlobal(pos));
}

void VKMMenuStructWidget::setMenuIconSize(const QSize& size)
{
    iconSize_ = size;
    wMenuStructTree_->setIconSize(size);
}

void VKMMenuStructWidget::SetIcon(int type, const QIcon& icon)
{
    // The icon is stored for entries NewEntry will create, and also applied to the existing
    // entries of that type.
    icons_[type] = icon;
    switch (type) {
    case MainMenu:
        if (mainEntry_)
            mainEntry_->setIcon(0, icon);
        break;
    case RemarkPage:
        if (remarkEntry_)
            remarkEntry_->setIcon(0, icon);
        break;
    default:
        for (QTreeWidgetItem* pageEntry : titleEntries_)
            SetIconAtDepth(pageEntry, type - TitlePage, icon);
        break;
    }
}
