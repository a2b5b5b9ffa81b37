#include "VKMDVDPreviewPageWidget.h"

#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "kmaudioeffectcontext.h"
#include "kmvideoeffectcontext.h"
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
    delete videoEffect_;
    delete textWatermark_;
    delete imgWatermark_;
    delete audioEffect_;
    videoEffect_ = nullptr;
    textWatermark_ = nullptr;
    imgWatermark_ = nullptr;
    audioEffect_ = nullptr;
}

void VKMDVDPreviewPageWidget::SetAVManager(IAVManager* manager)
{
    player_->SetAVManager(manager);
    VKMFramePlayer* frame = player_->FramePlayer();
    // The frame player lets go of the old processors before they are freed.
    player_->slot_StopPlay();
    frame->SetVideoEffect(nullptr);
    frame->SetTextWatermark(nullptr);
    frame->SetImgWatermark(nullptr);
    frame->SetAudioEffect(nullptr);
    DeleteProcessors();
    if (!manager)
        return;
    videoEffect_ = new KMVideoEffectContext(manager);
    textWatermark_ = new CKMTextWatermarkProc(manager);
    imgWatermark_ = new CKMImgWatermarkProc(manager);
    audioEffect_ = new KMAudioEffectContext(manager);
    frame->SetVideoEffect(videoEffect_);
    frame->SetTextWatermark(textWatermark_);
    frame->SetImgWatermark(imgWatermark_);
    frame->SetAudioEffect(audioEffect_);
}

void VKMDVDPreviewPageWidget::SetProject(CKMProjectData* project)
{
    player_->SetProject(project);
}

void VKMDVDPreviewPageWidget::SetMenuMgr(CKMMenuMgr* manager)
{
    player_->SetMenuMgr(manager);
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
