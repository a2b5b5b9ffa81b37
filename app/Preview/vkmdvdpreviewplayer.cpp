#include "vkmdvdpreviewplayer.h"

#include "ckmmenubutton.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "base_exception.h"
#include "kalvo_log.h"
#include "kmplayertypes.h"
#include "ostra.h"
#include "vkmframeplayer.h"
#include "vplayerslider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace KMDVDPreviewNavigation;

namespace {
const int kTickMs = 133;
const int kSeekDelayMs = 100;
const int kSliderMaximum = 2000;
const int kVolumeMaximum = 400;
// Hit-test actions.
const int kMove = 1, kPress = 2;

QPushButton* Button(QWidget* parent, const char* name, int w, int h)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(w, h);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

VKMDVDPreviewPlayer::VKMDVDPreviewPlayer(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    // No second window here: the primary output shows the processed picture.
    frmPlayer_->SetShowResult(true);
    seekTimer_ = new QTimer(this);
    seekTimer_->setInterval(kSeekDelayMs);
    connect(seekTimer_, &QTimer::timeout, this, &VKMDVDPreviewPlayer::slot_OnCheckPlaySliderTimerTrigger);
    updateTimer_ = new QTimer(this);
    updateTimer_->setInterval(kTickMs);
    connect(updateTimer_, &QTimer::timeout, this, &VKMDVDPreviewPlayer::slot_OnUpdatePlayerTime);
    connect(frmPlayer_, &VKMFramePlayer::signal_DrawFrameMouseMovePos, this, &VKMDVDPreviewPlayer::slot_mouseMovePos);
    connect(frmPlayer_, &VKMFramePlayer::signal_DrawFrameMousePressPos, this,
            &VKMDVDPreviewPlayer::slot_mousePressPos);
    connect(sldVolume_, &QSlider::valueChanged, this, &VKMDVDPreviewPlayer::slot_AudioValueChanged);
    for (QWidget* w : {static_cast<QWidget*>(sldVolume_), static_cast<QWidget*>(btnVolume_),
                       static_cast<QWidget*>(sldPlayer_)})
        w->installEventFilter(this);
    QMetaObject::connectSlotsByName(this);
    Retranslate();
}

VKMDVDPreviewPlayer::~VKMDVDPreviewPlayer()
{
    seekTimer_->stop();
    updateTimer_->stop();
    stopped_ = true;
    mode_ = KM_PREVIEW_NONE;
    frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
    frmPlayer_->OpenSource(nullptr);
    delete frmPlayer_;
    frmPlayer_ = nullptr;
}

void VKMDVDPreviewPlayer::BuildForm()
{
    setObjectName(QStringLiteral("VKMDVDPreviewPlayer"));
    resize(615, 396);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    frmPlayer_ = new VKMFramePlayer(this);
    frmPlayer_->setObjectName(QStringLiteral("frmPlayer"));
    frmPlayer_->setMinimumSize(400, 300);
    frmPlayer_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(frmPlayer_, 1);
    sldPlayer_ = new VPlayerSlider(Qt::Horizontal, this);
    sldPlayer_->setObjectName(QStringLiteral("sldPlayer"));
    sldPlayer_->setFocusPolicy(Qt::ClickFocus);
    sldPlayer_->setRange(0, kSliderMaximum);
    sldPlayer_->SetWheelEnabled(false);
    layout->addWidget(sldPlayer_);
    frmControlBar_ = new QFrame(this);
    frmControlBar_->setObjectName(QStringLiteral("frmControlBar"));
    frmControlBar_->setFixedHeight(61);
    layout->addWidget(frmControlBar_);

    auto* bar = new QHBoxLayout(frmControlBar_);
    bar->setContentsMargins(6, 4, 8, 4);
    bar->setSpacing(6);
    auto* pad = new QFrame(frmControlBar_);
    pad->setObjectName(QStringLiteral("frame"));
    pad->setFixedSize(52, 52);
    btnMoveUp_ = Button(pad, "btnMoveUp", 38, 17);
    btnMoveUp_->move(7, 0);
    btnMoveLeft_ = Button(pad, "btnMoveLeft", 17, 38);
    btnMoveLeft_->move(0, 7);
    btnMoveRight_ = Button(pad, "btnMoveRight", 17, 38);
    btnMoveRight_->move(35, 7);
    btnMoveDown_ = Button(pad, "btnMoveDown", 38, 17);
    btnMoveDown_->move(7, 35);
    btnEnter_ = Button(pad, "btnEnter", 18, 18);
    btnEnter_->move(17, 17);
    bar->addWidget(pad);
    btnMenu_ = Button(frmControlBar_, "btnMenu", 36, 36);
    bar->addWidget(btnMenu_);
    bar->addSpacing(8);
    btnPlay_ = Button(frmControlBar_, "btnPlay", 36, 36);
    btnPlay_->setCheckable(true);
    btnStop_ = Button(frmControlBar_, "btnStop", 36, 36);
    btnPreNext_ = Button(frmControlBar_, "btnPreNext", 36, 36);
    btnNext_ = Button(frmControlBar_, "btnNext", 36, 36);
    for (QPushButton* b : {btnPlay_, btnStop_, btnPreNext_, btnNext_})
        bar->addWidget(b);
    bar->addStretch(1);
    lblPlayTime_ = new QLabel(QStringLiteral("00:00:00.000/00:00:00.000"), frmControlBar_);
    lblPlayTime_->setObjectName(QStringLiteral("lblPlayTime"));
    bar->addWidget(lblPlayTime_);
    bar->addSpacing(8);
    btnVolume_ = Button(frmControlBar_, "btnVolume", 28, 28);
    btnVolume_->setCheckable(true);
    bar->addWidget(btnVolume_);
    sldVolume_ = new VPlayerSlider(Qt::Horizontal, frmControlBar_);
    sldVolume_->setObjectName(QStringLiteral("sldVolume"));
    sldVolume_->setRange(0, kVolumeMaximum);
    sldVolume_->setFixedWidth(90);
    sldVolume_->setFocusPolicy(Qt::NoFocus);
    // The volume follows the handle while it is dragged.
    sldVolume_->setTracking(true);
    sldVolume_->setValue(kVolumeMaximum / 4);
    bar->addWidget(sldVolume_);

    btnPlay_->setShortcut(QKeySequence(Qt::Key_Space));
    btnMoveLeft_->setShortcut(QKeySequence(Qt::Key_Left));
    btnMoveUp_->setShortcut(QKeySequence(Qt::Key_Up));
    btnMoveRight_->setShortcut(QKeySequence(Qt::Key_Right));
    btnMoveDown_->setShortcut(QKeySequence(Qt::Key_Down));
}

void VKMDVDPreviewPlayer::Retranslate()
{
    btnStop_->setToolTip(tr("Stop"));
    if (inMenu_)
        btnPlay_->setToolTip(tr("OK"));
    else
        btnPlay_->setToolTip(frmPlayer_->GetRunState() == KM_PLAYER_PLAYING ? tr("Pause") : tr("Play"));
}

void VKMDVDPreviewPlayer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

CKMMenuItem* VKMDVDPreviewPlayer::GetCurrentPage() const
{
    switch (mode_) {
    case KM_PREVIEW_MAIN: return mainPage_;
    case KM_PREVIEW_TITLES: return titlePage_;
    case KM_PREVIEW_CHAPTERS: return chapterPage_;
    case KM_PREVIEW_REMARK: return remarkPage_;
    default: return nullptr;
    }
}

bool VKMDVDPreviewPlayer::HasFirstPlay(CKMMenuItem* page)
{
    // Only an animated intro has a timeline of its own to play first.
    return page && page->IsIntroEnabled() && page->GetIntroMode() == 1 && page->GetIntroSource();
}

// ---- Start and stop ---------------------------------------------------------

void VKMDVDPreviewPlayer::slot_StartPreview()
{
    titles_ = project_ ? project_->GetTitleList() : std::vector<CKMTitleItem*>();
    IAVManager* media = menuMgr_ && menuMgr_->GetAVManager() ? menuMgr_->GetAVManager() : manager_;
    for (CKMTitleItem* title : titles_) {
        title->SetMode(1);
        title->SetAVManager(media);
        title->BuildTimeline();
    }
    stopped_ = false;
    menuDepth_ = outputMgr_ ? outputMgr_->GetMenuMode() : 0;
    mainPage_ = remarkPage_ = nullptr;
    mainIntro_ = mainLoop_ = remarkIntro_ = remarkLoop_ = nullptr;
    titlePages_.clear();
    titlePage_ = chapterPage_ = nullptr;
    chapterPages_.clear();
    titlePageIndex_ = chapterPageIndex_ = 0;
    if (menuDepth_ == 0 || !menuMgr_) {
        playbackMode_ = 2;
        startPosition_ = 1;
        chapterMenuFlag_ = false;
    } else {
        playbackMode_ = outputMgr_->GetPlayMode();
        startPosition_ = outputMgr_->GetPlaybackStart();
        chapterMenuFlag_ = outputMgr_->GetOptimizeMode() != 0;
        mainPage_ = menuMgr_->GetMainMenu();
        titlePages_ = menuMgr_->GetTitlePages();
        remarkPage_ = menuMgr_->IsRemarkMenuEnabled() ? menuMgr_->GetRemarkMenu() : nullptr;
        for (CKMMenuItem* page : {mainPage_, remarkPage_}) {
            if (!page)
                continue;
            page->BuildPlayTimeline();
            IKMPlaySourceItem* intro = HasFirstPlay(page) ? page->GetIntroSource() : nullptr;
            (page == mainPage_ ? mainIntro_ : remarkIntro_) = intro;
            (page == mainPage_ ? mainLoop_ : remarkLoop_) = page->GetLoopSource();
        }
    }
    frmPlayer_->AttachWindow();
    StartPlayback();
}

void VKMDVDPreviewPlayer::StartPlayback()
{
    if (stopped_)
        return;
    updateTimer_->start(kTickMs);
    ClearOverlay();
    if (startPosition_ == 0 && mainPage_) {
        title_ = nullptr;
        titleIndex_ = 0;
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        frmPlayer_->Stop();
        frmPlayer_->Close();
        ShowMainMenu();
    } else {
        PlayAll();
    }
}

void VKMDVDPreviewPlayer::slot_StopPlay()
{
    stopped_ = true;
    mode_ = KM_PREVIEW_NONE;
    inMenu_ = false;
    ClearInteractive();
    ClearOverlay();
    seekTimer_->stop();
    updateTimer_->stop();
    frmPlayer_->OpenSource(nullptr);
    ResetTimeLabel();
    RefreshControlEnables();
}

// ---- Menus ------------------------------------------------------------------

void VKMDVDPreviewPlayer::RebuildButtonList(CKMMenuItem* page)
{
    buttons_ = BuildButtonList(page);
    highlighted_ = nullptr;
    if (page && page->GetLoopSource()) {
        int w = static_cast<int>(page->GetLoopSource()->GetDisplayWidth());
        int h = static_cast<int>(page->GetLoopSource()->GetDisplayHeight());
        if (w > 0 && h > 0)
            menuSize_ = QSize(w, h);
    }
}

void VKMDVDPreviewPlayer::SetPlayButtonForMenu()
{
    btnPlay_->setChecked(false);
    btnPlay_->setCheckable(false);
    btnPlay_->setToolTip(tr("OK"));
}

void VKMDVDPreviewPlayer::ShowPageStart(CKMMenuItem* page)
{
    // A page without an intro starts its loop at once: the media open before
    // (nothing at start, or a title) must not stand in for the menu.
    if (HasFirstPlay(page))
        OpenAndPlay(page->GetIntroSource(), false);
    else
        OpenAndPlay(page ? page->GetLoopSource() : nullptr, true);
}

void VKMDVDPreviewPlayer::ShowMainMenu()
{
    inMenu_ = true;
    mode_ = KM_PREVIEW_MAIN;
    RebuildButtonList(mainPage_);
    SetPlayButtonForMenu();
    if (stopped_)
        return;
    if (mainIntro_)
        OpenAndPlay(mainIntro_, false);
    else
        OpenAndPlay(mainLoop_, true);
}

void VKMDVDPreviewPlayer::ShowTitleMenu()
{
    if (titlePages_.empty())
        return;
    inMenu_ = true;
    mode_ = KM_PREVIEW_TITLES;
    titlePageIndex_ = 0;
    titlePage_ = titlePages_.front();
    titlePage_->BuildPlayTimeline();
    RebuildButtonList(titlePage_);
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(titlePage_);
}

void VKMDVDPreviewPlayer::ShowChapterMenu(CKMMenuButton* button)
{
    CKMMenuContentNode* node = titlePage_ ? titlePage_->FindContentNode(button) : nullptr;
    if (!node)
        return;
    SelectTitleByName(node->GetName());
    if (menuDepth_ != 2 || node->Pages().empty()) {
        LoadChapterStarts();
        PlayCurrentTitle(0);
        return;
    }
    chapterPages_ = node->Pages();
    chapterPageIndex_ = 0;
    chapterPage_ = chapterPages_.front();
    chapterPage_->BuildPlayTimeline();
    if (chapterPage_->GetContentNodeCount() == 1 && !chapterMenuFlag_) {
        LoadChapterStarts();
        PlayCurrentTitle(0);
        return;
    }
    inMenu_ = true;
    mode_ = KM_PREVIEW_CHAPTERS;
    RebuildButtonList(chapterPage_);
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(chapterPage_);
}

void VKMDVDPreviewPlayer::ShowRemarkMenu()
{
    if (!remarkPage_)
        return;
    inMenu_ = true;
    mode_ = KM_PREVIEW_REMARK;
    RebuildButtonList(remarkPage_);
    remarkPage_->BuildPlayTimeline();
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(remarkPage_);
}

void VKMDVDPreviewPlayer::TurnPage(int step)
{
    std::vector<CKMMenuItem*>* pages = nullptr;
    int* index = nullptr;
    CKMMenuItem** current = nullptr;
    if (mode_ == KM_PREVIEW_TITLES) {
        pages = &titlePages_, index = &titlePageIndex_, current = &titlePage_;
    } else if (mode_ == KM_PREVIEW_CHAPTERS) {
        pages = &chapterPages_, index = &chapterPageIndex_, current = &chapterPage_;
    } else {
        return;
    }
    if (pages->empty())
        return;
    *index = std::max(0, std::min(*index + step, static_cast<int>(pages->size()) - 1));
    *current = (*pages)[static_cast<size_t>(*index)];
    (*current)->BuildPlayTimeline();
    RebuildButtonList(*current);
    if (HasFirstPlay(*current))
        OpenAndPlay((*current)->GetIntroSource(), false);
    else
        EndOfMedia();
}

void VKMDVDPreviewPlayer::OpenAndPlay(IKMPlaySourceItem* source, bool highlight)
{
    if (stopped_)
        return;
    ClearInteractive();
    ClearOverlay();
    interactive_ = highlight;
    if (!frmPlayer_->OpenSource(source) && source)
        KALVO_LOG(KALVO_LOG_WARNING, "disc preview: a menu page could not be opened (%s)",
                  GetKalvoException()->GetMessage());
    frmPlayer_->Play();
    if (highlight && !buttons_.list.empty()) {
        QPoint at = MenuCentreToWidget(buttons_.list.front()->GetRect(), frmPlayer_->GetFrameRect(), menuSize_);
        HitTest(at, kMove);
    }
}

void VKMDVDPreviewPlayer::ClearOverlay()
{
    frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
    highlighted_ = nullptr;
}

void VKMDVDPreviewPlayer::ClearInteractive()
{
    interactive_ = false;
    enterOn_ = false;
    remote_ = KMRemoteEnables();
}

void VKMDVDPreviewPlayer::HitTest(const QPoint& point, int action)
{
    CBaseTime total = project_ ? project_->GetTotalDuration() : CBaseTime(0.0);
    if (buttons_.list.empty() || mode_ == KM_PREVIEW_TITLE || !interactive_ || total == 0.0) {
        ClearOverlay();
        return;
    }
    QPoint menu = WidgetToMenu(point, frmPlayer_->GetFrameRect(), menuSize_);
    int index = -1;
    for (int i = 0; i < buttons_.Total() && index < 0; ++i)
        if (buttons_.list[static_cast<size_t>(i)]->GetRect().contains(menu))
            index = i;
    if (index < 0)
        return;
    CKMMenuButton* button = buttons_.list[static_cast<size_t>(index)];
    enterOn_ = true;
    const QImage* selected = button->GetStateStyle()->GetSelected()->GetImage();
    bool shown = selected && !selected->isNull();
    if (shown) {
        QRect r = button->GetRect();
        // Off first: the decoding thread may be blending the previous picture.
        frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
        highlightImage_ = selected->convertToFormat(QImage::Format_ARGB32);
        frmPlayer_->SetOverlayImage(&highlightImage_, r.left(), r.top(), r.right(), r.bottom());
        if (frmPlayer_->GetRunState() != KM_PLAYER_PLAYING)
            frmPlayer_->RefreshFrame();
        highlighted_ = button;
        remote_ = RemoteEnables(index, buttons_.contentCount, buttons_.Total(), mode_);
    }
    if (action == kMove) {
        if (shown)
            lastPos_ = point;
        return;
    }
    // A press carries the button out even when it has no highlight picture.
    ClearOverlay();
    CarryOut(button);
}

void VKMDVDPreviewPlayer::CarryOut(CKMMenuButton* button)
{
    switch (button->GetButtonFunction()) {
    case e_BtnPlayAll: PlayAll(); break;
    case e_BtnRemarkMenu: ShowRemarkMenu(); break;
    case KM_BTN_TITLE_THUMBNAIL:
    case KM_BTN_TITLE_THUMBNAIL_ALT:
        if (menuMgr_ && menuMgr_->IsChapterPageEnabled())
            ShowChapterMenu(button);
        else
            PlayTitleOfButton(button);
        break;
    case KM_BTN_CHAPTER_THUMBNAIL: PlayFromChapter(button); break;
    case e_BtnTitleMenu: ShowTitleMenu(); break;
    case e_BtnPreviousPage: TurnPage(-1); break;
    case e_BtnNextPage: TurnPage(1); break;
    case e_BtnBack:
        if (mode_ == KM_PREVIEW_TITLES || mode_ == KM_PREVIEW_REMARK)
            ShowMainMenu();
        else if (mode_ == KM_PREVIEW_CHAPTERS)
            ShowTitleMenu();
        break;
    case e_BtnMainMenu: ShowMainMenu(); break;
    default: break;
    }
}

void VKMDVDPreviewPlayer::MoveHighlight(int direction)
{
    if (buttons_.list.empty())
        return;
    auto at = std::find(buttons_.list.begin(), buttons_.list.end(), highlighted_);
    int target = 0;
    if (at != buttons_.list.end())
        target = MoveTarget(direction, static_cast<int>(at - buttons_.list.begin()), buttons_.contentCount,
                            buttons_.Total(), mode_);
    if (target < 0)
        return;
    QPoint point = MenuCentreToWidget(buttons_.list[static_cast<size_t>(target)]->GetRect(),
                                      frmPlayer_->GetFrameRect(), menuSize_);
    HitTest(point, kMove);
}

void VKMDVDPreviewPlayer::slot_mouseMovePos(QPoint pos)
{
    HitTest(pos, kMove);
}

void VKMDVDPreviewPlayer::slot_mousePressPos(QPoint pos)
{
    HitTest(pos, kPress);
}

void VKMDVDPreviewPlayer::on_btnMenu_clicked()
{
    if (mode_ != KM_PREVIEW_MAIN)
        ShowMainMenu();
}

void VKMDVDPreviewPlayer::on_btnEnter_clicked()
{
    btnPlay_->setCheckable(false);
    if (!lastPos_.isNull())
        HitTest(lastPos_, kPress);
}

void VKMDVDPreviewPlayer::on_btnMoveLeft_clicked() { MoveHighlight(KM_REMOTE_LEFT); }
void VKMDVDPreviewPlayer::on_btnMoveUp_clicked() { MoveHighlight(KM_REMOTE_UP); }
void VKMDVDPreviewPlayer::on_btnMoveRight_clicked() { MoveHighlight(KM_REMOTE_RIGHT); }
void VKMDVDPreviewPlayer::on_btnMoveDown_clicked() { MoveHighlight(KM_REMOTE_DOWN); }

// ---- Titles -------------------------------------------------------------------

bool VKMDVDPreviewPlayer::SelectTitleByName(const QString& name)
{
    // The matched title's own index, counted from 0.
    for (size_t i = 0; i < titles_.size(); ++i)
        if (titles_[i]->GetName() == name) {
            titleIndex_ = static_cast<int>(i);
            title_ = titles_[i];
            return true;
        }
    return false;
}

void VKMDVDPreviewPlayer::LoadChapterStarts()
{
    chapterStarts_.clear();
    chapterIndex_ = 0;
    jumped_ = false;
    if (!title_)
        return;
    for (CKMChapterItem* chapter : title_->GetChapterList())
        chapterStarts_.push_back(chapter->GetStartTime());
}

void VKMDVDPreviewPlayer::PlayAll()
{
    titleIndex_ = 0;
    title_ = titles_.empty() ? nullptr : titles_.front();
    LoadChapterStarts();
    PlayCurrentTitle(0);
}

void VKMDVDPreviewPlayer::PlayTitleOfButton(CKMMenuButton* button)
{
    CKMMenuContentNode* node = titlePage_ ? titlePage_->FindContentNode(button) : nullptr;
    if (node)
        SelectTitleByName(node->GetName());
    LoadChapterStarts();
    PlayCurrentTitle(0);
}

void VKMDVDPreviewPlayer::PlayFromChapter(CKMMenuButton* button)
{
    CKMMenuContentNode* node = chapterPage_ ? chapterPage_->FindContentNode(button) : nullptr;
    if (!node || !title_)
        return;
    LoadChapterStarts();
    // The chapter's own index; the title stays the current one.
    CKMChapterItemList_t chapters = title_->GetChapterList();
    for (size_t k = 0; k < chapters.size(); ++k)
        if (chapters[k]->GetName() == node->GetName()) {
            chapterIndex_ = static_cast<int>(k);
            PlayCurrentTitle(chapters[k]->GetStartTime().GetMilliseconds() + 10);
            return;
        }
}

void VKMDVDPreviewPlayer::PlayCurrentTitle(int seekMs)
{
    inMenu_ = false;
    mode_ = KM_PREVIEW_TITLE;
    btnPlay_->setCheckable(true);
    btnPlay_->setToolTip(tr("Pause"));
    ClearInteractive();
    ClearOverlay();
    if (stopped_)
        return;
    if (!title_) {
        frmPlayer_->OpenSource(nullptr);
        return;
    }
    if (!frmPlayer_->OpenSource(title_) || !frmPlayer_->IsOpened()) {
        // Black, reported, and the step after the title follows on the next tick.
        KALVO_LOG(KALVO_LOG_WARNING, "disc preview: title \"%s\" could not be opened (%s)",
                  title_->GetName().toUtf8().constData(), GetKalvoException()->GetMessage());
        openFailed_ = true;
        return;
    }
    if (seekMs > 0)
        frmPlayer_->Seek(static_cast<uint32_t>(seekMs));
    frmPlayer_->Play();
    btnPlay_->setChecked(true);
}

void VKMDVDPreviewPlayer::EndOfMedia()
{
    if (stopped_)
        return;
    switch (mode_) {
    case KM_PREVIEW_MAIN: OpenAndPlay(mainLoop_, true); break;
    case KM_PREVIEW_TITLES: OpenAndPlay(titlePage_ ? titlePage_->GetLoopSource() : nullptr, true); break;
    case KM_PREVIEW_CHAPTERS: OpenAndPlay(chapterPage_ ? chapterPage_->GetLoopSource() : nullptr, true); break;
    case KM_PREVIEW_REMARK: OpenAndPlay(remarkLoop_, true); break;
    case KM_PREVIEW_TITLE: {
        if (titles_.empty())
            return;
        KMTitleEndStep step = AfterTitle(playbackMode_, titleIndex_, static_cast<int>(titles_.size()));
        titleIndex_ = step.titleIndex;
        if (step.action == KMTitleEndStep::ShowMainMenu) {
            ShowMainMenu();
        } else if (step.action == KMTitleEndStep::PlayAll) {
            PlayAll();
        } else {
            title_ = titles_[static_cast<size_t>(titleIndex_)];
            LoadChapterStarts();
            PlayCurrentTitle(0);
        }
        break;
    }
    default: break;
    }
}

// ---- Transport ------------------------------------------------------------------

int VKMDVDPreviewPlayer::TargetMs(int value) const
{
    double duration = frmPlayer_->GetDuration().GetSeconds();
    double start = frmPlayer_->GetStartTime().GetSeconds();
    return static_cast<int>(std::trunc((start + double(value) / sldPlayer_->maximum() * duration) * 1000.0));
}

bool VKMDVDPreviewPlayer::SeekNeeded(int value) const
{
    double durationMs = frmPlayer_->GetDuration().GetSeconds() * 1000.0;
    double threshold = sldPlayer_->GetHandleRatio() * durationMs * 0.125;
    return std::fabs(double(TargetMs(value)) - double(positionMs_)) >= threshold;
}

void VKMDVDPreviewPlayer::SeekTo(int value)
{
    int state = frmPlayer_->GetRunState();
    int target = TargetMs(value);
    seekTime_ = target / 1000.0;
    seekPending_ = true;
    frmPlayer_->Seek(static_cast<uint32_t>(std::max(0, target)));
    if (state == KM_PLAYER_PLAYING)
        frmPlayer_->Play();
}

void VKMDVDPreviewPlayer::on_sldPlayer_sliderMoved(int value)
{
    if (frmPlayer_->GetRunState() == KM_PLAYER_CLOSED || !SeekNeeded(value))
        return;
    dragValue_ = value;
    if (!seekTimer_->isActive())
        seekTimer_->start(kSeekDelayMs);
}

void VKMDVDPreviewPlayer::slot_OnCheckPlaySliderTimerTrigger()
{
    if (SeekNeeded(dragValue_))
        SeekTo(dragValue_);
    seekTimer_->stop();
}

void VKMDVDPreviewPlayer::on_sldPlayer_valueChanged(int value)
{
    if (!frmPlayer_->IsEmpty() && frmPlayer_->GetRunState() != KM_PLAYER_CLOSED && SeekNeeded(value))
        SeekTo(value);
}

QString VKMDVDPreviewPlayer::TimeText(double seconds) const
{
    return QString::fromStdString(FormatTimeWithMs(CBaseTime(seconds), false));
}

void VKMDVDPreviewPlayer::ResetTimeLabel()
{
    lblPlayTime_->setText(QStringLiteral("00:00:00.000/00:00:00.000"));
}

void VKMDVDPreviewPlayer::ShowVolume()
{
    int volume = frmPlayer_->GetVolume();
    if (!sldVolume_->hasFocus() && sldVolume_->value() != volume) {
        sldVolume_->blockSignals(true);
        sldVolume_->setValue(volume);
        sldVolume_->blockSignals(false);
    }
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_ || volume == 0);
    btnVolume_->blockSignals(false);
}

void VKMDVDPreviewPlayer::slot_OnUpdatePlayerTime()
{
    RefreshControlEnables();
    if (openFailed_) {
        openFailed_ = false;
        EndOfMedia();
        return;
    }
    if (frmPlayer_->IsEmpty()) {
        seekTime_ = 0.0;
        seekPending_ = false;
        ResetTimeLabel();
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        muted_ = false;
        sldVolume_->setValue(sldVolume_->maximum() / 4);
        return;
    }
    if (inMenu_) {
        seekTime_ = 0.0;
        seekPending_ = false;
        ResetTimeLabel();
        sldPlayer_->setEnabled(false);
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        ShowVolume();
        if (frmPlayer_->IsEndOfMedia() && frmPlayer_->Stop())
            EndOfMedia();
        return;
    }
    sldPlayer_->setEnabled(controlsEnabled_);
    CBaseTime duration = frmPlayer_->GetDuration();
    double seconds = duration.GetSeconds();
    int startMs = frmPlayer_->GetStartTime().GetMilliseconds();
    int state = frmPlayer_->GetRunState();
    int position = 0;
    if (state == KM_PLAYER_STOPPED)
        position = 0;
    else if (state == KM_PLAYER_PAUSED && seekPending_)
        position = seekTime_.GetMilliseconds();
    else
        position = frmPlayer_->GetPositionMs() - startMs;
    // The threshold compares with where the player is, not with the drag
    // target shown meanwhile, or the pending seek would never be needed.
    positionMs_ = static_cast<uint32_t>(std::max(0, position));
    if (seekTimer_->isActive())
        position = TargetMs(dragValue_);
    if (!seekTimer_->isActive()) {
        // A media without length keeps the slider at its start.
        int value = seconds > 0.0 ? static_cast<int>(std::trunc(sldPlayer_->maximum() * position / 1000.0 / seconds)) : 0;
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(value);
        sldPlayer_->blockSignals(false);
    }
    lblPlayTime_->setText(QStringLiteral("%1/%2").arg(TimeText(position / 1000.0), TimeText(seconds)));
    ShowVolume();
    bool pastEnd = duration.GetMilliseconds() > 0 && position >= duration.GetMilliseconds();
    if ((frmPlayer_->IsEndOfMedia() || pastEnd) && frmPlayer_->Stop())
        EndOfMedia();
}

void VKMDVDPreviewPlayer::RefreshControlEnables()
{
    int state = frmPlayer_->GetRunState();
    if (btnPlay_->isCheckable())
        btnPlay_->setChecked(state == KM_PLAYER_PLAYING);
    if (inMenu_)
        nextEnabled_ = previousEnabled_ = false;
    if (!frmPlayer_->IsEmpty()) {
        sldPlayer_->setEnabled(controlsEnabled_ && (state == KM_PLAYER_PLAYING || state == KM_PLAYER_PAUSED));
        sldVolume_->setEnabled(controlsEnabled_ && state != KM_PLAYER_CLOSED);
        if (!inMenu_ && (state == KM_PLAYER_PLAYING || state == KM_PLAYER_PAUSED))
            ChapterStep(CBaseTime(frmPlayer_->GetPositionMs() / 1000.0));
        btnNext_->setEnabled(controlsEnabled_ && nextEnabled_);
        btnPreNext_->setEnabled(controlsEnabled_ && previousEnabled_);
    }
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_);
    btnVolume_->blockSignals(false);
    btnEnter_->setEnabled(interactive_ && enterOn_);
    btnMoveLeft_->setEnabled(interactive_ && remote_.left);
    btnMoveUp_->setEnabled(interactive_ && remote_.up);
    btnMoveRight_->setEnabled(interactive_ && remote_.right);
    btnMoveDown_->setEnabled(interactive_ && remote_.down);
}

void VKMDVDPreviewPlayer::ChapterStep(const CBaseTime& p)
{
    const int n = static_cast<int>(chapterStarts_.size());
    if (n == 0)
        return;
    if (n == 1) {
        nextEnabled_ = previousEnabled_ = false;
    } else if (p < chapterStarts_.front()) {
        nextEnabled_ = true;
        previousEnabled_ = false;
        chapterIndex_ = 0;
    } else if (p > chapterStarts_.back()) {
        previousEnabled_ = true;
        nextEnabled_ = false;
        chapterIndex_ = n - 1;
    } else {
        nextEnabled_ = previousEnabled_ = true;
        if (!jumped_) {
            int j = std::min(chapterIndex_ + 1, n - 1);
            if (p > chapterStarts_[static_cast<size_t>(j)])
                chapterIndex_ = j;
            else if (p < chapterStarts_[static_cast<size_t>(chapterIndex_)])
                chapterIndex_ = std::max(0, chapterIndex_ - 1);
        }
    }
    jumped_ = false;
}

void VKMDVDPreviewPlayer::JumpToChapter(int index)
{
    const int n = static_cast<int>(chapterStarts_.size());
    if (n == 0)
        return;
    chapterIndex_ = std::max(0, std::min(index, n - 1));
    jumped_ = true;
    int state = frmPlayer_->GetRunState();
    frmPlayer_->Seek(static_cast<uint32_t>(chapterStarts_[static_cast<size_t>(chapterIndex_)].GetMilliseconds() + 5));
    if (state == KM_PLAYER_PLAYING)
        frmPlayer_->Play();
}

void VKMDVDPreviewPlayer::on_btnPreNext_clicked()
{
    JumpToChapter(chapterIndex_ - 1);
}

void VKMDVDPreviewPlayer::on_btnNext_clicked()
{
    JumpToChapter(chapterIndex_ + 1);
}

void VKMDVDPreviewPlayer::on_btnPlay_clicked(bool checked)
{
    seekTime_ = 0.0;
    seekPending_ = false;
    if (inMenu_) {
        btnPlay_->setCheckable(false);
        if (!lastPos_.isNull())
            HitTest(lastPos_, kPress);
        return;
    }
    btnPlay_->setCheckable(true);
    if (checked) {
        if (frmPlayer_->Play())
            btnPlay_->setToolTip(tr("Pause"));
    } else if (frmPlayer_->Pause()) {
        btnPlay_->setToolTip(tr("Play"));
    }
    btnPlay_->setChecked(checked);
}

void VKMDVDPreviewPlayer::on_btnStop_clicked()
{
    seekTime_ = 0.0;
    seekPending_ = false;
    if (frmPlayer_->Stop()) {
        btnPlay_->setChecked(false);
        btnPlay_->setToolTip(tr("Play"));
    }
    if (!stopped_)
        StartPlayback();
}

void VKMDVDPreviewPlayer::slot_AudioValueChanged()
{
    int value = sldVolume_->value();
    frmPlayer_->SetVolume(value);
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_ || value == 0);
    btnVolume_->blockSignals(false);
}

void VKMDVDPreviewPlayer::on_btnVolume_toggled(bool checked)
{
    if (checked == muted_)
        return;
    muted_ = checked;
    if (checked) {
        volumeBeforeMute_ = sldVolume_->value();
        sldVolume_->setValue(0);
    } else {
        sldVolume_->setValue(volumeBeforeMute_);
    }
}

void VKMDVDPreviewPlayer::EnableControls(bool on)
{
    controlsEnabled_ = on;
    if (!on) {
        frmPlayer_->OpenSource(nullptr);
        ResetTimeLabel();
    }
    for (QWidget* w : {static_cast<QWidget*>(btnPlay_), static_cast<QWidget*>(btnStop_),
                       static_cast<QWidget*>(btnPreNext_), static_cast<QWidget*>(btnNext_),
                       static_cast<QWidget*>(btnVolume_), static_cast<QWidget*>(sldPlayer_),
                       static_cast<QWidget*>(sldVolume_)})
        w->setEnabled(on);
    RefreshControlEnables();
}

bool VKMDVDPreviewPlayer::eventFilter(QObject* watched, QEvent* event)
{
    QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::Wheel && type != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    QPoint local = type == QEvent::Wheel ? static_cast<QWheelEvent*>(event)->position().toPoint()
                                         : static_cast<QMouseEvent*>(event)->pos();
    QPoint global = widget ? widget->mapToGlobal(local) : QPoint();
    if (watched == sldVolume_ || watched == btnVolume_) {
        QPoint onSlider = sldVolume_->mapFromGlobal(global);
        if (sldVolume_->rect().contains(onSlider))
            QToolTip::showText(global, tr("Volume:") + QStringLiteral(" %1").arg(muted_ ? 0 : sldVolume_->value()),
                               sldVolume_);
        else
            QToolTip::hideText();
    } else if (watched == sldPlayer_ && sldPlayer_->isEnabled() && !frmPlayer_->IsEmpty()) {
        double duration = frmPlayer_->GetDuration().GetSeconds();
        double at = sldPlayer_->width() > 0 ? duration / sldPlayer_->width() * local.x() : -1.0;
        if (sldPlayer_->rect().contains(local) && at >= 0.0 && at <= duration)
            QToolTip::showText(global, TimeText(at), sldPlayer_);
        else
            QToolTip::hideText();
    }
    return QWidget::eventFilter(watched, event);
}
