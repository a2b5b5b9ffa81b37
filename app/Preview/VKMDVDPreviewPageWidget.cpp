#include "VKMDVDPreviewPageWidget.h"

#include "ckmeditprocessors.h"
#include "ckmmenumgr.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"

#include <QHBoxLayout>
#include <QTimer>

namespace {
// Start and stop come after the page's own show and hide handling.
const int kStartStopDelayMs = 50;
} // namespace

VKMDVDPreviewPageWidget::VKMDVDPreviewPageWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMDVDPreviewPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(12, 12, 12, 12);
    player_ = new VKMDVDPreviewPlayer(this);
    player_->setObjectName(QStringLiteral("wPreviewPlayer"));
    layout->addWidget(player_);
    player_->EnableControls(true);
}

VKMDVDPreviewPageWidget::~VKMDVDPreviewPageWidget()
{
    // The player first: its frame player runs the processors until it goes.
    delete player_;
    player_ = nullptr;
    DeleteProcessors();
}

void VKMDVDPreviewPageWidget::DeleteProcessors()
{
    processors_.reset();
}

void VKMDVDPreviewPageWidget::SetAVManager(IAVManager* manager)
{
    player_->SetAVManager(manager);
    VKMFramePlayer* frame = player_->FramePlayer();
    // The frame player lets go of the old processors before they are freed.
    player_->slot_StopPlay();
    CKMEditProcessors::Detach(frame);
    DeleteProcessors();
    if (!manager)
        return;
    processors_ = std::make_unique<CKMEditProcessors>(manager);
    processors_->AttachTo(frame);
}

void VKMDVDPreviewPageWidget::SetProject(CKMProjectData* project)
{
    player_->SetProject(project);
}

void VKMDVDPreviewPageWidget::SetMenuMgr(CKMMenuMgr* manager)
{
    if (menuMgr_)
        disconnect(menuMgr_, nullptr, this, nullptr);
    menuMgr_ = manager;
    player_->SetMenuMgr(manager);
    if (!manager)
        return;
    // The player keeps its own lists of the menu's pages and reads them on
    // its own thread: it stops before the menu frees or makes any page again
    // (an edit of a title's sources, a file read again, its chapter
    // pictures), however that edit came. When the pages are made again a
    // preview on screen takes them anew; a hidden one takes them when it is
    // next shown.
    connect(manager, &CKMMenuMgr::signal_PagesAboutToChange, this, &VKMDVDPreviewPageWidget::LetGoOfPages,
            Qt::DirectConnection);
    connect(manager, &CKMMenuMgr::signal_MenuDataChanged, this, [this](CKMMenuItem*, CKMMenuMgr::DataChangeType type) {
        if (type == CKMMenuMgr::ContentRebuilt)
            TakePagesAnew();
    });
    for (auto changed : {&CKMMenuMgr::signal_MenusContentChanged, &CKMMenuMgr::signal_TitleMenuCountChanged,
                         &CKMMenuMgr::signal_AllMenuCleared})
        connect(manager, changed, this, &VKMDVDPreviewPageWidget::TakePagesAnew);
}

void VKMDVDPreviewPageWidget::LetGoOfPages()
{
    // Also while a hide waits to stop it; the same stop as the Delete road's.
    if (player_->IsStopped())
        return;
    player_->slot_StopPlay();
    RestartSoon();
}

void VKMDVDPreviewPageWidget::TakePagesAnew()
{
    if (!isVisible())
        return;
    player_->slot_StopPlay();
    RestartSoon();
}

void VKMDVDPreviewPageWidget::RestartSoon()
{
    // The start comes when the edit that changed the pages has ended, so it
    // reads the pages as they are then.
    if (!isVisible() || restartPending_)
        return;
    restartPending_ = true;
    QTimer::singleShot(0, player_, [this] {
        restartPending_ = false;
        if (isVisible())
            player_->slot_StartPreview();
    });
}

void VKMDVDPreviewPageWidget::SetOutputMgr(CKMOutputMgr* manager)
{
    player_->SetOutputMgr(manager);
}

void VKMDVDPreviewPageWidget::slot_clearAllTitles()
{
    player_->slot_StopPlay();
}

void VKMDVDPreviewPageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked on show as well as on hide, so the first visit starts the preview.
    emit signal_BeforeHideShowEvent(actOnShowHide_);
    if (actOnShowHide_)
        QTimer::singleShot(kStartStopDelayMs, player_, [this] {
            if (!isVisible())
                return;
            // A quick hide and show (or a refused hide, then a restore) left
            // the preview playing: its reader must stop before the start
            // builds the timelines it reads again.
            player_->slot_StopPlay();
            player_->slot_StartPreview();
        });
}

void VKMDVDPreviewPageWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit signal_BeforeHideShowEvent(actOnShowHide_);
    if (actOnShowHide_)
        QTimer::singleShot(kStartStopDelayMs, player_, [this] {
            if (!isVisible())
                player_->slot_StopPlay();
        });
}
