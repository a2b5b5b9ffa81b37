/*
 * Hosts the source tree panel and runs the import and edit flows around it. Import requests go
 * through requestImport, which emits signal_ImportMediaFiles to the manager and then opens a modal
 * progress dialog. Per-file slots move the dialog along and record failures in failed_ and
 * refusals_. endImport closes the dialog and shows the report built by importErrorReportText, then
 * clears those records. Edit requests first read a changed clip or photo group again through the
 * media source manager, then open the matching editor, and accepted edits are handed on by signal.
 */
#include "VKMSourcePageWidget.h"

#include "CUiSeam.h"
#include "VKMSlideShowEditDlg.h"
#include "VKMVideoEditorDlg.h"
#include "VRichMessageBox.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "ikmplaysourceitem.h"
#include "kmimportrefusal.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

// Shared by every page: the source type of the last selected item. It is read when an import ends
// and when the page is shown.
int VKMSourcePageWidget::lastSourceType_ = 64;

namespace {
// The separator between names in the report: each name stands in double
// quotes, two spaces, a comma and two spaces apart.
const char kNameSeparator[] = "\"  ,  \"";
// Inserted after '#' in the style attribute of each link in the report.
const char kLinkColour[] = "000000";

// Keeps only file names, HTML-escaped, so no folder shows. Example: "a/x.mp4" and "b/y.vob" join
// to x.mp4"  ,  "y.vob, and the template's outer quotes complete the pattern "x.mp4"  ,  "y.vob".
QString JoinedNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName().toHtmlEscaped();
    return names.join(kNameSeparator);
}
} // namespace

QString VKMSourcePageWidget::refusalWords(int refusal)
{
    // Null words give an empty string instead of a translation of nothing.
    const char* words = KMImportRefusalWords(refusal);
    return words ? tr(words) : QString();
}

VKMSourcePageWidget::VKMSourcePageWidget(QWidget* parent)
    : QWidget(parent), dataWidget_(nullptr), settings_(CAppSetting::instance())
{
    setObjectName("VKMSourcePageWidget");
    setWindowTitle("VKMSourcePageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    resize(646, 478);
    auto* row = new QHBoxLayout(this);
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    row->setContentsMargins(6, 0, 6, 0);
    dataWidget_ = new VKMSourceDataWidget(this);
    dataWidget_->setObjectName("wSourceDateList");
    row->addWidget(dataWidget_);
    // Made before the main window connects the same signals to the media
    // source manager: the page lets go of items before they are freed.
    connect(dataWidget_, &VKMSourceDataWidget::signal_importMediaQuery, this,
            &VKMSourcePageWidget::slot_importMediaQuery);
    connect(dataWidget_, &VKMSourceDataWidget::signal_TitleimportMedia, this,
            &VKMSourcePageWidget::slot_TitleimportMedia);
    // Clearing all titles and removing sources both drop the page's item pointers before those
    // items go.
    connect(dataWidget_, &VKMSourceDataWidget::signal_clearAllTitles, this,
            &VKMSourcePageWidget::slot_BeforeFreePlayOrEditItem);
    connect(dataWidget_, &VKMSourceDataWidget::signal_LastSelectItemChanged, this,
            &VKMSourcePageWidget::slot_LastSelectItemChanged);
    connect(dataWidget_, &VKMSourceDataWidget::signal_removeSouItems, this,
            &VKMSourcePageWidget::slot_BeforeFreePlayOrEditItem);
    connect(dataWidget_, &VKMSourceDataWidget::signal_SourceItemEditQuery, this,
            &VKMSourcePageWidget::slot_SourceItemEditQuery);
}

void VKMSourcePageWidget::InitImportProgress(QProgressDialog* dialog)
{
    // The dialog's Cancel button is forwarded as signal_CancelImport.
    importProgress_ = dialog;
    if (importProgress_)
        connect(importProgress_, &QProgressDialog::canceled, this, &VKMSourcePageWidget::slot_importCancel);
}

void VKMSourcePageWidget::SetVideoEditorDlg(VKMVideoEditorDlg* dialog)
{
    videoEditor_ = dialog;
    if (!videoEditor_)
        return;
    connect(videoEditor_, &VBaseDialog::signal_minimize, this, &VKMSourcePageWidget::signal_videoEditDlg_minimized);
    connect(videoEditor_, &VBaseDialog::signal_minimizetoNormal, this,
            &VKMSourcePageWidget::signal_videoEditDlg_minimizeToNormal);
    connect(videoEditor_, &QDialog::accepted, this, &VKMSourcePageWidget::slot_videoEditDlg_accepted);
}

void VKMSourcePageWidget::SetMediaManager(IAVManager* manager)
{
    // Without an editor already set, the manager is dropped, so SetVideoEditorDlg has to be called
    // first.
    if (videoEditor_)
        videoEditor_->SetMediaManager(manager);
}

// ---- Import ------------------------------------------------------------

void VKMSourcePageWidget::slot_importMediaQuery(int titleIndex)
{
    // Ignored while an import runs, so no second file dialog opens.
    if (importing_)
        return;
    const QStringList files =
        CUiSeam::getOpenFileNames(this, tr("Open"), settings_->importFilePath, CAppSetting::getVideoFileFilter());
    if (files.isEmpty())
        return;
    requestImport(files, titleIndex, -1);
    // The folder of the first chosen file is remembered, even when requestImport declined to
    // start.
    settings_->importFilePath = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
}

void VKMSourcePageWidget::slot_TitleimportMedia(int titleIndex, QStringList files, int position)
{
    // Drops and title-row imports arrive here with their files already chosen.
    requestImport(files, titleIndex, position);
}

void VKMSourcePageWidget::requestImport(const QStringList& files, int titleIndex, int position)
{
    // An empty list starts no importer, so no end would ever close the
    // progress dialog; one import runs at a time.
    if (files.isEmpty() || importing_)
        return;
    importing_ = true;
    // If the manager is connected directly, it runs inside this emit. A refusal then reaches
    // slot_InitFailed and clears importing_ before the check below.
    emit signal_ImportMediaFiles(files, titleIndex, position);
    if (!importing_)
        return; // the manager refused at once
    if (importProgress_)
        importProgress_->setMaximum(files.size());
    // The 50 ms delay lets requestImport return before the modal exec begins. An import that ends
    // within that time has cleared importing_, so the dialog never opens.
    QTimer::singleShot(50, this, &VKMSourcePageWidget::slot_showImportDialog);
}

void VKMSourcePageWidget::slot_showImportDialog()
{
    if (!importing_ || !importProgress_)
        return;
    progressValue_ = 0;
    importProgress_->setValue(0);
    // exec runs a nested event loop until endImport or slot_InitFailed hides the dialog, and the
    // per-file slots run inside it.
    importProgress_->exec();
}

void VKMSourcePageWidget::slot_BeforeImportSingleFile(QString name, int, int index)
{
    if (importProgress_)
        importProgress_->setLabelText(name);
    progressValue_ = index;
    // The value is applied on a later event-loop turn and dropped while the dialog is hidden.
    // slot_showImportDialog resets it to 0 when the dialog opens.
    QTimer::singleShot(0, this, &VKMSourcePageWidget::slot_updateProgressDlg);
}

void VKMSourcePageWidget::slot_updateProgressDlg()
{
    if (importProgress_ && importProgress_->isVisible())
        importProgress_->setValue(progressValue_);
}

void VKMSourcePageWidget::slot_OnSingleFileImportFinished(QString) { dataWidget_->RefreshTree(); }

void VKMSourcePageWidget::slot_OnSingleFileImportFailed(QString path, QString, int kind, int refusal)
{
    dataWidget_->RefreshTree();
    // A kind outside 0 to 2 still refreshes the tree but never reaches the report. Kinds 0 and 1
    // are listed as not importable, with .tivo files in kind 0 set apart, and kind 2 as
    // copy-protected or unsupported.
    if (kind >= 0 && kind <= 2) {
        failed_[kind] << path;
        // A path that fails twice is listed twice and keeps its last refusal.
        refusals_[path] = refusal;
    }
}

void VKMSourcePageWidget::slot_InitFailed()
{
    // Ends the import without a report, and the failures gathered so far stay for the next one.
    importing_ = false;
    if (importProgress_)
        importProgress_->hide();
}

void VKMSourcePageWidget::slot_OnAllFilesImportFinished(bool) { endImport(); }

void VKMSourcePageWidget::slot_OnImportCancelled() { endImport(); }

void VKMSourcePageWidget::endImport()
{
    importing_ = false;
    dataWidget_->RefreshTree();
    // Hiding ends the dialog's modal run; closing would report a cancel.
    if (importProgress_)
        importProgress_->hide();
    // Only when the last selection was of type 0 is the selected title put back into mode 0.
    if (lastSourceType_ == 0)
        showSelectedTitleSource();
    // The title holding the last selected source renews its thumbnail.
    if (project_ && lastSelected_)
        if (CKMTitleItem* title = project_->FindTitleOfSource(lastSelected_))
            title->UpdateThumbnail();
    // Called even when nothing failed, and the report shows no box for empty text.
    ShowImportErrorReport();
}

void VKMSourcePageWidget::slot_importCancel() { emit signal_CancelImport(); }

void VKMSourcePageWidget::showSelectedTitleSource()
{
    // Anything in playSource_ that is not a title is ignored.
    if (auto* title = dynamic_cast<CKMTitleItem*>(playSource_))
        title->SetMode(0);
}

// ---- Report ------------------------------------------------------------

QString VKMSourcePageWidget::importErrorReportText(QStringList* tivoFiles) const
{
    // Kind 0 failures with a .tivo suffix, in any case, move to their own list, and kind 1
    // failures follow the rest. Example: failed_[0] = {a.TiVo, b.avi} and failed_[1] = {c.mkv}
    // give cannot = {b.avi, c.mkv} and tivo = {a.TiVo}.
    QStringList cannot = failed_[0];
    QStringList tivo;
    for (const QString& path : failed_[0])
        if (QFileInfo(path).suffix().compare("tivo", Qt::CaseInsensitive) == 0)
            tivo << path;
    for (const QString& path : tivo)
        cannot.removeAll(path);
    cannot << failed_[1];
    if (tivoFiles)
        *tivoFiles = tivo;
    // Each file on a line of its own, with why it was refused.
    QStringList lines;
    for (const QString& path : cannot) {
        // A path with no recorded refusal reads as 0.
        const int refusal = refusals_.value(path);
        const QString words = KMImportRefusalFor(refusalWords(refusal), refusal, path);
        // Each entry looks like "clip.avi": words, or just the quoted name when the words are
        // empty.
        lines << "\"" + QFileInfo(path).fileName().toHtmlEscaped() + "\"" +
                     (words.isEmpty() ? QString() : ": " + words.toHtmlEscaped());
    }
    const QString listed = lines.join("<br>");
    const QString email = settings_->supportEmail;
    // Escaped because it goes into an href attribute.
    const QString mail = ("mailto:" + email).toHtmlEscaped();
    const QString logPath = settings_->getLogFileName();
    QString text;
    if (!cannot.isEmpty()) {
        // One pass over all placeholders: a "%5" inside a name stays text.
        // Without a support address the report names the log alone.
        text += email.trimmed().isEmpty()
                    ? tr("Sorry,this program can not import the following %1 files so far : %2%3%4Log "
                         "File <a href=\"%5\"style=\"color:#%7\">%6</a>.")
                          .arg(QString::number(cannot.size()), "<br>", listed, "<br><br>",
                               QUrl::fromLocalFile(logPath).toString().toHtmlEscaped(), logPath.toHtmlEscaped(),
                               kLinkColour)
                    : tr("Sorry,this program can not import the following %1 files so far : %2%3%4Please contact "
                         "<a href=\"%5\"style=\"color:#%9\">%6</a> for help.Please provide the following log "
                         "file.Log File <a href=\"%7\"style=\"color:#%9\">%8</a>.")
                          .arg(QString::number(cannot.size()), "<br>", listed, "<br><br>", mail,
                               email.toHtmlEscaped(), QUrl::fromLocalFile(logPath).toString().toHtmlEscaped(),
                               logPath.toHtmlEscaped(), kLinkColour);
    }
    // Copy-protected files come after a blank line, as one quoted list instead of one name per
    // line.
    if (!failed_[2].isEmpty()) {
        if (!text.isEmpty())
            text += "<br><br>";
        text += email.trimmed().isEmpty()
                    ? tr("The following %1 file(s) are copy-protected or unsupported and cannot be "
                         "copied/converted/burned :%2\"%3\".%2 Please import non-protected and supported files.")
                          .arg(QString::number(failed_[2].size()), "<br>", JoinedNames(failed_[2]))
                    : tr("The following %1 file(s) are copy-protected or unsupported and cannot be "
                         "copied/converted/burned :%2\"%3\".%2 Please import non-protected and supported files or "
                         "contact <a href=\"%4\"style=\"color:#%5\">%6</a> for help.")
                          .arg(QString::number(failed_[2].size()), "<br>", JoinedNames(failed_[2]), mail, kLinkColour,
                               email.toHtmlEscaped());
    }
    return text;
}

void VKMSourcePageWidget::ShowImportErrorReport()
{
    VRichMessageBox box(this, QDialogButtonBox::Ok, 2, 7);
    box.setObjectName("importErrMessageBox");
    box.setIcon(0);
    box.setVisibleParts(2);
    // Wide enough for a log path on one line.
    box.setMsgBoxWidth(460);
    QStringList tivo;
    const QString text = importErrorReportText(&tivo);
    // Nothing is shown for empty text. The TiVo note is a second run of the same box, shown after
    // the first closes.
    if (!text.isEmpty()) {
        box.setRichText(text);
        box.exec();
    }
    if (!tivo.isEmpty()) {
        box.setRichText(tr("Can not import TIVO files, invalid media access key. please visit preference dialog "
                           "and enter the correct media access key."));
        box.exec();
    }
    // Cleared after showing, so each report covers only what failed since the last one.
    for (QStringList& list : failed_)
        list.clear();
    refusals_.clear();
}

// ---- Selection and editing ---------------------------------------------

void VKMSourcePageWidget::slot_LastSelectItemChanged(IKMSourceItem* item)
{
    // Stored even when null, and endImport then skips the thumbnail update.
    lastSelected_ = item;
    if (!item)
        return;
    // playSource_ holds whatever the play-source interface query returns, cast without a check.
    playSource_ = static_cast<IKMPlaySourceItem*>(item->QueryInterface(KM_PLAYSOURCE_INTERFACE));
    lastSourceType_ = item->GetSourceType();
    if (lastSourceType_ == 0)
        if (auto* title = dynamic_cast<CKMTitleItem*>(item))
            if (title->GetSourceCount() != 0)
                title->SetMode(0);
}

void VKMSourcePageWidget::slot_SourceItemEditQuery(IKMSourceItem* item)
{
    if (!item)
        return;
    const int type = item->GetSourceType();
    if (type == 1) {
        auto* video = dynamic_cast<CKMVideoItem*>(item);
        // A request made while a read is pending returns here and is not kept for later.
        if (!video || !videoEditor_ || editReading_)
            return;
        // Without a media source manager, the editor opens at once with no read.
        if (!sources_)
            return openVideoEditor(video);
        // A file replaced since it was read is read again first, off this
        // thread, so the editor shows what the file now holds.
        editReading_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // The QPointer tells the callback whether the page was destroyed during the read. The busy
        // cursor is restored either way.
        const QPointer<VKMSourcePageWidget> self(this);
        sources_->ReadChangedSources(
            [self, video](const QStringList& unreadable) {
                QApplication::restoreOverrideCursor();
                if (!self)
                    return;
                self->editReading_ = false;
                // Removed while it was read: nothing to edit.
                if (!self->project_ || !self->project_->FindTitleOfSource(static_cast<IKMSourceItem*>(video)))
                    return;
                // Matched by exact path against the list the read returns.
                if (unreadable.contains(video->GetFilePath())) {
                    VRichMessageBox box(self, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
                    box.setObjectName("replacedUnreadableBox");
                    box.setText(tr("This file was replaced and can no longer be read:\n%1\nPut it back or remove "
                                   "it from the project.")
                                    .arg(video->GetFilePath()));
                    box.exec();
                    return;
                }
                self->openVideoEditor(video);
            },
            video);
    } else if (type == 2) {
        auto* group = dynamic_cast<CKMPicGroupItem*>(item);
        if (!group || !slideShowEditor_ || editReading_)
            return;
        if (!sources_)
            return openSlideShowEditor(group);
        // A photo replaced since it was read is read again first, as for a
        // clip, so the editor shows the picture the file now holds.
        editReading_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const QPointer<VKMSourcePageWidget> self(this);
        sources_->ReadChangedSources(
            [self, group](const QStringList&) {
                QApplication::restoreOverrideCursor();
                if (!self)
                    return;
                self->editReading_ = false;
                if (self->project_ && self->project_->FindTitleOfSource(static_cast<IKMSourceItem*>(group)))
                    self->openSlideShowEditor(group);
            },
            group);
    }
}

void VKMSourcePageWidget::openSlideShowEditor(CKMPicGroupItem* group)
{
    // The editor clones the group; the project changes only on OK, when
    // the manager takes the working copy over (project group first).
    slideShowEditor_->SetPicGroup(group);
    // An exec result of 1 is QDialog::Accepted. Without a working copy nothing is applied.
    if (slideShowEditor_->exec() == 1 && slideShowEditor_->GetWorkingCopy())
        emit signal_ApplyPicGroupEditResult(group, slideShowEditor_->GetWorkingCopy());
}

void VKMSourcePageWidget::openVideoEditor(CKMVideoItem* video)
{
    // The editor works on its own clone; the project's video changes only
    // through the manager once the editor is accepted. A clip whose file is
    // gone is refused there, with a word to the user.
    if (!videoEditor_->StopPlayback(video))
        return;
    // editedVideo_ remembers the project's video, so the accepted slot knows where the clone's
    // edits belong.
    editedVideo_ = video;
    videoEditor_->ShowAndPlay();
}

void VKMSourcePageWidget::slot_videoEditDlg_accepted()
{
    if (!videoEditor_)
        return;
    // On OK the clone becomes ours: the manager takes the edits during the
    // emission, then the clone goes.
    CKMVideoItem* edited = videoEditor_->TakeEditedItem();
    if (!edited)
        return;
    // If the original left every title while the editor was open, the edits are discarded.
    if (editedVideo_ && project_ && project_->FindTitleOfSource(static_cast<IKMSourceItem*>(editedVideo_))) {
        emit signal_videoEditDlg_accepted(editedVideo_, edited);
        playSource_ = static_cast<IKMPlaySourceItem*>(editedVideo_);
    }
    // The clone is destroyed in both cases, after the signal has been handled.
    edited->Destroy();
}

void VKMSourcePageWidget::slot_BeforeFreePlayOrEditItem()
{
    // Both pointers are dropped before the items are freed, and playback is stopped with no item.
    playSource_ = nullptr;
    editedVideo_ = nullptr;
    if (videoEditor_)
        videoEditor_->StopPlayback(nullptr);
}

void VKMSourcePageWidget::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Receivers may set restoreAfterShow_ through the reference, and showEvent reads it later.
    emit signal_BeforeHideShowEvent(restoreAfterShow_);
}

void VKMSourcePageWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (restoreAfterShow_ && lastSourceType_ == 0)
        showSelectedTitleSource();
    // A file removed while the user was elsewhere (another page, another
    // program) shows on its row when the list comes back into view.
    if (!windowWatched_ && window() != this) {
        windowWatched_ = true;
        window()->installEventFilter(this);
    }
    dataWidget_->RefreshRowMarks();
}

bool VKMSourcePageWidget::eventFilter(QObject* watched, QEvent* e)
{
    // Only an activation while the page is visible refreshes the marks. The event is always passed
    // on.
    if (watched == window() && e->type() == QEvent::WindowActivate && isVisible())
        dataWidget_->RefreshRowMarks();
    return QWidget::eventFilter(watched, e);
}
