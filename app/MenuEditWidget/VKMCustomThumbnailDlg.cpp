/*
 * Edits a working clone of a menu thumbnail. Choosing the default, a video or a picture rebuilds a
 * preview play item from the clone, binds it to the frame player and refreshes the trim and time
 * controls. A timer runs only while the dialog is shown; it follows the player along the trim bar
 * and enables OK only while a preview item exists. On accept, the item's settings go back into the
 * clone and, for kinds 3 and 4, a snapshot of the player's frame becomes the clone's picture. The
 * dialog owns both the clone and the preview item and deletes them itself.
 */
#include "VKMCustomThumbnailDlg.h"

#include "CKMMenuThumbnailPlayItem.h"
#include "CUiSeam.h"
#include "vkmframeplayer.h"
#include "VKMVideoTrimBar.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "ckmmenuthumbnail.h"
#include "kmframedialogtools.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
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
// Period of both timer slots, in milliseconds; the browse slots reuse it when they restart the
// timer.
const int kTimerMs = 233;
} // namespace

VKMCustomThumbnailDlg::VKMCustomThumbnailDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMCustomThumbnailDlg");
    settings_ = CAppSetting::instance();
    ui_.setupUi(clientArea(), this);
    setClientLayout(ui_.verticalLayout);
    // Must follow setupUi so that the on_<object>_<signal> slots below find the form's widgets by
    // their object names.
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    player_ = ui_.frmContent;
    player_->SetDriverMode(1);
    player_->AttachWindow();
    connect(ui_.btnBox, &QDialogButtonBox::accepted, this, &VKMCustomThumbnailDlg::accept);
    connect(ui_.btnBox, &QDialogButtonBox::rejected, this, &VKMCustomThumbnailDlg::reject);
    // Return typed in any control that has no use for it is OK, as in
    // Preferences (OK itself refuses while nothing is chosen).
    setReturnButton(ui_.btnBox->button(QDialogButtonBox::Ok));
    // One timer drives both the playback follow-up and the OK check; showEvent starts it and
    // hideEvent stops it.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &VKMCustomThumbnailDlg::slot_timer_trigger);
    connect(timer_, &QTimer::timeout, this, &VKMCustomThumbnailDlg::slot_CheckEditTimer_trigger);
    // Trim bar positions run from 0 to 2000 and are handed unchanged to KMSeekToTrimBar.
    ui_.trimBar->setRange(0, 2000);
    ui_.trimBar->setMouseTracking(true);
    Retranslate();
    // With no thumbnail loaded yet, this shows the no-item state, in which every time is zero.
    UpdateTimeEdits();
}

VKMCustomThumbnailDlg::~VKMCustomThumbnailDlg()
{
    // Detach the player first, then delete the preview item and the clone, both of which the
    // dialog owns.
    if (player_)
        player_->OpenSource(nullptr);
    delete item_;
    delete thumbnail_;
}

void VKMCustomThumbnailDlg::Retranslate()
{
    ui_.retranslateUi();
    setWindowTitle(tr("Title Thumbnail"));
    ui_.btnPlay->setToolTip(ui_.btnPlay->isChecked() ? tr("Pause") : tr("Play"));
}

bool VKMCustomThumbnailDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return VBaseDialog::event(e);
}

// The poll runs only while the dialog is seen: it divides by the player's
// length and decides whether OK is available.
void VKMCustomThumbnailDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    timer_->start(kTimerMs);
    slot_CheckEditTimer_trigger();
}

void VKMCustomThumbnailDlg::hideEvent(QHideEvent* e)
{
    VBaseDialog::hideEvent(e);
    timer_->stop();
}

bool VKMCustomThumbnailDlg::IsApplyToAll() const
{
    // A checked box counts only while it is enabled, so a greyed box never applies the thumbnail
    // to all titles.
    return ui_.cbxApplyToAll->isEnabled() && ui_.cbxApplyToAll->isChecked();
}

QSize VKMCustomThumbnailDlg::GetSnapshotSize() const
{
    // Without a preview item the size is (-1, -1); otherwise it comes from the item's display
    // width and height.
    if (!item_)
        return QSize(-1, -1);
    return KMSnapshotSize(item_->GetDisplayWidth(), item_->GetDisplayHeight());
}

void VKMCustomThumbnailDlg::SetThumbnail(CKMMenuThumbnail* thumbnail)
{
    // Null is ignored and the current state is kept. Otherwise the caller keeps its object: the
    // dialog works on a Clone and deletes any earlier clone.
    if (!thumbnail)
        return;
    delete thumbnail_;
    thumbnail_ = thumbnail->Clone();
    const int kind = thumbnail_->GetSourceKind();
    // Only the path that belongs to the clone's kind is shown: the video path for kinds 3 and 4,
    // the picture path for kind 5, and empty otherwise.
    KMShowChoicePaths(ui_, kind == 3 || kind == 4 ? thumbnail_->GetVideoPath() : QString(),
                      kind == 5 ? thumbnail_->GetPicturePath() : QString());
    // The buttons are set with signals blocked, so their toggled slots do not reset the clone that
    // was just loaded.
    SyncChoiceButtons(kind);
    player_->OpenSource(nullptr);
    // wideDisc_ must already be set here, because CreatePreviewItem reads it to choose the
    // composed shape.
    CreatePreviewItem();
    KMBindPreview(player_, item_);
    UpdateTrimState();
    KMUpdateChoiceControls(ui_, item_ != nullptr);
    UpdateTimeEdits();
    slot_CheckEditTimer_trigger();
}

// Always discards the old item first, so on failure item_ is null and OK greys out. The new item
// gets a 16:9 or 4:3 shape and a 30-second maximum, and becomes item_ only if OpenSource succeeds.
bool VKMCustomThumbnailDlg::CreatePreviewItem()
{
    GetKalvoException()->ClearError();
    player_->OpenSource(nullptr);
    delete item_;
    item_ = nullptr;
    if (!thumbnail_)
        return false;
    auto* item = new CKMMenuThumbnailPlayItem(*thumbnail_);
    item->SetAVManager(manager_);
    item->SetComposedTitleShape(wideDisc_ ? 16.0 / 9.0 : 4.0 / 3.0);
    item->SetMaxLength(30.0);
    if (item->OpenSource()) {
        item_ = item;
        return true;
    }
    delete item;
    return false;
}

void VKMCustomThumbnailDlg::ApplyVideoChoice()
{
    // Writes the path and kind (4 when the frame box is checked, 3 otherwise) into the clone and
    // rebuilds the preview. On success the clip spans 0 to 30 seconds. An empty path fails
    // quietly; any other failed path warns.
    const QString path = ui_.edtVideoPath->text();
    thumbnail_->SetSourceKind(ui_.cbxUseVideoFrame->isChecked() ? 4 : 3);
    thumbnail_->SetVideoPath(path);
    CreatePreviewItem();
    if (item_) {
        item_->SetMaxLength(30.0);
        item_->SetClipStart(0.0);
        item_->SetClipEnd(30.0);
    } else if (!path.isEmpty()) {
        KMShowWarning(this, tr("Invalid Video File."));
    }
}

void VKMCustomThumbnailDlg::ApplyPictureChoice()
{
    // Sets kind 5 and stores the path in the clone before rebuilding; a non-empty path that yields
    // no item brings up a warning.
    const QString path = ui_.edtPicturePath->text();
    thumbnail_->SetSourceKind(5);
    thumbnail_->SetPicturePath(path);
    thumbnail_->SetVideoPath(path);
    CreatePreviewItem();
    if (!item_ && !path.isEmpty())
        KMShowWarning(this, tr("Invalid Image File."));
}

void VKMCustomThumbnailDlg::GrabStill()
{
    // Saves the frame at time 0, at snapshot size, to the item's image path. The path is recorded
    // as the item's picture only when the save succeeds, and the preview is bound again in either
    // case.
    if (!item_)
        return;
    const QSize size = GetSnapshotSize();
    player_->Seek(0);
    const QString png = item_->GetImagePath();
    if (player_->SaveSnapshot(size.width(), size.height(), 5, png.toUtf8().constData()))
        item_->SetPicturePath(png);
    KMBindPreview(player_, item_);
}

void VKMCustomThumbnailDlg::AfterChoice()
{
    // Shared tail of the three choice slots: refreshes the controls, times and trim state for the
    // new item, then runs the OK check at once instead of waiting for the timer.
    KMUpdateChoiceControls(ui_, item_ != nullptr);
    UpdateTimeEdits();
    UpdateTrimState();
    player_->update();
    slot_CheckEditTimer_trigger();
}

void VKMCustomThumbnailDlg::on_rbtnDefault_toggled(bool checked)
{
    // Acts only when the button becomes checked, not when it is unchecked, and only once a
    // thumbnail is loaded; the clone is reset before the new preview is made.
    if (!checked || !thumbnail_)
        return;
    thumbnail_->ResetToDefault();
    player_->OpenSource(nullptr);
    CreatePreviewItem();
    KMBindPreview(player_, item_);
    AfterChoice();
}

void VKMCustomThumbnailDlg::on_rbtnVideo_toggled(bool checked)
{
    if (!checked || !thumbnail_)
        return;
    thumbnail_->ResetToDefault();
    player_->OpenSource(nullptr);
    ApplyVideoChoice();
    KMBindPreview(player_, item_);
    // Only after a successful open is the first frame grabbed and the item's kind matched to the
    // checkbox.
    if (item_) {
        GrabStill();
        item_->SetSourceKind(ui_.cbxUseVideoFrame->isChecked() ? 4 : 3);
    }
    AfterChoice();
}

void VKMCustomThumbnailDlg::on_rbtnPicture_toggled(bool checked)
{
    if (!checked || !thumbnail_)
        return;
    thumbnail_->ResetToDefault();
    player_->OpenSource(nullptr);
    ApplyPictureChoice();
    KMBindPreview(player_, item_);
    AfterChoice();
}

void VKMCustomThumbnailDlg::on_cbxUseVideoFrame_stateChanged(int state)
{
    // Changes only the preview item; the clone takes the item's settings on accept. Trim state is
    // refreshed only when the kind really changes.
    if (!item_)
        return;
    const int wanted = state == Qt::Checked ? 4 : 3;
    if (item_->GetSourceKind() != wanted) {
        item_->SetSourceKind(wanted);
        UpdateTrimState();
    }
}

void VKMCustomThumbnailDlg::on_btnBrowseVideo_clicked()
{
    const QString file = CUiSeam::getOpenFileName(this, tr("Open"), settings_->importFilePath,
                                                  CAppSetting::getVideoFileFilter());
    // A cancelled file dialog (empty name) or no thumbnail leaves everything as it was.
    if (file.isEmpty() || !thumbnail_)
        return;
    // The timer is stopped while the source is swapped. It is restarted only if the dialog is
    // still visible, so a stop made by hideEvent stays in force.
    timer_->stop();
    player_->OpenSource(nullptr);
    ui_.edtVideoPath->setText(QDir::toNativeSeparators(file));
    ApplyVideoChoice();
    KMBindPreview(player_, item_);
    GrabStill();
    if (isVisible())
        timer_->start(kTimerMs);
    UpdateTrimState();
    UpdateTimeEdits();
    KMUpdateChoiceControls(ui_, item_ != nullptr);
    slot_CheckEditTimer_trigger();
    // The folder is remembered for the next browse only once a file has been chosen.
    settings_->importFilePath = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMCustomThumbnailDlg::on_btnBrowsePicture_clicked()
{
    const QString file = CUiSeam::getOpenFileName(this, tr("Open"), settings_->importImagePath,
                                                  CAppSetting::getImageFileFilter());
    if (file.isEmpty() || !thumbnail_)
        return;
    timer_->stop();
    player_->OpenSource(nullptr);
    ui_.edtPicturePath->setText(QDir::toNativeSeparators(file));
    ApplyPictureChoice();
    KMBindPreview(player_, item_);
    if (isVisible())
        timer_->start(kTimerMs);
    UpdateTrimState();
    KMUpdateChoiceControls(ui_, item_ != nullptr);
    slot_CheckEditTimer_trigger();
    settings_->importImagePath = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMCustomThumbnailDlg::on_edtStartTime_timeChanged(const QTime& time)
{
    // The edit's time goes to the item in seconds, and the edits are then redrawn from the item's
    // values.
    if (item_)
        item_->SetClipStart(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMCustomThumbnailDlg::on_edtEndTime_timeChanged(const QTime& time)
{
    if (item_)
        item_->SetClipEnd(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMCustomThumbnailDlg::on_btnPlay_clicked(bool checked)
{
    if (checked)
        player_->Play();
    else
        player_->Pause();
}

void VKMCustomThumbnailDlg::on_btnPlay_toggled(bool checked)
{
    ui_.btnPlay->setToolTip(checked ? tr("Pause") : tr("Play"));
}

void VKMCustomThumbnailDlg::on_btnStop_clicked()
{
    player_->Stop();
}

void VKMCustomThumbnailDlg::on_btnNextFrame_clicked()
{
    player_->RefreshFrame();
}

void VKMCustomThumbnailDlg::on_trimBar_valueChanged(int value)
{
    // The time edits are refreshed only when KMSeekToTrimBar returns true.
    if (KMSeekToTrimBar(ui_, player_, value))
        UpdateTimeEdits();
}

void VKMCustomThumbnailDlg::on_trimBar_sliderMoved(int value)
{
    // Dragging the bar acts exactly like a value change.
    on_trimBar_valueChanged(value);
}

void VKMCustomThumbnailDlg::slot_timer_trigger()
{
    KMFollowPlayerAndTrim(ui_, player_, item_, [this] { UpdateTimeEdits(); });
}

void VKMCustomThumbnailDlg::slot_CheckEditTimer_trigger()
{
    // OK is enabled exactly when a preview item exists; this runs on every tick and after each
    // choice.
    if (QPushButton* ok = ui_.btnBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(item_ != nullptr);
}

void VKMCustomThumbnailDlg::UpdateTrimState()
{
    bool tool = false, trim = false;
    // Media kind 1 shows both the trim tool and the trim; kind 3 shows the tool only; any other
    // kind, or no item, shows neither.
    if (item_) {
        const int kind = item_->GetMediaKind();
        tool = kind == 1 || kind == 3;
        trim = kind == 1;
    }
    KMShowTrimState(ui_, tool, trim);
}

void VKMCustomThumbnailDlg::UpdateTimeEdits()
{
    if (item_)
        KMShowClipTimes(ui_, true, *item_->GetDuration(), item_->GetClipStart(), item_->GetClipEnd());
    else
        KMShowClipTimes(ui_, false, 0.0, 0.0, 0.0);
}

void VKMCustomThumbnailDlg::SyncChoiceButtons(int kind)
{
    // Kinds 0 and 1 check Default, 3 and 4 check Video (4 also ticks the frame box), and 5 checks
    // Picture; any other kind leaves the buttons unchanged.
    const QSignalBlocker a(ui_.rbtnDefault), b(ui_.rbtnVideo), c(ui_.rbtnPicture), d(ui_.cbxUseVideoFrame);
    switch (kind) {
    case 0:
    case 1:
        ui_.rbtnDefault->setChecked(true);
        break;
    case 3:
        ui_.rbtnVideo->setChecked(true);
        break;
    case 4:
        ui_.rbtnVideo->setChecked(true);
        ui_.cbxUseVideoFrame->setChecked(true);
        break;
    case 5:
        ui_.rbtnPicture->setChecked(true);
        break;
    default:
        break;
    }
}

void VKMCustomThumbnailDlg::accept()
{
    // Enter can come before the poll has greyed OK out.
    if (!item_ || !thumbnail_)
        return;
    // The clone takes the item's settings. For kind 3 with a non-zero clip start, the player first
    // seeks to that start. For kinds 3 and 4 the shown frame is then saved as the clone's picture;
    // a failed save leaves the picture path unchanged.
    thumbnail_->CopySettingsFrom(item_);
    const int kind = thumbnail_->GetSourceKind();
    if (kind == 3 || kind == 4) {
        if (kind == 3 && thumbnail_->GetClipStart() != 0.0)
            player_->Seek(static_cast<uint32_t>(thumbnail_->GetClipStart().GetMilliseconds()));
        const QSize size = GetSnapshotSize();
        const QString png = thumbnail_->GetImagePath();
        if (player_->SaveSnapshot(size.width(), size.height(), 5, png.toUtf8().constData()))
            thumbnail_->SetPicturePath(png);
    }
    QDialog::accept();
}

void VKMCustomThumbnailDlg::done(int result)
{
    // Runs for OK and Cancel alike: the player is detached and stopped and the preview item
    // deleted, while the clone is kept for GetThumbnail.
    player_->OpenSource(nullptr);
    player_->Stop();
    delete item_;
    item_ = nullptr;
    QDialog::done(result);
}
