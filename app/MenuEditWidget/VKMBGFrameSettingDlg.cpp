/*
 * Runs the background dialog on a clone of a page background. The radio choices pick the default
 * (kind 0), a video portion (1), a video frame (2) or a picture (3), and each choice rebuilds a
 * CKMMenuBGPlayItem from the clone and binds it to the frame player. Two timers run while the
 * dialog is shown: one follows playback and one enables OK while an item exists. On OK the clone
 * takes the item's settings, pictures are written through part files and renames, and kind 1 also
 * saves a timeline to the seix path.
 */
#include "VKMBGFrameSettingDlg.h"

#include "CKMMenuBGPlayItem.h"
#include "CUiSeam.h"
#include "vkmframeplayer.h"
#include "VKMVideoTrimBar.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "ckmmenubgframe.h"
#include "dravik.h"
#include "fitimagetoframe.h"
#include "kmframedialogtools.h"
#include "kmreleaseinterface.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Names this dialog in error reports.
const char kSource[] = "MenuEditWidget\\vkmbgframesettingdlg";
// Interval of both timers, in milliseconds.
const int kTimerMs = 233;

// A name beside `target` for writing before the rename over it.
QString PartName(const QString& target)
{
    const QFileInfo info(target);
    // For /d/bg.png this gives /d/.bg.part.png, beside the target, so the rename only changes the
    // name.
    return info.path() + "/." + info.completeBaseName() + ".part." + info.suffix();
}

bool RenameOver(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite, so an existing target is removed first; if that fails, the
    // part file is dropped and false is returned.
    if (QFile::exists(to) && !QFile::remove(to)) {
        QFile::remove(from);
        return false;
    }
    return QFile::rename(from, to);
}
} // namespace

VKMBGFrameSettingDlg::VKMBGFrameSettingDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMBGFrameSettingDlg");
    settings_ = CAppSetting::instance();
    ui_.setupUi(clientArea(), this);
    setClientLayout(ui_.verticalLayout);
    // Needs the object names that setupUi gave, to attach the on_<name>_<signal> slots.
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    player_ = ui_.frmContent;
    player_->SetDriverMode(1);
    player_->AttachWindow();
    connect(ui_.btnBox, &QDialogButtonBox::accepted, this, &VKMBGFrameSettingDlg::accept);
    connect(ui_.btnBox, &QDialogButtonBox::rejected, this, &VKMBGFrameSettingDlg::reject);
    // Return typed in any control that has no use for it is OK, as in
    // Preferences (OK itself refuses while nothing is chosen).
    setReturnButton(ui_.btnBox->button(QDialogButtonBox::Ok));
    playTimer_ = new QTimer(this);
    connect(playTimer_, &QTimer::timeout, this, &VKMBGFrameSettingDlg::slot_timer_trigger);
    editTimer_ = new QTimer(this);
    connect(editTimer_, &QTimer::timeout, this, &VKMBGFrameSettingDlg::slot_CheckEditTimer_trigger);
    ui_.trimBar->setRange(0, 2000);
    ui_.trimBar->setMouseTracking(true);
    Retranslate();
    UpdateTimeEdits();
}

VKMBGFrameSettingDlg::~VKMBGFrameSettingDlg()
{
    // The player is detached before the item it plays from is deleted.
    if (player_)
        player_->OpenSource(nullptr);
    delete item_;
}

void VKMBGFrameSettingDlg::Retranslate()
{
    ui_.retranslateUi();
    setWindowTitle(tr("Background Video/Image"));
    // retranslateUi resets the tooltip to Play, so the checked state is applied again.
    ui_.btnPlay->setToolTip(ui_.btnPlay->isChecked() ? tr("Pause") : tr("Play"));
}

bool VKMBGFrameSettingDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return VBaseDialog::event(e);
}

void VKMBGFrameSettingDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    // The timers run only while the dialog is shown; the OK check also runs at once, so the button
    // is right before the first tick.
    playTimer_->start(kTimerMs);
    editTimer_->start(kTimerMs);
    slot_CheckEditTimer_trigger();
}

void VKMBGFrameSettingDlg::hideEvent(QHideEvent* e)
{
    VBaseDialog::hideEvent(e);
    playTimer_->stop();
    editTimer_->stop();
}

bool VKMBGFrameSettingDlg::IsApplyToAll() const
{
    // A disabled box counts as unchecked even if it still holds a check.
    return ui_.cbxApplyToAll->isEnabled() && ui_.cbxApplyToAll->isChecked();
}

QSize VKMBGFrameSettingDlg::GetSnapshotSize() const
{
    if (!item_)
        return QSize(-1, -1);
    return KMSnapshotSize(item_->GetDisplayWidth(), item_->GetDisplayHeight());
}

void VKMBGFrameSettingDlg::SetBGFrame(CKMMenuBGFrame* frame)
{
    if (!frame)
        return;
    // The dialog works on a clone; the caller's frame is not touched here.
    frame_.reset(frame->Clone());
    const int kind = frame_->GetKind();
    // The video path is passed for kinds 1 and 2 and the picture path for kind 3; the other gets
    // an empty string.
    KMShowChoicePaths(ui_, kind == 1 || kind == 2 ? frame_->GetRawSourcePath() : QString(),
                      kind == 3 ? frame_->GetRawSourcePath() : QString());
    // Kind 2 also checks the use-frame box.
    SyncChoiceButtons(kind);
    player_->OpenSource(nullptr);
    CreatePreviewItem();
    BindPreview();
    UpdateTrimState();
    UpdateChoiceControls();
    UpdateTimeEdits();
    slot_CheckEditTimer_trigger();
}

void VKMBGFrameSettingDlg::BindPreview()
{
    KMBindPreview(player_, item_);
}

bool VKMBGFrameSettingDlg::CreatePreviewItem()
{
    // Clears the error state, so a failure that OpenSource reports belongs to this attempt.
    GetKalvoException()->ClearError();
    player_->OpenSource(nullptr);
    // A fresh item is made each time because an item opens its media only once; the player is
    // detached before the old item goes.
    delete item_;
    item_ = nullptr;
    if (!frame_)
        return false;
    auto* item = new CKMMenuBGPlayItem(*frame_);
    item->SetAVManager(manager_);
    // The clip may run at most 30 s, or less if the media is shorter.
    item->SetMaxLength(30.0);
    if (item->OpenSource()) {
        item_ = item;
        return true;
    }
    // OpenSource has reported why to the exception service.
    delete item;
    return false;
}

void VKMBGFrameSettingDlg::ApplyVideoChoice()
{
    const QString path = ui_.edtVideoPath->text();
    // Kind 2 uses one frame of the video, and kind 1 uses a portion of it.
    frame_->SetKind(ui_.cbxUseVideoFrame->isChecked() ? 2 : 1);
    frame_->SetSourcePath(path);
    CreatePreviewItem();
    if (item_) {
        item_->SetMaxLength(30.0);
        // Resets the clip to ask for the first 30 s of the new video; the setters' clamps decide
        // what is kept.
        item_->SetClipStart(0.0);
        item_->SetClipEnd(30.0);
    } else if (!path.isEmpty()) {
        // An empty path gets no warning: nothing has been chosen yet.
        KMShowWarning(this, tr("Invalid Video File."));
    }
}

void VKMBGFrameSettingDlg::ApplyPictureChoice()
{
    const QString path = ui_.edtPicturePath->text();
    frame_->SetKind(3);
    frame_->SetSourcePath(path);
    frame_->SetImagePath(path);
    CreatePreviewItem();
    if (!item_ && !path.isEmpty())
        KMShowWarning(this, tr("Invalid Image File."));
}

// The first frame of a chosen video becomes the preview item's picture.
void VKMBGFrameSettingDlg::TakePreviewSnapshot()
{
    if (!item_)
        return;
    player_->Seek(0);
    const QSize size = GetSnapshotSize();
    const QString png = item_->GetPicturePath();
    // The snapshot goes to the item's picture path, and the item points at it only when saving
    // succeeded.
    if (player_->SaveSnapshot(size.width(), size.height(), 5, png.toUtf8().constData()))
        item_->SetImagePath(png);
    BindPreview();
}

void VKMBGFrameSettingDlg::AfterChoice()
{
    UpdateChoiceControls();
    UpdateTimeEdits();
    UpdateTrimState();
    player_->update();
    slot_CheckEditTimer_trigger();
}

void VKMBGFrameSettingDlg::on_rbtnDefault_toggled(bool checked)
{
    if (!checked || !frame_)
        return;
    player_->OpenSource(nullptr);
    // Each choice starts from RestoreSaved on the clone before its own settings are applied.
    frame_->RestoreSaved();
    frame_->SetKind(0);
    CreatePreviewItem();
    BindPreview();
    AfterChoice();
}

void VKMBGFrameSettingDlg::on_rbtnVideo_toggled(bool checked)
{
    if (!checked || !frame_)
        return;
    player_->OpenSource(nullptr);
    frame_->RestoreSaved();
    ApplyVideoChoice();
    BindPreview();
    if (item_) {
        TakePreviewSnapshot();
        item_->SetKind(ui_.cbxUseVideoFrame->isChecked() ? 2 : 1);
    }
    AfterChoice();
}

void VKMBGFrameSettingDlg::on_rbtnPicture_toggled(bool checked)
{
    if (!checked || !frame_)
        return;
    player_->OpenSource(nullptr);
    frame_->RestoreSaved();
    ApplyPictureChoice();
    BindPreview();
    AfterChoice();
}

void VKMBGFrameSettingDlg::on_cbxUseVideoFrame_stateChanged(int state)
{
    if (!item_)
        return;
    // Checked gives kind 2 (a frame) and anything else gives kind 1 (a portion); the trim state is
    // refreshed only on a real change.
    const int wanted = state == Qt::Checked ? 2 : 1;
    if (item_->GetKind() != wanted) {
        item_->SetKind(wanted);
        UpdateTrimState();
    }
}

void VKMBGFrameSettingDlg::on_btnBrowseVideo_clicked()
{
    const QString file = CUiSeam::getOpenFileName(this, tr("Open"), settings_->importFilePath,
                                                  CAppSetting::getVideoFileFilter());
    if (file.isEmpty() || !frame_)
        return;
    // The play timer is stopped while the source is swapped and restarts only while the dialog is
    // shown.
    playTimer_->stop();
    player_->OpenSource(nullptr);
    ui_.edtVideoPath->setText(QDir::toNativeSeparators(file));
    ApplyVideoChoice();
    BindPreview();
    TakePreviewSnapshot();
    if (isVisible())
        playTimer_->start(kTimerMs);
    UpdateTrimState();
    UpdateTimeEdits();
    UpdateChoiceControls();
    slot_CheckEditTimer_trigger();
    // The chosen file's folder becomes the starting folder of the next video browse.
    settings_->importFilePath = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMBGFrameSettingDlg::on_btnBrowsePicture_clicked()
{
    const QString file = CUiSeam::getOpenFileName(this, tr("Open"), settings_->importImagePath,
                                                  CAppSetting::getImageFileFilter());
    if (file.isEmpty() || !frame_)
        return;
    playTimer_->stop();
    player_->OpenSource(nullptr);
    ui_.edtPicturePath->setText(QDir::toNativeSeparators(file));
    ApplyPictureChoice();
    BindPreview();
    if (isVisible())
        playTimer_->start(kTimerMs);
    UpdateTrimState();
    UpdateChoiceControls();
    slot_CheckEditTimer_trigger();
    settings_->importImagePath = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMBGFrameSettingDlg::on_edtStartTime_timeChanged(const QTime& time)
{
    // The item clamps the time, and UpdateTimeEdits then shows the clip as kept.
    if (item_)
        item_->SetClipStart(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMBGFrameSettingDlg::on_edtEndTime_timeChanged(const QTime& time)
{
    if (item_)
        item_->SetClipEnd(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMBGFrameSettingDlg::on_btnPlay_clicked(bool checked)
{
    if (checked)
        player_->Play();
    else
        player_->Pause();
}

void VKMBGFrameSettingDlg::on_btnPlay_toggled(bool checked)
{
    ui_.btnPlay->setToolTip(checked ? tr("Pause") : tr("Play"));
}

void VKMBGFrameSettingDlg::on_btnStop_clicked()
{
    player_->Stop();
}

void VKMBGFrameSettingDlg::on_btnNextFrame_clicked()
{
    player_->RefreshFrame();
}

void VKMBGFrameSettingDlg::on_trimBar_valueChanged(int value)
{
    // The time edits are refreshed only when KMSeekToTrimBar returns true.
    if (KMSeekToTrimBar(ui_, player_, value))
        UpdateTimeEdits();
}

void VKMBGFrameSettingDlg::on_trimBar_sliderMoved(int value)
{
    on_trimBar_valueChanged(value);
}

void VKMBGFrameSettingDlg::slot_timer_trigger()
{
    KMFollowPlayerAndTrim(ui_, player_, item_, [this] { UpdateTimeEdits(); });
}

void VKMBGFrameSettingDlg::slot_CheckEditTimer_trigger()
{
    // OK is enabled exactly while a preview item exists.
    if (QPushButton* ok = ui_.btnBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(item_ != nullptr);
}

void VKMBGFrameSettingDlg::UpdateChoiceControls()
{
    KMUpdateChoiceControls(ui_, item_ != nullptr);
}

void VKMBGFrameSettingDlg::UpdateTrimState()
{
    // Only a video can be trimmed here.
    const bool tool = item_ && item_->GetMediaKind() == 1;
    KMShowTrimState(ui_, tool, tool);
}

void VKMBGFrameSettingDlg::UpdateTimeEdits()
{
    if (item_)
        KMShowClipTimes(ui_, true, *item_->GetDuration(), item_->GetClipStart(), item_->GetClipEnd());
    else
        KMShowClipTimes(ui_, false, 0.0, 0.0, 0.0);
}

void VKMBGFrameSettingDlg::SyncChoiceButtons(int kind)
{
    // Signals are blocked, so setting the buttons from the frame runs none of the toggled
    // handlers; the blockers release at the end of the scope.
    const QSignalBlocker a(ui_.rbtnDefault), b(ui_.rbtnVideo), c(ui_.rbtnPicture), d(ui_.cbxUseVideoFrame);
    switch (kind) {
    case 0:
        ui_.rbtnDefault->setChecked(true);
        break;
    case 1:
        ui_.rbtnVideo->setChecked(true);
        break;
    case 2:
        ui_.rbtnVideo->setChecked(true);
        ui_.cbxUseVideoFrame->setChecked(true);
        break;
    case 3:
        ui_.rbtnPicture->setChecked(true);
        break;
    default:
        break;
    }
}

void VKMBGFrameSettingDlg::accept()
{
    // Enter can come before the edit timer has greyed OK out.
    if (!item_ || !frame_)
        return;
    // The clone is given the item before any snapshot or file is written.
    frame_->SetBGInfo(item_);
    const int kind = frame_->GetKind();
    if (kind == 1 || kind == 2) {
        // Only a kind-1 portion that starts after 0 seeks to its start first; otherwise the
        // snapshot is taken wherever the player stands.
        if (kind == 1 && frame_->GetClipStart() != 0.0)
            player_->Seek(static_cast<uint32_t>(frame_->GetClipStart().GetMilliseconds()));
        const QSize size = GetSnapshotSize();
        const QString png = frame_->GetPicturePath();
        const QString part = PartName(png);
        // The snapshot is written to the part file and renamed over the picture, so a failed save
        // leaves the old picture; on failure the part file is removed and the image path is kept.
        if (player_->SaveSnapshot(size.width(), size.height(), 5, part.toUtf8().constData()) && RenameOver(part, png))
            frame_->SetImagePath(png);
        else
            QFile::remove(part);
    }
    // After a write failure and its warning, the dialog stays open.
    if (!WriteBackgroundFiles()) {
        KMShowWarning(this, tr("Can't save to file"));
        return;
    }
    QDialog::accept();
}

bool VKMBGFrameSettingDlg::WriteBackgroundFiles()
{
    try {
        if (!frame_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        bool wide = false;
        // wide stays false unless a receiver sets it during the emit.
        emit signal_queryDVDFrameRatio(wide);
        const int kind = frame_->GetKind();
        if (kind >= 1 && kind <= 3) {
            const QString png = frame_->GetPicturePath();
            // A picture choice fits the raw chosen image, and a video choice fits the snapshot
            // just saved at the picture path.
            const QString picture = kind == 3 ? frame_->GetRawSourcePath() : png;
            const QString part = PartName(png);
            // The part file takes the fitted picture and is renamed over the picture only when
            // both steps succeed; otherwise it is removed and the write fails.
            if (!FitImageToFrame(picture, part, 720, wide ? 404 : 540) || !RenameOver(part, png)) {
                QFile::remove(part);
                KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", kSource);
            }
            frame_->SetImagePath(png);
        }
        if (kind == 1) {
            WriteTimeline(wide, frame_->GetSeixPath());
        } else {
            // Only a video portion plays a timeline; an old one must not
            // follow the page to the disc.
            QFile seix(frame_->GetSeixPath());
            // An empty or absent file is left alone, and a non-empty one is cut to zero bytes.
            if (seix.size() > 0 && !seix.resize(0))
                KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", kSource);
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void VKMBGFrameSettingDlg::WriteTimeline(bool wide, const QString& target)
{
    if (!item_ || !manager_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // The importer is released on every path out of the function.
    IAVSource* importer = manager_->CreateImporter("SimpleEditImporter");
    if (!importer)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    const QString part = PartName(target);
    bool saved = false;
    try {
        auto* timeline = static_cast<ISimpleEditTimeLine*>(importer->QueryInterface("ISimpleEditTimeLine"));
        if (!timeline)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Kept in a local, so clip.source points at bytes that live until the clip is added and
        // saved.
        const QByteArray source = frame_->GetRawSourcePath().toUtf8();
        KMClipRecord clip{};
        clip.source = source.constData();
        clip.startMs = frame_->GetClipStart().GetMilliseconds();
        clip.endMs = frame_->GetClipEnd().GetMilliseconds();
        const double w = item_->GetWidth(), h = item_->GetHeight();
        const double ratio = wide ? 16.0 / 9.0 : 4.0 / 3.0;
        int horizontal = 0, vertical = 0;
        // Pads the frame out to the chosen shape: 1920x1080 at 4:3 gives vertical (1440 - 1080) /
        // 2 = 180, and 640x480 at 16:9 gives horizontal (853 - 640) / 2 = 106. A zero size gets no
        // padding.
        if (h > 0 && w > 0) {
            if (w / h >= ratio)
                vertical = (static_cast<int>(w / ratio) - static_cast<int>(h)) / 2;
            else
                horizontal = (static_cast<int>(ratio * h) - static_cast<int>(w)) / 2;
        }
        clip.padLeft = clip.padRight = horizontal;
        clip.padTop = clip.padBottom = vertical;
        if (!timeline->AddClip(0, &clip))
            KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Can't add clip", kSource);
        // The timeline is saved to the part file and renamed over the target only when the save
        // succeeds.
        saved = timeline->Save(part.toUtf8().constData()) && RenameOver(part, target);
    } catch (...) {
        // On any throw, the importer and the part file are cleaned up and the exception goes on to
        // the catch in WriteBackgroundFiles.
        KMReleaseInterface(importer);
        QFile::remove(part);
        throw;
    }
    KMReleaseInterface(importer);
    if (!saved) {
        QFile::remove(part);
        KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", kSource);
    }
}

void VKMBGFrameSettingDlg::done(int result)
{
    // Every close passes here: the player is detached and stopped before the item is deleted, so
    // nothing is left playing from it.
    player_->OpenSource(nullptr);
    player_->Stop();
    delete item_;
    item_ = nullptr;
    QDialog::done(result);
}
