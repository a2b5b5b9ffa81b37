/*
 * Builds and drives a preview widget that plays a disc the way a player would. The constructor
 * lays out a frame player, a position slider and a control bar, and wires two timers and the frame
 * player's mouse signals. slot_StartPreview gathers the project's titles, rebuilds their
 * timelines, and reads the menu pages and playback settings from the output and menu managers. It
 * then hands over to StartPlayback, which shows the main menu or plays every title from the first.
 * Titles play through PlayCurrentTitle. EndOfMedia picks what follows from mode_: it loops the
 * page on screen or asks AfterTitle for the next step. slot_StopPlay sets stopped_, which
 * StartPlayback, PlayCurrentTitle and EndOfMedia check before opening anything.
 */
#include "vkmdvdpreviewplayer.h"

#include "VRichMessageBox.h"
#include "ckmmenubutton.h"
#include "ckmneededfiles.h"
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
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace KMDVDPreviewNavigation;

namespace {
// Interval of the update timer that drives slot_OnUpdatePlayerTime, started again by StartPlayback
// with the same value.
const int kTickMs = 133;
// The position slider always runs over 0..2000 steps, whatever the length of the title playing.
const int kSliderMaximum = 2000;
// Volume slider range; BuildForm starts it at a quarter, 400 / 4 = 100.
const int kVolumeMaximum = 400;

// The object name lets connectSlotsByName bind the matching on_<name>_clicked slot. NoFocus keeps
// the button from ever taking keyboard focus.
QPushButton* Button(QWidget* parent, const char* name, int w, int h)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(w, h);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// BuildForm runs first because every later line uses the widgets it creates.
VKMDVDPreviewPlayer::VKMDVDPreviewPlayer(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    // No second window here: the primary output shows the processed picture.
    frmPlayer_->SetShowResult(true);
    // kSeekDelayMs sets how long the seek timer waits before slot_OnCheckPlaySliderTimerTrigger
    // runs.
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
    // eventFilter gets these three widgets' events before they do.
    for (QWidget* w : {static_cast<QWidget*>(sldVolume_), static_cast<QWidget*>(btnVolume_),
                       static_cast<QWidget*>(sldPlayer_)})
        w->installEventFilter(this);
    // Binds the on_btn..._clicked and on_sldPlayer_... slots by the object names that BuildForm
    // set, so it must come after BuildForm.
    QMetaObject::connectSlotsByName(this);
    // Sets the first tooltips; changeEvent calls it again on a language change.
    Retranslate();
}

// Both timers stop first so no tick reaches the frame player while it is torn down.
VKMDVDPreviewPlayer::~VKMDVDPreviewPlayer()
{
    seekTimer_->stop();
    updateTimer_->stop();
    stopped_ = true;
    mode_ = KM_PREVIEW_NONE;
    // The overlay and the source are released before the frame player is deleted.
    frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
    frmPlayer_->OpenSource(nullptr);
    // Deleting the child takes it out of this widget's children, so QWidget's own teardown does
    // not delete it again.
    delete frmPlayer_;
    frmPlayer_ = nullptr;
}

// Stacks the frame player (stretch 1, so it takes all spare height), the position slider and a
// 61-pixel control bar.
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
    // The 52x52 remote pad places its buttons by hand. Up (7,0) and down (7,35) are 38x17, so down
    // ends at 35 + 17 = 52. Left (0,7) and right (35,7) are 17x38. Enter is 18x18 at (17,17), in
    // the middle.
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
    // Checked means a title is playing; PlayCurrentTitle sets it checked after Play.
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
    // Starts at 100 of 400.
    sldVolume_->setValue(kVolumeMaximum / 4);
    bar->addWidget(sldVolume_);

    btnPlay_->setShortcut(QKeySequence(Qt::Key_Space));
    // A button's own shortcut animates a 100 ms press and drops the keys
    // that come during it: each arrow press clicks its button at once.
    const std::pair<Qt::Key, QPushButton*> arrows[] = {{Qt::Key_Left, btnMoveLeft_},
                                                       {Qt::Key_Up, btnMoveUp_},
                                                       {Qt::Key_Right, btnMoveRight_},
                                                       {Qt::Key_Down, btnMoveDown_}};
    for (const auto& arrow : arrows) {
        QPushButton* button = arrow.second;
        // Each shortcut belongs to this widget. A hidden arrow button ignores its key, so arrows
        // do nothing while the pad's button is not shown.
        connect(new QShortcut(QKeySequence(arrow.first), this), &QShortcut::activated, button, [button] {
            if (button->isVisible())
                button->click();
        });
    }
}

void VKMDVDPreviewPlayer::Retranslate()
{
    btnStop_->setToolTip(tr("Stop"));
    // On a menu the play button stands for the remote's OK; elsewhere its tooltip follows the
    // frame player's run state.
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
    // KM_PREVIEW_TITLE and KM_PREVIEW_NONE fall to default: no page while a title plays or when
    // stopped.
    switch (mode_) {
    case KM_PREVIEW_MAIN: return mainPage_;
    case KM_PREVIEW_TITLES: return titlePage_;
    case KM_PREVIEW_CHAPTERS: return chapterPage_;
    case KM_PREVIEW_REMARK: return remarkPage_;
    default: return nullptr;
    }
}

// A null page, a disabled intro or a null intro source all give false.
bool VKMDVDPreviewPlayer::HasFirstPlay(CKMMenuItem* page)
{
    // Only an animated intro has a timeline of its own to play first.
    return page && page->IsIntroEnabled() && page->GetIntroMode() == 1 && page->GetIntroSource();
}

// ---- Start and stop ---------------------------------------------------------

void VKMDVDPreviewPlayer::slot_StartPreview()
{
    // The list is read afresh at each start; without a project it is empty, and PlayAll then opens
    // nothing.
    titles_ = project_ ? project_->GetTitleList() : std::vector<CKMTitleItem*>();
    // The menu manager's AV manager wins when it has one; otherwise the one given through
    // SetAVManager is used.
    IAVManager* media = menuMgr_ && menuMgr_->GetAVManager() ? menuMgr_->GetAVManager() : manager_;
    for (CKMTitleItem* title : titles_) {
        // Mode, TV standard and AV manager are all set before BuildTimeline is called on the
        // title.
        title->SetMode(1);
        if (outputMgr_)
            title->SetTVStandard(outputMgr_->GetTVStandard());
        title->SetAVManager(media);
        title->BuildTimeline();
    }
    // Lets the start paths run again after an earlier slot_StopPlay.
    stopped_ = false;
    // Emptied so this run names each title's unreadable files once more.
    missingTold_.clear();
    // A thumbnail on the menus whose picture comes from a file that cannot
    // be read is marked; the title's other pictures show as they are.
    unplayable_.clear();
    // Only titles with at least one unreadable span get an entry, keyed by the title's timeline
    // path.
    for (CKMTitleItem* title : titles_)
        if (const auto spans = CKMNeededFiles::UnreadableSpansOfTitle(title); !spans.isEmpty())
            unplayable_.insert(title->GetTimelinePath(), spans);
    menuDepth_ = outputMgr_ ? outputMgr_->GetMenuMode() : 0;
    // Every page pointer, page list and index is reset so nothing of the last preview's menus
    // survives.
    mainPage_ = remarkPage_ = nullptr;
    mainIntro_ = mainLoop_ = remarkIntro_ = remarkLoop_ = nullptr;
    titlePages_.clear();
    titlePage_ = chapterPage_ = nullptr;
    chapterPages_.clear();
    titlePageIndex_ = chapterPageIndex_ = 0;
    // Without menus, playbackMode_ 2 and startPosition_ 1 apply. Since startPosition_ is not 0,
    // StartPlayback goes straight to PlayAll.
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
            // The page's timeline is built with the unreadable spans, so its thumbnails can be
            // marked.
            page->BuildPlayTimeline(unplayable_);
            // The loop source is always taken; the intro only when HasFirstPlay allows it.
            IKMPlaySourceItem* intro = HasFirstPlay(page) ? page->GetIntroSource() : nullptr;
            (page == mainPage_ ? mainIntro_ : remarkIntro_) = intro;
            (page == mainPage_ ? mainLoop_ : remarkLoop_) = page->GetLoopSource();
        }
    }
    // Gives the video player this widget's native window and registers its callback before
    // anything opens.
    frmPlayer_->AttachWindow();
    StartPlayback();
}

void VKMDVDPreviewPlayer::StartPlayback()
{
    if (stopped_)
        return;
    // The update timer runs for menus as well as titles.
    updateTimer_->start(kTickMs);
    ClearOverlay();
    // As a disc started again: no button has led away from the main menu.
    mainReturn_ = nullptr;
    // The main menu opens only when the start position is 0 and a main page exists; otherwise
    // PlayAll runs.
    if (startPosition_ == 0 && mainPage_) {
        title_ = nullptr;
        titleIndex_ = 0;
        // Signals are blocked so on_sldPlayer_valueChanged does not run for this reset to 0.
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        // Any title still open is stopped and closed before the menu opens.
        frmPlayer_->Stop();
        frmPlayer_->Close();
        ShowMainMenu();
    } else {
        PlayAll();
    }
}

void VKMDVDPreviewPlayer::slot_StopPlay()
{
    // stopped_ is set first, so EndOfMedia and PlayCurrentTitle return early if they are reached
    // later.
    stopped_ = true;
    mode_ = KM_PREVIEW_NONE;
    inMenu_ = false;
    ClearInteractive();
    ClearOverlay();
    seekTimer_->stop();
    updateTimer_->stop();
    // A null source makes the frame player stop and close what it had open.
    frmPlayer_->OpenSource(nullptr);
    ResetTimeLabel();
    RefreshControlEnables();
}

// ---- Titles -------------------------------------------------------------------

bool VKMDVDPreviewPlayer::SelectTitleByName(const QString& name)
{
    // The matched title's own index, counted from 0.
    for (size_t i = 0; i < titles_.size(); ++i)
        if (titles_[i]->GetName() == name) {
            // The first title with the name wins on duplicates. With no match, title_ and
            // titleIndex_ keep their old values.
            titleIndex_ = static_cast<int>(i);
            title_ = titles_[i];
            return true;
        }
    return false;
}

void VKMDVDPreviewPlayer::LoadChapterStarts()
{
    chapterStarts_.clear();
    // Index and jump flag reset even when no title is current.
    chapterIndex_ = 0;
    jumped_ = false;
    if (!title_)
        return;
    // Starts are kept in the title's chapter list order.
    for (CKMChapterItem* chapter : title_->GetChapterList())
        chapterStarts_.push_back(chapter->GetStartTime());
}

void VKMDVDPreviewPlayer::PlayAll()
{
    titleIndex_ = 0;
    // An empty list leaves title_ null; PlayCurrentTitle then closes the source and returns.
    title_ = titles_.empty() ? nullptr : titles_.front();
    LoadChapterStarts();
    PlayCurrentTitle(0);
}

void VKMDVDPreviewPlayer::PlayTitleOfButton(CKMMenuButton* button)
{
    CKMMenuContentNode* node = titlePage_ ? titlePage_->FindContentNode(button) : nullptr;
    // If the button has no content node, the current title_ stays and plays from its start.
    if (node)
        SelectTitleByName(node->GetName());
    LoadChapterStarts();
    PlayCurrentTitle(0);
}

void VKMDVDPreviewPlayer::PlayFromChapter(CKMMenuButton* button)
{
    CKMMenuContentNode* node = chapterPage_ ? chapterPage_->FindContentNode(button) : nullptr;
    // No node or no current title: nothing changes.
    if (!node || !title_)
        return;
    LoadChapterStarts();
    // The chapter's own index; the title stays the current one.
    CKMChapterItemList_t chapters = title_->GetChapterList();
    // Chapters match by name; with no match nothing plays, though the starts were reloaded.
    for (size_t k = 0; k < chapters.size(); ++k)
        if (chapters[k]->GetName() == node->GetName()) {
            chapterIndex_ = static_cast<int>(k);
            // Seeks 10 ms past the chapter's start, e.g. a chapter at 65000 ms seeks to 65010.
            PlayCurrentTitle(chapters[k]->GetStartTime().GetMilliseconds() + 10);
            return;
        }
}

void VKMDVDPreviewPlayer::PlayCurrentTitle(int seekMs)
{
    // Mode and play button change before the stopped_ check, so a stopped preview still reports
    // title mode.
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
    // A file of the title that cannot be read is named; the rest plays.
    SayUnreadableFiles(title_);
    // OpenSource keeps its error pending, so GetKalvoException still holds the reason for the log
    // line.
    if (!frmPlayer_->OpenSource(title_) || !frmPlayer_->IsOpened()) {
        // Black, reported, and the step after the title follows on the next tick.
        KALVO_LOG(KALVO_LOG_WARNING, "disc preview: title \"%s\" could not be opened (%s)",
                  title_->GetName().toUtf8().constData(), GetKalvoException()->GetMessage());
        // Read on a later tick, where the step after this title is taken.
        openFailed_ = true;
        return;
    }
    // Seek leaves the player paused at the new position; the Play below starts it from there.
    if (seekMs > 0)
        frmPlayer_->Seek(static_cast<uint32_t>(seekMs));
    frmPlayer_->Play();
    btnPlay_->setChecked(true);
}

// A title whose files are gone or no longer open names them, once per
// title while the preview runs; the preview goes on meanwhile.
void VKMDVDPreviewPlayer::SayUnreadableFiles(CKMTitleItem* title)
{
    const QStringList unreadable = CKMNeededFiles::UnreadableOfTitle(title);
    // Nothing is shown when no file is unreadable or this title was already named.
    if (unreadable.isEmpty() || missingTold_.contains(title->GetName()))
        return;
    // The name is recorded before the box shows, so a second call for the title returns above.
    missingTold_ << title->GetName();
    const QString text = CKMNeededFiles::UnreadableText(title->GetName(), unreadable);
    // A zero-delay single shot defers the modal box to the event loop, so this call returns and
    // playback starts first.
    QTimer::singleShot(0, this, [this, text] {
        VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
        box.setDefaultButton(QDialogButtonBox::Ok);
        box.setText(text);
        box.exec();
    });
}

void VKMDVDPreviewPlayer::EndOfMedia()
{
    if (stopped_)
        return;
    switch (mode_) {
    // On a menu page the end of media restarts the page's loop source with highlighting.
    case KM_PREVIEW_MAIN: OpenAndPlay(mainLoop_, true); break;
    case KM_PREVIEW_TITLES: OpenAndPlay(titlePage_ ? titlePage_->GetLoopSource() : nullptr, true); break;
    case KM_PREVIEW_CHAPTERS: OpenAndPlay(chapterPage_ ? chapterPage_->GetLoopSource() : nullptr, true); break;
    case KM_PREVIEW_REMARK: OpenAndPlay(remarkLoop_, true); break;
    case KM_PREVIEW_TITLE: {
        if (titles_.empty())
            return;
        // AfterTitle gets the playback mode, current index and title count, and decides whether
        // the main menu, PlayAll or one title follows.
        KMTitleEndStep step = AfterTitle(playbackMode_, titleIndex_, static_cast<int>(titles_.size()));
        // The index is taken before acting, so ShowMainMenu and PlayAll see the new value too.
        titleIndex_ = step.titleIndex;
        if (step.action == KMTitleEndStep::ShowMainMenu) {
            ShowMainMenu();
        } else if (step.action == KMTitleEndStep::PlayAll) {
            PlayAll();
        } else {
            // Plays the title at the index AfterTitle returned, from its start.
            title_ = titles_[static_cast<size_t>(titleIndex_)];
            LoadChapterStarts();
            PlayCurrentTitle(0);
        }
        break;
    }
    default: break;
    }
}
