/*
 * Edits the chapters of a disc's titles, using a preview player and a marker slider.
 * SetCurrentTitle finds or clones a working copy of a title, plays it, and refreshes the chapter
 * list, the markers and the title switch. Chapters are added one at a time at the player's
 * position, or through DivideTitle, which saves the old chapters and puts them back when the
 * pictures cannot be taken. Copies pile up in copies_ across title switches. accept emits the
 * chapters of each copy for the project title with the same name, and done destroys the copies.
 * While the dialog is shown, a timer keeps the play button, the time label and the slider in step
 * with the player.
 */
#include "VKMChapterSettingDlg.h"

#include "CKMChapterItemDelegate.h"
#include "CUiSeam.h"
#include "VChapterDivideSlider.h"
#include "VKMChapterItem.h"
#include "vkmframeplayer.h"
#include "VRichMessageBox.h"
#include "base_exception.h"
#include "ckmavbasegrappic.h"
#include "ckmeditprocessors.h"
#include "ckmneededfiles.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "kmframedialogtools.h"
#include "kmreleaseinterface.h"
#include "runinbackground.h"
#include "tmp_file.h"
#include "utility.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
// This tag is passed with thrown and caught errors to name where they came from.
const char kSource[] = "MenuEditWidget\\vkmchaptersettingdlg";
// The period, in milliseconds, at which slot_timer_trigger polls the player while the dialog is
// shown.
const int kTimerMs = 233;

// connectSlotsByName joins each on_<name>_<signal> slot to the child with that object name.
// Renaming a widget here silently breaks its slot.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

VKMChapterSettingDlg::VKMChapterSettingDlg(IAVManager* manager, QWidget* parent)
    : VBaseDialog(parent), manager_(manager)
{
    setObjectName("VKMChapterSettingDlg");
    BuildForm();
    // This must come after BuildForm, because only children that already exist get connected.
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    connect(btnBox_, &QDialogButtonBox::accepted, this, &VKMChapterSettingDlg::accept);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &VKMChapterSettingDlg::reject);
    // The delegate starts from the current field values, and the two property setters forward
    // later changes to it.
    delegate_ = new CKMChapterItemDelegate(chapterNameFontSize_, thumbBorderSpacing_, this);
    lstChapters_->setItemDelegate(delegate_);
    lstChapters_->setFocusPolicy(Qt::NoFocus);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &VKMChapterSettingDlg::slot_timer_trigger);
    PreparePreview();
    rbtnInsertbyFile_->setChecked(true);
    // Calling the handler directly sets up the file-mode layout whether or not the toggled signal
    // reached it.
    on_rbtnInsertbyFile_toggled(true);
    Retranslate();
}

VKMChapterSettingDlg::~VKMChapterSettingDlg()
{
    // The player lets go of its source before the copies are destroyed, since the source it holds
    // is one of them.
    player_->OpenSource(nullptr);
    for (CKMTitleItem* copy : copies_)
        copy->Destroy();
    CKMEditProcessors::Detach(player_);
    processors_.reset();
}

void VKMChapterSettingDlg::BuildForm()
{
    QWidget* client = clientArea();
    resize(523, 473);
    auto* vertical = Named(new QVBoxLayout, "verticalLayout");
    vertical->setSpacing(6);
    vertical->setContentsMargins(0, 0, 0, 0);
    auto* upper = Named(new QHBoxLayout, "horizontalLayout");
    upper->setSpacing(8);

    auto* framePlayer = Named(new QFrame(client), "framePlayer");
    auto* playerColumn = Named(new QVBoxLayout(framePlayer), "verticalLayout_2");
    playerColumn->setSpacing(4);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    lblTitleName_ = Named(new QLabel(framePlayer), "lblTitleName");
    lblTitleName_->setAlignment(Qt::AlignCenter);
    player_ = Named(new VKMFramePlayer(framePlayer), "frmContent");
    player_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    player_->setMinimumSize(320, 240);
    playerColumn->addWidget(lblTitleName_);
    playerColumn->addWidget(player_, 1);
    auto* framePlayControl = Named(new QFrame(framePlayer), "framePlayControl");
    auto* controlColumn = Named(new QVBoxLayout(framePlayControl), "verticalLayout_3");
    controlColumn->setSpacing(2);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    sldPlayer_ = Named(new VChapterDivideSlider(framePlayControl), "sldPlayer");
    sldPlayer_->setOrientation(Qt::Horizontal);
    controlColumn->addWidget(sldPlayer_);
    auto* frameTool = Named(new QFrame(framePlayControl), "frameTool");
    auto* toolRow = Named(new QHBoxLayout(frameTool), "horizontalLayout_2");
    toolRow->setSpacing(6);
    toolRow->setContentsMargins(0, 0, 0, 0);
    btnPlay_ = Named(new QToolButton(frameTool), "btnPlay");
    btnPlay_->setCheckable(true);
    btnStop_ = Named(new QToolButton(frameTool), "btnStop");
    btnNextFrame_ = Named(new QToolButton(frameTool), "btnNextFrame");
    lblPlayTime_ = Named(new QLabel(frameTool), "lblPlayTime");
    btnInsert_ = Named(new QPushButton(frameTool), "btnInsert");
    toolRow->addWidget(btnPlay_);
    toolRow->addWidget(btnStop_);
    toolRow->addWidget(btnNextFrame_);
    toolRow->addStretch(1);
    toolRow->addWidget(lblPlayTime_);
    toolRow->addWidget(btnInsert_);
    controlColumn->addWidget(frameTool);
    playerColumn->addWidget(framePlayControl);
    upper->addWidget(framePlayer, 1);

    auto* frameOperation = Named(new QFrame(client), "frameOperation");
    frameOperation->setFixedWidth(220);
    auto* operationColumn = Named(new QVBoxLayout(frameOperation), "verticalLayout_4");
    operationColumn->setSpacing(6);
    operationColumn->setContentsMargins(0, 0, 0, 0);
    lstChapters_ = Named(new QListWidget(frameOperation), "lstChapters");
    lstChapters_->setUniformItemSizes(true);
    lstChapters_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    operationColumn->addWidget(lstChapters_, 1);
    auto* frameAutoInsert = Named(new QFrame(frameOperation), "frameAutoInsert");
    auto* grid = Named(new QGridLayout(frameAutoInsert), "gridLayout");
    grid->setSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    lblAutoInsert_ = Named(new QLabel(frameAutoInsert), "lblAutoInsert");
    rbtnInsertbyFile_ = Named(new QRadioButton(frameAutoInsert), "rbtnInsertbyFile");
    btnInsertbyFile_ = Named(new QToolButton(frameAutoInsert), "btnInsertbyFile");
    rbtnInsertByDuration_ = Named(new QRadioButton(frameAutoInsert), "rbtnInsertByDuration");
    tEdtDuration_ = Named(new QTimeEdit(frameAutoInsert), "tEdtDuration");
    tEdtDuration_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tEdtDuration_->setAlignment(Qt::AlignCenter);
    btnInsertByDuration_ = Named(new QToolButton(frameAutoInsert), "btnInsertByDuration");
    rbtnInsertEvenly_ = Named(new QRadioButton(frameAutoInsert), "rbtnInsertEvenly");
    spbChapterCount_ = Named(new QSpinBox(frameAutoInsert), "spbChapterCount");
    spbChapterCount_->setRange(1, 50);
    spbChapterCount_->setAlignment(Qt::AlignCenter);
    btnInsertEvenly_ = Named(new QToolButton(frameAutoInsert), "btnInsertEvenly");
    grid->addWidget(lblAutoInsert_, 0, 0, 1, 3);
    grid->addWidget(rbtnInsertbyFile_, 1, 0, 1, 2);
    grid->addWidget(btnInsertbyFile_, 1, 2);
    grid->addWidget(rbtnInsertByDuration_, 2, 0);
    grid->addWidget(tEdtDuration_, 2, 1);
    grid->addWidget(btnInsertByDuration_, 2, 2);
    grid->addWidget(rbtnInsertEvenly_, 3, 0);
    grid->addWidget(spbChapterCount_, 3, 1);
    grid->addWidget(btnInsertEvenly_, 3, 2);
    operationColumn->addWidget(frameAutoInsert);
    upper->addWidget(frameOperation);
    vertical->addLayout(upper, 1);

    // The group keeps the three modes exclusive.
    btnAutoInsert_ = new QButtonGroup(this);
    btnAutoInsert_->setObjectName(QStringLiteral("btnAutoInsert"));
    btnAutoInsert_->addButton(rbtnInsertbyFile_);
    btnAutoInsert_->addButton(rbtnInsertByDuration_);
    btnAutoInsert_->addButton(rbtnInsertEvenly_);

    auto* bottom = Named(new QHBoxLayout, "horizontalLayout_3");
    auto* frameSwitch = Named(new QFrame(client), "frameSwitch");
    auto* switchRow = Named(new QHBoxLayout(frameSwitch), "horizontalLayout_4");
    switchRow->setSpacing(4);
    switchRow->setContentsMargins(0, 0, 0, 0);
    btnPreTitle_ = Named(new QToolButton(frameSwitch), "btnPreTitle");
    btnPreTitle_->setArrowType(Qt::LeftArrow);
    lblSwitch_ = Named(new QLabel(frameSwitch), "lblSwitch");
    btnNextTitle_ = Named(new QToolButton(frameSwitch), "btnNextTitle");
    btnNextTitle_->setArrowType(Qt::RightArrow);
    switchRow->addWidget(btnPreTitle_);
    switchRow->addWidget(lblSwitch_);
    switchRow->addWidget(btnNextTitle_);
    bottom->addWidget(frameSwitch);
    bottom->addStretch(1);
    btnBox_ = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client), "btnBox");
    bottom->addWidget(btnBox_);
    vertical->addLayout(bottom);
    setClientLayout(vertical);
}

void VKMChapterSettingDlg::PreparePreview()
{
    processors_ = std::make_unique<CKMEditProcessors>(manager_);
    processors_->AttachTo(player_);
    // Driver mode 1 and the attached processors are set before any title opens.
    player_->SetDriverMode(1);
    player_->SetShowResult(true);
    player_->AttachWindow();
    // The slider runs from 0 to 2000. on_btnInsert_clicked and slot_timer_trigger use the same
    // 2000 scale.
    sldPlayer_->setRange(0, 2000);
}

void VKMChapterSettingDlg::Retranslate()
{
    btnStop_->setToolTip(tr("Stop"));
    btnNextFrame_->setToolTip(tr("Next Frame"));
    lblPlayTime_->setText(tr("00:00:00/00:00:00"));
    btnInsert_->setText(tr("Insert chapter"));
    lblAutoInsert_->setText(tr("Auto insert chapter"));
    rbtnInsertbyFile_->setText(tr("By file(s)"));
    btnInsertbyFile_->setText(tr("OK"));
    rbtnInsertByDuration_->setText(tr("By length"));
    btnInsertByDuration_->setText(tr("OK"));
    rbtnInsertEvenly_->setText(tr("By number"));
    btnInsertEvenly_->setText(tr("OK"));
    btnPreTitle_->setToolTip(tr("Previous Title"));
    btnNextTitle_->setToolTip(tr("Next Title"));
    setWindowTitle(tr("Create Chapter"));
    btnPlay_->setToolTip(btnPlay_->isChecked() ? tr("Pause") : tr("Play"));
}

bool VKMChapterSettingDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return VBaseDialog::event(e);
}

void VKMChapterSettingDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    // Each showing starts from a one-minute interval and three chapters.
    tEdtDuration_->setTime(QTime(0, 1, 0));
    spbChapterCount_->setValue(3);
    // The timer runs only while the dialog is shown, and hideEvent stops it.
    timer_->start(kTimerMs);
}

void VKMChapterSettingDlg::hideEvent(QHideEvent* e)
{
    VBaseDialog::hideEvent(e);
    timer_->stop();
}

void VKMChapterSettingDlg::setChapterNameFontSize(int size)
{
    chapterNameFontSize_ = size;
    // Before the delegate exists only the field is stored, and the constructor passes the field to
    // the delegate.
    if (delegate_)
        delegate_->SetChapterNameFontSize(size);
}

void VKMChapterSettingDlg::setThumbBorderSpacing(int spacing)
{
    thumbBorderSpacing_ = spacing;
    if (delegate_)
        delegate_->SetThumbBorderSpacing(spacing);
}

void VKMChapterSettingDlg::SetCurrentTitle(CKMTitleItem* title)
{
    if (!title)
        return;
    // Copies are matched by name, so edits to a title survive switching away and back within one
    // session. A title's first visit clones it.
    current_ = nullptr;
    for (CKMTitleItem* copy : copies_)
        if (copy->GetName() == title->GetName()) {
            current_ = copy;
            break;
        }
    if (!current_) {
        current_ = title->Clone();
        copies_.push_back(current_);
    }
    // The title plays composed as the disc has it: every source in its own
    // shape between the bars the disc gives it, at the disc's shape, as
    // playback crosses from one source into the next. Played source by
    // source, the picture keeps the shape of the first source's frame.
    current_->SetMode(1);
    // The player plays the copy, so the project's title stays untouched until accept.
    player_->OpenSource(current_);
    RefreshChapterList();
    RefreshMarkers();
    RefreshTitleSwitch();
    // Files that cannot be read play as black; the user hears which, once
    // the dialog is up.
    const QStringList unreadable = CKMNeededFiles::UnreadableOfTitle(current_);
    // The message text is built now and captured. The zero-delay shot shows the box from the event
    // loop, after the dialog is up.
    if (!unreadable.isEmpty())
        QTimer::singleShot(0, this, [this, text = CKMNeededFiles::UnreadableText(current_->GetName(), unreadable)] {
            ShowRefusal(text);
        });
}

double VKMChapterSettingDlg::TitleSeconds() const
{
    // Returns 0 with no title. Callers treat a length of 0 or less as "no length".
    return current_ ? current_->GetDuration()->GetSeconds() : 0.0;
}

void VKMChapterSettingDlg::RefreshChapterList()
{
    lstChapters_->clear();
    if (!current_)
        return;
    int row = 0;
    for (CKMChapterItem* chapter : current_->GetChapterList()) {
        auto* item = new VKMChapterItem;
        item->SetChapter(chapter);
        // The delegate draws a 4:3 thumbnail inside 8-pixel insets.
        item->setSizeHint(QSize(0, 80));
        lstChapters_->insertItem(row++, item);
    }
}

void VKMChapterSettingDlg::RefreshMarkers()
{
    QList<double> markers;
    const double length = TitleSeconds();
    // A title without length has nowhere to put a marker.
    if (current_ && length > 0.0)
        for (CKMChapterItem* chapter : current_->GetChapterList())
            markers << chapter->GetStartTime().GetSeconds() / length;
    sldPlayer_->SetMarkers(markers);
    sldPlayer_->update();
}

int VKMChapterSettingDlg::CurrentTitleIndex(std::vector<CKMTitleItem*>& titles)
{
    titles.clear();
    if (!project_ || !current_)
        return -1;
    // The index compares the project's own title, found by the copy's name, with the non-empty
    // titles. It is -1 with no project, no current copy, or no match.
    project_->GetNonEmptyTitles(titles);
    CKMTitleItem* own = project_->FindTitleByName(current_->GetName());
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == own)
            return static_cast<int>(i);
    return -1;
}

void VKMChapterSettingDlg::RefreshTitleSwitch()
{
    std::vector<CKMTitleItem*> titles;
    // The count is one-based. For example, index 2 of 5 titles shows "3/5" with both buttons
    // enabled, and the first title disables the previous button.
    const int i = CurrentTitleIndex(titles) + 1;
    const int n = static_cast<int>(titles.size());
    lblSwitch_->setText(QString("%1/%2").arg(i).arg(n));
    btnPreTitle_->setEnabled(i != 1);
    btnNextTitle_->setEnabled(i != n);
    lblTitleName_->setText(current_ ? current_->GetName() : QString());
}

void VKMChapterSettingDlg::on_btnPreTitle_clicked()
{
    std::vector<CKMTitleItem*> titles;
    const int index = CurrentTitleIndex(titles);
    // The neighbour passed on is the project's title, so SetCurrentTitle reuses its copy or clones
    // a new one.
    if (index > 0)
        SetCurrentTitle(titles[index - 1]);
}

void VKMChapterSettingDlg::on_btnNextTitle_clicked()
{
    std::vector<CKMTitleItem*> titles;
    const int index = CurrentTitleIndex(titles);
    if (index >= 0 && index < static_cast<int>(titles.size()) - 1)
        SetCurrentTitle(titles[index + 1]);
}

bool VKMChapterSettingDlg::ConfirmDivision()
{
    VRichMessageBox box(this, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::Yes);
    box.setText(tr("Will remove all existing chapters markers,continue?"));
    // Returns true only when exec returns Accepted. Callers stop before any change otherwise.
    return box.exec() == QDialog::Accepted;
}

void VKMChapterSettingDlg::ShowRefusal(const QString& text)
{
    VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.setText(text);
    box.exec();
}

void VKMChapterSettingDlg::on_rbtnInsertbyFile_toggled(bool checked)
{
    if (!checked)
        return;
    // Each mode shows only its own OK button and enables only its own input. The other two
    // handlers mirror this.
    btnInsertbyFile_->setVisible(true);
    btnInsertByDuration_->setVisible(false);
    btnInsertEvenly_->setVisible(false);
    tEdtDuration_->setEnabled(false);
    spbChapterCount_->setEnabled(false);
}

void VKMChapterSettingDlg::on_rbtnInsertByDuration_toggled(bool checked)
{
    if (!checked)
        return;
    btnInsertByDuration_->setVisible(true);
    tEdtDuration_->setEnabled(true);
    btnInsertbyFile_->setVisible(false);
    btnInsertEvenly_->setVisible(false);
    spbChapterCount_->setEnabled(false);
}

void VKMChapterSettingDlg::on_rbtnInsertEvenly_toggled(bool checked)
{
    if (!checked)
        return;
    btnInsertEvenly_->setVisible(true);
    spbChapterCount_->setEnabled(true);
    btnInsertbyFile_->setVisible(false);
    btnInsertByDuration_->setVisible(false);
    tEdtDuration_->setEnabled(false);
}

void VKMChapterSettingDlg::on_btnInsertbyFile_clicked()
{
    // If the user declines, the chapters are left unchanged.
    if (!current_ || !ConfirmDivision())
        return;
    // Each chapter's picture is the title's at the start of its source as
    // the disc shows it, not the source's own thumbnail: a 4:3 source's
    // picture on a 16:9 disc has its bars, like the other divisions'.
    DivideTitle([this] { current_->MakeChaptersPerSource(); });
}

void VKMChapterSettingDlg::on_btnInsertByDuration_clicked()
{
    if (!current_ || !ConfirmDivision())
        return;
    const double length = TitleSeconds();
    const double interval = KMTimeEditSeconds(tEdtDuration_->time());
    // For example, 00:00:01 gives 1.0, which is under 1.05 and refused. An interval equal to the
    // title's length passes.
    if (interval < 1.05) {
        ShowRefusal(tr("The time interval between chapters must be longer than or equal to 1s"));
        return;
    }
    if (interval > length) {
        ShowRefusal(tr("The time interval between chapters must be shorter than title duration"));
        return;
    }
    DivideTitle([this, interval] { current_->MakeChaptersByInterval(interval); });
}

void VKMChapterSettingDlg::on_btnInsertEvenly_clicked()
{
    if (!current_ || !ConfirmDivision())
        return;
    const int n = spbChapterCount_->value();
    // For example, three chapters of a 90 s title gives 30 s, while three of a 2 s title gives
    // about 0.67 and is refused.
    const double interval = n > 0 ? TitleSeconds() / n : 0.0;
    // Also refuses a title without length.
    if (interval < 1.05) {
        ShowRefusal(tr("The time interval between chapters must be longer than or equal to 1s"));
        return;
    }
    DivideTitle([this, n] { current_->MakeChaptersByCount(n); });
}

QSize VKMChapterSettingDlg::ThumbnailSize() const
{
    // 720 by 540 is 4:3, and 720 by 404 is close to 16:9.
    return QSize(720, current_ && current_->GetWideFlag() ? 404 : 540);
}

void VKMChapterSettingDlg::DivideTitle(const std::function<void()>& divide)
{
    // The snapshot holds owned copies of the current chapters. list holds their addresses for
    // MakeChaptersFromList, and both live until this method returns.
    std::vector<std::unique_ptr<CKMChapterItem>> before;
    CKMChapterItemList_t list;
    for (CKMChapterItem* chapter : current_->GetChapterList()) {
        before.push_back(std::make_unique<CKMChapterItem>(*chapter));
        list.push_back(before.back().get());
    }
    // divide replaces the chapters, then pictures are taken for every new chapter. On failure the
    // saved list is restored.
    divide();
    const QString failure = MakeThumbnails();
    if (!failure.isEmpty())
        current_->MakeChaptersFromList(list);
    RefreshChapterList();
    RefreshMarkers();
    if (!failure.isEmpty())
        ShowRefusal(failure);
}

QString VKMChapterSettingDlg::MakeThumbnails()
{
    // An empty string means success, and so does having no title.
    if (!current_)
        return QString();
    const CKMChapterItemList_t chapters = current_->GetChapterList();
    std::vector<int32_t> starts;
    // The starts follow the chapters' order, so made[i] belongs to chapters[i].
    for (CKMChapterItem* chapter : chapters)
        starts.push_back(chapter->GetStartTime().GetMilliseconds());
    // Every picture is made before any chapter takes one, so a failure
    // part of the way leaves no chapter with a picture of this run.
    std::vector<QString> made;
    const QString failure = GrabDiscPictures(starts, &made);
    if (!failure.isEmpty())
        return failure;
    for (size_t i = 0; i < chapters.size(); ++i)
        chapters[i]->SetThumbnailFile(made[i]);
    return QString();
}

QString VKMChapterSettingDlg::GrabDiscPictures(const std::vector<int32_t>& timesMs, std::vector<QString>* made)
{
    made->clear();
    // The pictures come from a copy composed as the disc's title is, so a
    // 4:3 source on a 16:9 disc keeps its shape between bars, as on the
    // disc; a copy of its own, as the preview's player holds the title's.
    struct Destroy {
        void operator()(CKMTitleItem* title) const { title->Destroy(); }
    };
    // The clone is freed through Destroy, not delete.
    std::unique_ptr<CKMTitleItem, Destroy> composed;
    IAVPlaySource* source = nullptr;
    std::unique_ptr<CKMAVBaseGrapPic> grabber;
    QString failure;
    try {
        composed.reset(current_->Clone());
        composed->SetMode(1);
        // Any null step throws, and the catch below turns that into the "could not be opened"
        // message.
        IAVSource* opened = composed->OpenSource() ? composed->GetOpenedSource() : nullptr;
        source = opened ? opened->CreatePlaySource(0, 0, 0) : nullptr;
        if (!source)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        grabber.reset(new CKMAVBaseGrapPic(source, false));
        const std::string folder = GetAppTempDir();
        const QSize size = ThumbnailSize();
        // Decoding and saving run off the GUI thread: twenty chapters of an
        // HD title would otherwise hold the window for seconds.
        int32_t failedMs = -1;
        RunInBackground([&] {
            for (int32_t ms : timesMs) {
                bool taken = false;
                try {
                    KalvoBased::CTmpFile file(folder, ".png");
                    // The path is recorded before the grab, so a file from a failed step is also
                    // removed in the cleanup below.
                    made->push_back(QString::fromStdString(file.GetFileName()));
                    taken = grabber->GrabFrame(ms) &&
                            grabber->SaveImage(file.GetFileName().c_str(), 5, size.width(), size.height());
                }
                // An exception leaves taken false, so it counts as a failure at that time.
                KALVO_CATCH_ALL(kSource)
                if (!taken) {
                    // The first failure ends the loop, and later times are not tried.
                    failedMs = ms;
                    break;
                }
            }
        });
        if (failedMs >= 0)
            failure = tr("The picture of the chapter at %1 could not be taken from the title's video. "
                         "The chapters are left as they were.")
                          .arg(QString::fromStdString(FormatTimeHms(CBaseTime(failedMs / 1000.0))));
    } catch (...) {
        KalvoBased::ReportCurrentException(__LINE__, kSource);
        failure = tr("The title's video could not be opened for the chapter pictures. "
                     "The chapters are left as they were.");
    }
    // The release runs in order: the grabber before the source it reads, then the source before
    // the copy that opened it.
    grabber.reset();
    KMReleaseInterface(source);
    composed.reset();
    // On failure every file made so far is removed and the list emptied, so callers see no
    // pictures.
    if (!failure.isEmpty()) {
        for (const QString& path : *made)
            QFile::remove(path);
        made->clear();
    }
    return failure;
}

void VKMChapterSettingDlg::on_btnInsert_clicked()
{
    // With no title or an empty player, no chapter is added and only the markers are redrawn.
    if (!current_ || player_->IsEmpty()) {
        RefreshMarkers();
        return;
    }
    const uint32_t positionMs = static_cast<uint32_t>(player_->GetPositionMs());
    const CBaseTime t = positionMs / 1000.0;
    for (CKMChapterItem* chapter : current_->GetChapterList()) {
        const int64_t gap = static_cast<int64_t>(chapter->GetStartTime().GetMilliseconds()) - t.GetMilliseconds();
        // A new chapter within 1 s of an existing one is refused. For example, with a chapter at
        // 10.000 s, a position of 10.800 s gives a gap of 800 ms and nothing is added.
        if (std::llabs(gap) < 1000)
            return;
    }
    auto* chapter = new CKMChapterItem;
    chapter->SetStartTime(t);
    // The shown frame as the disc shows it; without it the chapter has no
    // picture, as before.
    std::vector<QString> made;
    // A failed picture does not stop the insert.
    if (GrabDiscPictures({static_cast<int32_t>(positionMs)}, &made).isEmpty())
        chapter->SetThumbnailFile(made.front());
    current_->AddChapter(chapter);
    RefreshChapterList();
    // The marker comes from the slider value on the 2000 scale. RefreshMarkers then rebuilds the
    // markers from the chapter list.
    sldPlayer_->AddMarker(static_cast<double>(sldPlayer_->value()) / 2000.0);
    RefreshMarkers();
}

void VKMChapterSettingDlg::on_sldPlayer_valueChanged(int value)
{
    const int maximum = sldPlayer_->maximum();
    // r is the slider's fraction of its range, and 0 when the range is empty.
    const double r = maximum > 0 ? static_cast<double>(value) / maximum : 0.0;
    const int state = player_->GetRunState();
    if (player_->IsEmpty())
        return;
    const double lengthMs = player_->GetDuration().GetMilliseconds();
    const int64_t target = static_cast<int64_t>(lengthMs * r);
    // The threshold is an eighth of the handle's share of the length. For example, 120000 ms with
    // a handle ratio of 0.05 gives 750 ms, and a target that close to the current position causes
    // no seek.
    const double threshold = lengthMs * sldPlayer_->GetHandleRatio() * 0.125;
    if (std::fabs(static_cast<double>(target - player_->GetPositionMs())) < threshold)
        return;
    player_->Seek(static_cast<uint32_t>(target));
    // The state is read before the seek. A state of 0, which the timer shows as a checked play
    // button, gets Play again after the seek.
    if (state == 0)
        player_->Play();
}

void VKMChapterSettingDlg::on_sldPlayer_sliderMoved(int value)
{
    // Dragging and other value changes share one handler.
    on_sldPlayer_valueChanged(value);
}

void VKMChapterSettingDlg::slot_timer_trigger()
{
    // The state is read before a stop at the end of the media. State 0 checks the play button,
    // states 1 to 3 uncheck it, and other states leave it as it is.
    const int state = player_->GetRunState();
    if (player_->IsEndOfMedia())
        player_->Stop();
    if (state == 0)
        btnPlay_->setChecked(true);
    else if (state >= 1 && state <= 3)
        btnPlay_->setChecked(false);
    const CBaseTime length = player_->GetDuration();
    const CBaseTime position = player_->GetPositionMs() / 1000.0;
    lblPlayTime_->setText(KMPlayTimeText(position, length));
    // The position is mapped onto the same 2000 scale as the slider's range.
    sldPlayer_->setSliderPosition(KMSliderPosition(position, length, 2000));
}

void VKMChapterSettingDlg::on_btnPlay_clicked(bool checked)
{
    // clicked carries the new checked state, so checked means the user asked to play.
    if (checked)
        player_->Play();
    else
        player_->Pause();
}

void VKMChapterSettingDlg::on_btnPlay_toggled(bool checked)
{
    btnPlay_->setToolTip(checked ? tr("Pause") : tr("Play"));
}

void VKMChapterSettingDlg::on_btnStop_clicked()
{
    player_->Stop();
}

void VKMChapterSettingDlg::on_btnNextFrame_clicked()
{
    player_->RefreshFrame();
}

int VKMChapterSettingDlg::exec()
{
    // The modal run goes through CUiSeam::execDialog, with QDialog::exec passed in as the
    // callable.
    return CUiSeam::execDialog(this, [this] { return QDialog::exec(); });
}

void VKMChapterSettingDlg::accept()
{
    // Every copy with a matching project title is emitted, even if it is unchanged. With no
    // project nothing is emitted. This runs before QDialog::accept, because done destroys the
    // copies whose chapter lists are passed here.
    if (project_)
        for (CKMTitleItem* copy : copies_)
            if (CKMTitleItem* own = project_->FindTitleByName(copy->GetName()))
                emit signal_setTitleChapters(own, copy->GetChapterList());
    QDialog::accept();
}

void VKMChapterSettingDlg::done(int result)
{
    QDialog::done(result);
    // The player lets go of the copy before the copies are destroyed. The list items point at the
    // copies' chapters, so they are cleared too. Emptying copies_ keeps the destructor's loop from
    // destroying a copy twice.
    player_->OpenSource(nullptr);
    current_ = nullptr;
    for (CKMTitleItem* copy : copies_)
        copy->Destroy();
    copies_.clear();
    lstChapters_->clear();
}
