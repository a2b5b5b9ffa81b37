/*
 * Runs one long task at a time in a modal dialog: either a project output through the converter
 * (taskKind_ 0) or an engine burn job (taskKind_ 1). The start slots check their inputs, start the
 * task and call exec, which resets per-run state and starts a one-second poll. Each tick updates
 * the stage rows, step text, progress bar and elapsed time, and hands any end state to ShowResult.
 * ShowResult reports only once, guarded by ended_. StopTask releases the task and the sleep block.
 * done resets the view and emits the finished signal for the task kind.
 */
#include "VKMOutputProgressDlg.h"

#include "CKMSleepInhibitor.h"
#include "VRichMessageBox.h"
#include "base_exception.h"
#include "brio.h"
#include "cappsetting.h"
#include "cbasetime.h"
#include "dravik.h"
#include "km_burn_setting_utility.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

namespace {
// Source tag passed along with errors that are thrown or reported from here.
constexpr const char* kSource = "OutputWidget/vkmoutputprogressdlg";
// Row indexes rows_, stateIcons_ and captions_ in the order the constructor builds them. Icon
// picks what setIcon shows on a row.
enum Row { RowTitle, RowMenu, RowDVD, RowISO, RowBurn };
enum Icon { IconClear, IconRunning, IconError, IconDone };

// Hands a caught engine exception's code, message, line and source file to the process-wide
// exception service.
void ReportToExceptionService(const CBaseException& e)
{
    GetKalvoException()->SetError(e.code(), e.message().c_str(), e.line(), e.sourceFile().c_str());
}
} // namespace

VKMOutputProgressDlg::VKMOutputProgressDlg(QWidget* parent)
    : VBaseDialog(parent), settings_(CAppSetting::instance())
{
    setObjectName("VKMOutputProgressDlg");
    QWidget* c = clientArea();
    // Gives a child its object name and returns it, so the widget can be created and named in one
    // expression.
    auto named = [c](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lblTitle_ = static_cast<QLabel*>(named(new QLabel(c), "lblTitle"));
    lbl_ = static_cast<QLabel*>(named(new QLabel(c), "lbl"));
    lblElapsedTime_ = static_cast<QLabel*>(named(new QLabel(c), "lblElapsedTime"));
    frameCurAction_ = static_cast<QFrame*>(named(new QFrame(c), "frameCurAction"));
    // One line per Row value: the row frame, its state icon label and its caption label.
    const char* rowNames[][3] = {{"frameCreateTitle", "lblStateTitle", "lblCreateTitle"},
                                 {"frameCreateMenu", "lblStateMenu", "lblCreateMenu"},
                                 {"frameCreateDVD", "lblStateDVD", "lblCreateDVD"},
                                 {"frameISO", "lblStateISO", "label_8"},
                                 {"frameBurn", "lblStateBurn", "lbl_2"}};
    auto* rowsLayout = new QVBoxLayout(frameCurAction_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    // Each row is an icon of at least 16x16 followed by a caption that takes the spare width,
    // stacked with 2 px spacing.
    for (int i = 0; i < 5; ++i) {
        rows_[i] = static_cast<QFrame*>(named(new QFrame(frameCurAction_), rowNames[i][0]));
        stateIcons_[i] = static_cast<QLabel*>(named(new QLabel(rows_[i]), rowNames[i][1]));
        stateIcons_[i]->setMinimumSize(16, 16);
        captions_[i] = static_cast<QLabel*>(named(new QLabel(rows_[i]), rowNames[i][2]));
        auto* row = new QHBoxLayout(rows_[i]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(stateIcons_[i]);
        row->addWidget(captions_[i], 1);
        rowsLayout->addWidget(rows_[i]);
    }
    frameLogo_ = static_cast<QFrame*>(named(new QFrame(c), "frameLogo"));
    lblProcessInfo_ = static_cast<QLabel*>(named(new QLabel(c), "lblProcessInfo"));
    pbProgress_ = static_cast<QProgressBar*>(named(new QProgressBar(c), "pbProgress"));
    pbProgress_->setRange(0, 100);
    pbProgress_->setValue(0);
    cbxShutDown_ = static_cast<QCheckBox*>(named(new QCheckBox(c), "cbxShutDown"));
    // The box has only an Abort button. Its rejected signal goes to reject, which decides whether
    // aborting is allowed right now.
    btnBox_ = static_cast<QDialogButtonBox*>(named(new QDialogButtonBox(QDialogButtonBox::Abort, c), "btnBox"));
    btnBox_->setCenterButtons(false);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(12, 8, 12, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(lblTitle_, 1);
    head->addWidget(lbl_);
    head->addWidget(lblElapsedTime_);
    column->addLayout(head);
    auto* middle = new QHBoxLayout;
    middle->addWidget(frameCurAction_, 1);
    middle->addWidget(frameLogo_);
    column->addLayout(middle, 1);
    column->addWidget(lblProcessInfo_);
    column->addWidget(pbProgress_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbxShutDown_, 1);
    bottom->addWidget(btnBox_);
    column->addLayout(bottom);
    setClientLayout(column);
    clientArea()->setFixedSize(412, 229);

    // The one-second poll that drives slot_update_progress_info. startRunning starts it;
    // ShowResult, StopTask and a cancel stop it.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &VKMOutputProgressDlg::slot_update_progress_info);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &VKMOutputProgressDlg::reject);
    // One movie is shared by every running icon. setRunStateGIF sets its file.
    movie_ = new QMovie(this);
    // Acquired in startRunning and released in StopTask, so the machine cannot sleep while a task
    // runs.
    inhibitor_ = new CKMSleepInhibitor(this);
    setModalFollowParent(true);
    setFixedSizeMode(true);
    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// Releases a burn job still held. StopTask nulls burnJob_ after releasing it, so a job is never
// released twice.
VKMOutputProgressDlg::~VKMOutputProgressDlg()
{
    if (burnJob_) {
        burnJob_->Reset();
        burnJob_->Release();
    }
}

void VKMOutputProgressDlg::setRunStateGIF(const QString& file)
{
    runStateGIF_ = file;
    movie_->setFileName(file);
}

// True from startRunning until StopTask.
bool VKMOutputProgressDlg::IsSleepBlocked() const { return inhibitor_->IsHeld(); }

void VKMOutputProgressDlg::retranslateUi()
{
    setWindowTitle(tr("Output/Burn"));
    lbl_->setText(tr("Time elapsed:"));
    captions_[RowTitle]->setText(tr("Creating Titles"));
    captions_[RowMenu]->setText(tr("Creating Menus"));
    captions_[RowDVD]->setText(tr("Creating DVD Structure"));
    captions_[RowISO]->setText(tr("Creating ISO"));
    captions_[RowBurn]->setText(tr("Burning"));
    cbxShutDown_->setText(tr("Shut down computer after complete"));
}

void VKMOutputProgressDlg::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    VBaseDialog::changeEvent(e);
}

// Maps engine error codes 2 to 8 to a sentence. Any other code shows its number; for example, 12
// gives "err no12".
QString VKMOutputProgressDlg::ErrorText(int code)
{
    switch (code) {
    case 2: return tr("Some files are missing, please reinstall the program");
    case 3: return tr("Video Convertion error");
    case 4: return tr("Create Menu error");
    case 5: return tr("Create DVD structure error");
    case 6: return tr("Create ISO error");
    case 7: return tr("Erase disc error");
    case 8: return tr("Burn disc error");
    default: return tr("err no%1").arg(code);
    }
}

// Each non-empty line of the engine's reason is trimmed and either rewritten into a user sentence
// (plain) or kept with its engine-location prefix and trailing '!' marks removed (rest). Rewritten
// sentences come first, each list is deduplicated, and the result is joined one item per line.
QString VKMOutputProgressDlg::ReasonInPlainWords(const QString& reason)
{
    // "CQuillon_DiskFile::RealRead(): " and the like: where in the engine.
    static const QRegularExpression where(QStringLiteral("^(?:[A-Za-z_]\\w*::)*[A-Za-z_]\\w*\\(\\): *"));
    static const QRegularExpression cutShort(
        QStringLiteral("'(.+)' ends at byte (\\d+), (\\d+) bytes short of the (\\d+) it held when it was taken"));
    static const QRegularExpression cutAt(QStringLiteral("'(.+)' ends at (\\d+), before the size it had when it was taken"));
    static const QRegularExpression sourceChanged(
        QStringLiteral("^The file '(.+)' was (?:cut short|changed) while the disc was being made"));
    static const QRegularExpression systemCall(
        QStringLiteral("DeviceIoControl\\(\\) failed, status \\d+ \\( 0x[0-9a-fA-F]+ \\): (.+)"));
    static const QRegularExpression readCall(QStringLiteral("ReadFile\\(\\) failed, status (\\d+)"));
    QStringList plain, rest;
    for (QString line : reason.split(QLatin1Char(0x0a), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // "Err: Burn Disc Failed" alone repeats the box's heading; an "Err:"
        // line that says more keeps what it says.
        if (line.startsWith("Err: ")) {
            line.remove(0, 5);
            // For example, "Err: Write failed: disk full" keeps "Write failed: disk full", because
            // a colon shows it says more than the heading.
            if (!line.contains(':') && line.endsWith("failed", Qt::CaseInsensitive))
                continue;
        }
        QRegularExpressionMatch m;
        // Captures 1 to 4 are name, end byte, missing bytes and the size held. For example,
        // "'a.vob' ends at byte 100, 50 bytes short of the 150 it held when it was taken" becomes
        // "...: 50 of its 150 bytes are missing (it now ends at byte 100)."
        if ((m = cutShort.match(line)).hasMatch()) {
            plain << tr("The file %1 was cut short while it was being read: %2 of its %3 bytes are missing (it now "
                        "ends at byte %4).")
                         .arg(m.captured(1), m.captured(3), m.captured(4), m.captured(2));
        } else if ((m = cutAt.match(line)).hasMatch()) {
            plain << tr("The file %1 was cut short while it was being read: it now ends at byte %2.")
                         .arg(m.captured(1), m.captured(2));
        } else if ((m = sourceChanged.match(line)).hasMatch()) {
            // What happened to which of the user's files, then what to do;
            // the engine's line, with the whole path and the sizes, below.
            plain << tr("The file %1 was cut short or changed while the disc was being made.")
                         .arg(QFileInfo(m.captured(1)).fileName())
                  << tr("Put the file back as it was, or import it again, then start the output again.");
            // Only the file's base name goes in the sentence above; the full line is kept here.
            rest << line;
        } else if ((m = systemCall.match(line)).hasMatch()) {
            // The system's own text follows the status. When it starts with the no-space message,
            // it becomes the full-disk sentence; otherwise it is quoted as the drive's error.
            plain << (m.captured(1).startsWith("No space left on device")
                          ? tr("The disk is full: no space is left on it.")
                          : tr("The drive could not be reached: %1.").arg(m.captured(1)));
        } else if ((m = readCall.match(line)).hasMatch()) {
            // The status number is turned into the C library's message text with strerror, decoded
            // in the local 8-bit encoding.
            plain << tr("A file could not be read: %1.").arg(QString::fromLocal8Bit(strerror(m.captured(1).toInt())));
        } else {
            // A full disk said in the middle of another line (a file that
            // could not be written) is said first as well.
            if (line.contains("No space left on device"))
                plain << tr("The disk is full: no space is left on it.");
            // A line that was nothing but a location prefix and '!' marks is left empty and
            // dropped.
            line.remove(where);
            while (line.endsWith('!'))
                line.chop(1);
            if (!line.isEmpty())
                rest << line;
        }
    }
    // A full disk named on several lines is said once.
    plain.removeDuplicates();
    rest.removeDuplicates();
    return (plain + rest).join('\n');
}

// What failed, at which step, the engine's own reason, and the log.
QString VKMOutputProgressDlg::FailureText(int errorCode) const
{
    // Built as rich text: the error in bold, then the last step shown, then the plain-words
    // reason, then a link to the log file. A negative code comes from UpdateOutputStatus when no
    // task record ever appeared.
    const QString log = settings_->getLogFileName();
    const QString error = errorCode < 0 ? tr("The output task did not start.") : ErrorText(errorCode);
    QString reason;
    // The reason comes from the converter's task 0 or from the burn job, matching taskKind_. When
    // neither source exists, the reason line is left out.
    if (taskKind_ == 0 && converter_)
        reason = QString::fromUtf8(converter_->GetTaskReason(0));
    else if (taskKind_ == 1 && burnJob_)
        reason = QString::fromUtf8(burnJob_->GetReason()); // the step, the recorder and the drive's answer
    QString html = "<b>" + error.toHtmlEscaped() + "</b>";
    if (!lastStep_.isEmpty())
        html += "<br>" + tr("Failed at: %1").arg(lastStep_.toHtmlEscaped());
    reason = ReasonInPlainWords(reason);
    if (!reason.isEmpty())
        html += "<br>" + tr("Reason: %1").arg(reason.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>"));
    // The href is the fully encoded file URL of the log, and the visible text is the escaped path.
    const QString link = QString("<a href=\"%1\" style=\"color:#000000\">%2</a>")
                             .arg(QUrl::fromLocalFile(log).toString(QUrl::FullyEncoded), log.toHtmlEscaped());
    return html + "<br><br>" + tr("Output task failed,please send the following log file to us<br>%1").arg(link);
}

void VKMOutputProgressDlg::refuseStart(const QString& why)
{
    // The dialog that asked has closed: the user hears why nothing runs, and
    // no refused task is left in the converter to shift the next one's index.
    if (converter_)
        converter_->ClearTasks();
    // Shown over the parent widget, with Ok as the only answer.
    VRichMessageBox box(parentWidget(), QDialogButtonBox::Ok, VRichMessageBox::Critical, VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.setText(why);
    box.exec();
}

// Checks run in order: converter, profile, project file present as a file, task accepted,
// converter started. The first failure refuses with its own message, and refuseStart clears the
// converter's tasks. Rows are set before Start: the burn row shows only for a disc, and the ISO
// row only for an ISO without a disc. For example, disc and iso both true shows Burn and hides
// ISO.
void VKMOutputProgressDlg::slot_StartOutputProject(QString projectFile, IProfile* profile, bool disc, bool iso,
                                                   QString burnerPath)
{
    if (!converter_)
        return refuseStart(tr("The output could not start: the converter is missing."));
    if (!profile)
        return refuseStart(tr("The output could not start: no encoding profile."));
    if (!QFileInfo(projectFile).isFile())
        return refuseStart(tr("The output could not start: the project file %1 is missing.").arg(projectFile));
    if (converter_->AddTask(projectFile.toUtf8().constData(), "", profile, 0, 0) < 0)
        return refuseStart(tr("The output could not start: the converter refused the task."));
    rows_[RowBurn]->setVisible(disc);
    rows_[RowISO]->setVisible(iso && !disc);
    if (!converter_->Start())
        return refuseStart(tr("The output could not start: the converter did not start the task."));
    disc_ = disc;
    iso_ = iso;
    burnerPath_ = burnerPath;
    taskKind_ = 0;
    // Blocks until the dialog closes. startRunning has already reset the run state.
    exec();
}

// Takes the job and keeps it until StopTask or the destructor releases it. A null job or a failed
// Start throws. The engine exception is caught below and reported both to the exception service
// and to the user. Standard and unknown exceptions reach only the service.
void VKMOutputProgressDlg::slot_StartBurnDisc(AVBased::IBurnner* job)
{
    try {
        if (!job)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        burnJob_ = job;
        for (int r : {RowTitle, RowMenu, RowDVD, RowISO})
            rows_[r]->hide();
        rows_[RowBurn]->show();
        disc_ = true;
        iso_ = false;
        // ShowResult uses this path to find the drive to eject. It is empty when no burn task info
        // was set.
        burnerPath_ = burnTaskInfo_ ? burnTaskInfo_->burnerPath : QString();
        if (!job->Start()) {
            // The failed job is dropped and released before the throw, so nothing holds it
            // afterwards.
            burnJob_ = nullptr;
            job->Release();
            ResetView();
            KALVO_THROW(10021013, "fail to start burner", kSource);
        }
        taskKind_ = 1;
        setAbortEnabled(false); // a burn cannot be cancelled, from its first second on
        exec();
    } catch (CBaseException& e) {
        ReportToExceptionService(e);
        refuseStart(tr("The burn could not start: %1").arg(ReasonInPlainWords(QString::fromStdString(e.message()))));
    } catch (std::exception& e) {
        GetKalvoException()->SetError(KALVO_ERR_STD_EXCEPTION, e.what(), __LINE__, kSource);
    } catch (...) {
        GetKalvoException()->SetError(KALVO_ERR_FAILED, "Unknown exception", __LINE__, kSource);
    }
}

void VKMOutputProgressDlg::startRunning()
{
    // -1 means no missing-record wait is running.
    ended_ = false;
    succeeded_ = false;
    noRecordSinceMs_ = -1;
    // Whole seconds since the epoch; each tick subtracts this to show the elapsed time.
    startTime_ = QDateTime::currentSecsSinceEpoch();
    lblElapsedTime_->setText(QString::fromStdString(FormatTimeHms(CBaseTime(0))));
    // Until the first poll, nothing of the last task's end may show.
    lblTitle_->setText(taskKind_ == 1 ? tr("Burning disc...") : tr("Creating DVD..."));
    lblProcessInfo_->setText(QString());
    lastStep_.clear();
    pbProgress_->setValue(0);
    timer_->start(1000);
    movie_->start();
    inhibitor_->Acquire(tr("A DVD is being created or burnt"));
}

// exec and show both pass through startRunning, so every showing starts with a fresh clock, poll,
// spinner and sleep block.
int VKMOutputProgressDlg::exec()
{
    startRunning();
    return QDialog::exec();
}

void VKMOutputProgressDlg::show()
{
    startRunning();
    QDialog::show();
}

void VKMOutputProgressDlg::slot_update_progress_info()
{
    if (taskKind_ == 0)
        UpdateOutputStatus();
    else if (taskKind_ == 1)
        UpdateBurnStatus();
    // For example, a start 125 seconds ago passes 125.0 to the formatter.
    const int64_t seconds = QDateTime::currentSecsSinceEpoch() - startTime_;
    lblElapsedTime_->setText(QString::fromStdString(FormatTimeHms(CBaseTime(static_cast<double>(seconds)))));
}

// setPixmap replaces any movie the label showed, so a row that leaves the running state stops
// animating.
void VKMOutputProgressDlg::setIcon(QLabel* label, int how)
{
    if (how == IconRunning) {
        label->setPixmap(QPixmap());
        label->setMovie(movie_);
        // The skin names the animation when the dialog is first shown,
        // after the first start.
        if (movie_->state() != QMovie::Running)
            movie_->start();
    } else {
        // Clear shows an empty pixmap. Done and error use the skin's pixmaps, which may be null
        // until the skin sets them.
        label->setPixmap(how == IconError ? pixmapError_ : how == IconDone ? pixmapFinish_ : QPixmap());
    }
}

// The Abort button and the window's close button are always switched together.
void VKMOutputProgressDlg::setAbortEnabled(bool on)
{
    btnBox_->button(QDialogButtonBox::Abort)->setEnabled(on);
    setCloseButtonEnabled(on);
}

// Burn steps 1 to 4 have names; any other step gives empty text, which leaves lastStep_ unchanged.
QString VKMOutputProgressDlg::burnStepText(int step) const
{
    switch (step) {
    case 1: return tr("Creating ISO");
    case 2: return tr("Allocating resources");
    case 3: return tr("Erasing disc");
    case 4: return tr("Burning disc");
    default: return QString();
    }
}

// Reads task 0's record. If no record appears for more than kNoRecordLimitMs (30000 ms), the
// output fails with code -1. For example, the first empty poll at time t fails at the first poll
// after t + 30 s.
void VKMOutputProgressDlg::UpdateOutputStatus()
{
    if (ended_ || !converter_)
        return;
    const ConverterTaskInfo* record = converter_->GetTaskInfo(0);
    if (!record) {
        // The task has not shown up yet; give it a while, then say it failed.
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        if (noRecordSinceMs_ < 0)
            noRecordSinceMs_ = now;
        lblTitle_->setText(tr("Creating DVD..."));
        lblProcessInfo_->setText(tr("Starting..."));
        if (now - noRecordSinceMs_ > kNoRecordLimitMs)
            ShowResult(Failed, -1);
        return;
    }
    // A record that shows up clears the wait, so a later gap starts a new 30-second count.
    noRecordSinceMs_ = -1;
    // state is loaded atomically with acquire ordering before stage, step and progress are read.
    const uint32_t state = __atomic_load_n(&record->state, __ATOMIC_ACQUIRE);
    const int stage = record->stage;
    UpdateStepIcons(stage, state == kTaskFailed);
    UpdateStepText(stage, record->burnStep, record->progress);
    // States 0 to 2 are running, 3 aborted, 4 failed and 5 done. ShowResult is called once for the
    // end states; later polls return early on ended_.
    switch (state) {
    case 0:
    case 1:
    case 2: lblTitle_->setText(tr("Creating DVD...")); break;
    case 3:
        lblTitle_->setText(tr("DVD creating aborted!"));
        ShowResult(Canceled, record->error);
        break;
    case 4:
        lblTitle_->setText(tr("DVD creating failed!"));
        ShowResult(Failed, record->error);
        break;
    case 5:
        lblTitle_->setText(tr("DVD created successfully."));
        ShowResult(Success, 0);
        break;
    default: break;
    }
}

// Stages 1 to 3 map to rows 0 to 2. Rows before the current one are done, the current one runs (or
// shows an error if failed), and later rows are clear. At stage 4, the first three rows are done
// and the busy icon goes to ISO when that row shows, else to Burn. A stage of 0 or less clears
// every row; a stage above 4 leaves them unchanged. For example, stage 2 gives Title done, Menu
// running and the rest clear.
void VKMOutputProgressDlg::UpdateStepIcons(int stage, bool failed)
{
    setCloseButtonEnabled(true);
    if (stage > 4)
        return;
    const int busy = failed ? IconError : IconRunning;
    for (int r = RowTitle; r <= RowBurn; ++r) {
        int how = IconClear;
        if (stage >= 1 && stage <= 3)
            how = r < stage - 1 ? IconDone : r == stage - 1 ? busy : IconClear;
        else if (stage == 4) {
            const bool isoShown = !rows_[RowISO]->isHidden();
            if (r <= RowDVD)
                how = IconDone;
            else if (r == RowISO)
                how = isoShown ? busy : IconClear;
            else
                how = isoShown ? IconClear : busy;
        }
        setIcon(stateIcons_[r], how);
    }
    // The close button is enabled at the top of each call and disabled again only for stage 4.
    if (stage == 4)
        setCloseButtonEnabled(false);
}

void VKMOutputProgressDlg::UpdateStepText(int stage, int burnStep, double progress)
{
    // Progress is truncated; 42.7 shows as 42.
    pbProgress_->setValue(static_cast<int>(progress));
    QString text;
    if (stage >= 1 && stage <= 3)
        text = captions_[stage - 1]->text();
    else if (stage == 4) {
        text = burnStepText(burnStep);
        setAbortEnabled(false); // the image and burn stage cannot be cancelled
    }
    // Only non-empty step text is kept, so a failure still names the last step that was known.
    if (!text.isEmpty())
        lastStep_ = text;
    lblProcessInfo_->setText(text);
}

// Same polling as the output path, for the burn job's single row. State 4 shows the error icon;
// any other state keeps the spinner until ShowResult replaces it.
void VKMOutputProgressDlg::UpdateBurnStatus()
{
    if (ended_ || !burnJob_)
        return;
    const AVBased::BurnnerStatus s = AVBased::BurnStatusOf(burnJob_->GetStatus());
    setIcon(stateIcons_[RowBurn], s.state == 4 ? IconError : IconRunning);
    pbProgress_->setValue(static_cast<int>(s.progress));
    // Abort stays disabled on every poll while the burn runs.
    setAbortEnabled(false);
    lblProcessInfo_->setText(burnStepText(s.step));
    if (!burnStepText(s.step).isEmpty())
        lastStep_ = burnStepText(s.step);
    switch (s.state) {
    case 0:
    case 1:
    case 2: lblTitle_->setText(tr("Burning disc...")); break;
    case 3:
        lblTitle_->setText(tr("Disc burning aborted!"));
        ShowResult(Canceled, static_cast<int>(s.error));
        break;
    case 4:
        lblTitle_->setText(tr("Disc burning failed!"));
        ShowResult(Failed, static_cast<int>(s.error));
        break;
    case 5:
        lblTitle_->setText(tr("Disc burning success."));
        ShowResult(Success, 0);
        break;
    default: break;
    }
}

// Runs once per task; ended_ stops repeat calls from later polls or from reject. The spinner is
// stopped and replaced by the outcome icon. Failure shows the rich failure text, and cancel shows
// a warning. Success with shutdown checked stops the task, closes the dialog and emits the
// shutdown signal without a box; any other success shows a plain box.
void VKMOutputProgressDlg::ShowResult(int result, int errorCode)
{
    if (ended_)
        return;
    ended_ = true;
    succeeded_ = result == Success;
    timer_->stop();
    movie_->stop();
    // The step that was running shows how it ended, not the spinner.
    for (QLabel* icon : stateIcons_)
        if (icon->movie())
            setIcon(icon, result == Success ? IconDone : result == Failed ? IconError : IconClear);
    VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Information, VRichMessageBox::Caption);
    setAbortEnabled(true);
    // Nothing is left to abort: the one button now closes the dialog.
    btnBox_->button(QDialogButtonBox::Abort)->setText(tr("Close"));
    if (result == Failed) {
        box.setIcon(VRichMessageBox::Critical);
        box.setVisibleParts(VRichMessageBox::RichText);
        // The stage, the reason and the log path all show: the path breaks
        // anywhere rather than needing a scroll bar.
        if (auto* text = box.findChild<QTextBrowser*>())
            text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box.setRichText(FailureText(errorCode));
        box.setMsgBoxWidth(520);
    } else if (result == Canceled) {
        box.setIcon(VRichMessageBox::Warning);
        box.setText(tr("Output task canceled"));
    } else if (cbxShutDown_->isChecked()) {
        StopTask();
        accept();
        emit signal_shutdownAfterComplete();
        return;
    } else {
        box.setText(tr("Output task complete"));
    }
    box.exec();
    // After the box is dismissed, the drive matching burnerPath_ is ejected. A path that finds no
    // drive ejects nothing.
    if (disc_ && burnnerMgr_) {
        // The tray opens with the finished disc, off the GUI thread.
        if (AVBased::IDevice* drive = burnnerMgr_->GetDeviceByPath(burnerPath_.toUtf8().constData()))
            KMEjectLater(drive);
    }
    // Only success closes the dialog here; after a failure or cancel it stays open so the stage
    // marks show where the task stopped.
    StopTask();
    if (result == Success)
        accept();
}

// The converter is stopped and cleared. The burn job is reset, released and nulled, so later calls
// and the destructor skip it.
void VKMOutputProgressDlg::StopTask()
{
    if (taskKind_ == 0) {
        if (converter_) {
            converter_->Stop(1);
            converter_->ClearTasks();
        }
    } else if (taskKind_ == 1 && burnJob_) {
        burnJob_->Reset();
        burnJob_->Release();
        burnJob_ = nullptr;
    }
    timer_->stop();
    // The stage marks stay until the dialog closes: a failed stage shows
    // where the output stopped.
    // The machine may sleep again.
    inhibitor_->Release();
}

// Ignored while Abort is disabled or a burn is still running. Closes at once when the task has
// ended, when there is no converter, for a burn, or when the converter is not busy. Otherwise it
// asks before cancelling.
void VKMOutputProgressDlg::reject()
{
    if (!btnBox_->button(QDialogButtonBox::Abort)->isEnabled() || (taskKind_ == 1 && !ended_))
        return;
    if (ended_ || !converter_ || taskKind_ != 0 || converter_->IsBusy() == 0)
        return QDialog::reject();
    VRichMessageBox ask(this, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        VRichMessageBox::Caption);
    ask.setDefaultButton(QDialogButtonBox::No);
    ask.setText(tr("Do you want to cancel output?"));
    // Any answer but the accepting one leaves the task running. So does a task that ended while
    // the box was open, since polls keep running during the box.
    if (ask.exec() != 1 || ended_)
        return;
    // Polling stops so that no tick reports the task while the cancel is pending.
    timer_->stop();
    converter_->CancelTask(0);
    // Wait for the task to end, whichever way it ends, with the window still
    // painting; a task that never answers is given up after a while.
    QElapsedTimer waited;
    waited.start();
    // Checks every 100 ms while painting but ignoring user input. Stops when the record is gone,
    // the state has reached kTaskAborted or beyond, or kCancelWaitMs (30 s) has passed.
    for (;;) {
        const ConverterTaskInfo* record = converter_->GetTaskInfo(0);
        const uint32_t state = record ? __atomic_load_n(&record->state, __ATOMIC_ACQUIRE) : 0;
        if (!record || state >= kTaskAborted || waited.elapsed() > kCancelWaitMs)
            break;
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A task that finished or failed before the cancel reached it ended so:
    // what it made stands, and the user hears that.
    const ConverterTaskInfo* record = converter_->GetTaskInfo(0);
    const uint32_t ended = record ? __atomic_load_n(&record->state, __ATOMIC_ACQUIRE) : 0;
    // A task that finished or failed is reported as it really ended; ended_ is still false here,
    // so UpdateOutputStatus reaches ShowResult.
    if (ended == kTaskFinished || ended == kTaskFailed)
        return UpdateOutputStatus();
    lblTitle_->setText(tr("DVD creating aborted!"));
    // ShowResult leaves the dialog open, so QDialog::reject then closes it and done runs.
    ShowResult(Canceled, 0);
    QDialog::reject();
}

// Restores the rows, icons, progress, button and shutdown box to their starting state. taskKind_
// and succeeded_ are left for done to read.
void VKMOutputProgressDlg::ResetView()
{
    burnerPath_.clear();
    disc_ = iso_ = false;
    for (QFrame* row : rows_)
        row->show();
    pbProgress_->setValue(0);
    for (QLabel* icon : stateIcons_)
        setIcon(icon, IconClear);
    setAbortEnabled(true);
    btnBox_->button(QDialogButtonBox::Abort)->setText(tr("Abort"));
    cbxShutDown_->setChecked(false);
}

// Closes the dialog first. Then it stops a task that had not ended, resets the view, and emits the
// finished signal for the task kind. A burn always reports with succeeded_; an output reports only
// when accepted. Media caches are flushed last, when a manager is set.
void VKMOutputProgressDlg::done(int r)
{
    QDialog::done(r);
    if (!ended_) // closed while running: the task ends with the dialog
        StopTask();
    ResetView();
    if (taskKind_ == 1)
        emit signal_burnDiscTaskFinished(succeeded_);
    else if (taskKind_ == 0 && r == QDialog::Accepted)
        emit signal_outputProjectFinished();
    if (mediaManager_)
        mediaManager_->FlushCaches();
}
