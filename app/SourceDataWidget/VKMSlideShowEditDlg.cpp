/*
 * Edits a slideshow group through a clone of it: SetPicGroup clones the group and the editing
 * works on workingCopy_, which stays until the next SetPicGroup or the destructor. The preview has
 * two faces in one layout slot, the slide canvas for editing and the frame player for playing,
 * swapped by ShowSlideEditor. slot_check_framePlayer polls the player while the dialog is shown
 * and picks the face, the play button's state, the time label and whether the editing controls are
 * enabled. ReleasePreview detaches both players from their sources and must run before the copy
 * they play is deleted.
 */
#include "VKMSlideShowEditDlg.h"

#include "VKMPicListItem.h"

#include "CKMPicListItemDelegate.h"
#include "CUiSeam.h"
#include "colorlisteditor.h"
#include "vkmframeplayer.h"
#include "VKMPicEditWidget.h"
#include "VKMVideoTrimBar.h"
#include "vplayerslider.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "cbasetime.h"
#include "ckmmusicplayer.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "kmaudioeffectcontext.h"
#include "kmslideshowform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// The transition names, in the order of their stored values.
const char* const kTransitionNames[] = {
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "none"),  QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "fade"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "move"),  QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "roll"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "clock"), QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "turn"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "closedoor"), QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "shutter")};

// Font sizes offered in cbxSize, added in this order, so combo index i shows kSizes[i].
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 30, 32, 36, 40, 44, 48, 54, 60, 66, 72};

// Creates a widget under parent with an object name; the names matter, since connectSlotsByName
// wires each on_<name>_<signal> slot to the child of that name.
template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFrame* PlainFrame(QWidget* parent, const char* name)
{
    auto* f = Named<QFrame>(parent, name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

} // namespace

using namespace KMSlideShowForm;

// The order is needed: setupUi creates the named children before connectSlotsByName looks them up,
// InitPlayers takes the frmContent that setupUi made, and retranslate runs last to set every text
// and tooltip once the combos are filled.
VKMSlideShowEditDlg::VKMSlideShowEditDlg(IAVManager* manager, QWidget* parent)
    : VBaseDialog(parent, VBaseDialog::kDialogFlags), mediaManager_(manager)
{
    setObjectName("VKMSlideShowEditDlg");
    settings_ = CAppSetting::instance();
    ui_ = new Form();
    setupUi();
    QMetaObject::connectSlotsByName(this);
    setMinMaxButtonsHidden(true);
    connect(ui_->btnBox, &QDialogButtonBox::accepted, this, &VKMSlideShowEditDlg::accept);
    connect(ui_->btnBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (int size : kSizes)
        ui_->cbxSize->addItem(QString::number(size));
    ui_->tbEdit->setCurrentIndex(0);
    InitEffectCombo();
    InitPicList();
    InitPlayers();
    retranslate();
}

// ReleasePreview goes first, so no player still holds the copy when it is deleted.
VKMSlideShowEditDlg::~VKMSlideShowEditDlg()
{
    ReleasePreview();
    delete workingCopy_;
    workingCopy_ = nullptr;
    // The frame player's audio goes through the effect context: the player
    // goes first, then the context it used.
    delete framePlayer_;
    framePlayer_ = nullptr;
    // framePlayer_ is this same widget, deleted just above: the form's pointer is cleared so
    // nothing reaches the freed widget through it.
    ui_->frmContent = nullptr;
    delete audioEffect_;
    delete ui_;
    delete listDelegate_;
}

void VKMSlideShowEditDlg::setupUi()
{
    QWidget* client = clientArea();
    // The dialog is made 32 pixels taller than its client area; both start 883 wide.
    client->resize(883, 601);
    resize(883, 601 + 32);
    Form& f = *ui_;

    f.frmPreview = PlainFrame(client, "frmPreview");
    f.frame = PlainFrame(f.frmPreview, "frame");
    f.layoutPreview = new QHBoxLayout(f.frame);
    f.layoutPreview->setObjectName("layoutPreview");
    f.layoutPreview->setContentsMargins(0, 0, 0, 0);
    f.frmPicEditor = Named<VKMPicEditWidget>(f.frame, "frmPicEditor");
    // Made hidden and kept out of layoutPreview: ShowSlideEditor puts it in the layout in place of
    // the canvas while the show plays.
    f.frmContent = Named<VKMFramePlayer>(f.frame, "frmContent");
    f.frmContent->hide();
    f.layoutPreview->addWidget(f.frmPicEditor);

    f.frmPlayControl = PlainFrame(f.frmPreview, "frmPlayControl");
    f.sldPlayer = Named<VPlayerSlider>(f.frmPlayControl, "sldPlayer");
    f.sldPlayer->setOrientation(Qt::Horizontal);
    f.btnPlay = Named<QToolButton>(f.frmPlayControl, "btnPlay");
    f.btnPlay->setCheckable(true);
    f.btnStop = Named<QToolButton>(f.frmPlayControl, "btnStop");
    f.septateLine = Named<QFrame>(f.frmPlayControl, "septateLine");
    f.septateLine->setFrameShape(QFrame::VLine);
    f.septateLine->setFrameShadow(QFrame::Sunken);
    f.btnAntiClockWise = Named<QToolButton>(f.frmPlayControl, "btnAntiClockWise");
    f.btnClockwise = Named<QToolButton>(f.frmPlayControl, "btnClockwise");
    f.lblPlayTime = Named<QLabel>(f.frmPlayControl, "lblPlayTime");
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(f.btnPlay), static_cast<QWidget*>(f.btnStop),
                       static_cast<QWidget*>(f.septateLine), static_cast<QWidget*>(f.btnAntiClockWise),
                       static_cast<QWidget*>(f.btnClockwise)})
        controls->addWidget(w);
    controls->addStretch();
    controls->addWidget(f.lblPlayTime);
    // Room for the longest reading (a transition's, to the millisecond), so
    // the label neither cuts it nor jumps as the readings change.
    f.lblPlayTime->setMinimumWidth(f.lblPlayTime->fontMetrics().horizontalAdvance("00:00:00.000/00:00:00.000") + 2);
    f.lblPlayTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* playLayout = new QVBoxLayout(f.frmPlayControl);
    playLayout->setContentsMargins(6, 4, 6, 4);
    playLayout->setSpacing(2);
    playLayout->addWidget(f.sldPlayer);
    playLayout->addLayout(controls);
    auto* previewLayout = new QVBoxLayout(f.frmPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(f.frame, 1);
    previewLayout->addWidget(f.frmPlayControl);

    // Transition tab.
    f.tbEdit = Named<QTabWidget>(client, "tbEdit");
    // Created without a parent; addTab below makes the tab widget its parent.
    f.tab_2 = Named<QWidget>(nullptr, "tab_2");
    f.label_6 = Named<QLabel>(f.tab_2, "label_6");
    f.sbDuration = Named<QSpinBox>(f.tab_2, "sbDuration");
    // Photo duration and transition duration are whole numbers from 1 to 99.
    f.sbDuration->setRange(1, 99);
    f.btnDefault = Named<QPushButton>(f.tab_2, "btnDefault");
    f.btnEffectApply = Named<QPushButton>(f.tab_2, "btnEffectApply");
    f.label_7 = Named<QLabel>(f.tab_2, "label_7");
    f.cbxEffect = Named<QComboBox>(f.tab_2, "cbxEffect");
    f.label_8 = Named<QLabel>(f.tab_2, "label_8");
    f.sbTrDuration = Named<QSpinBox>(f.tab_2, "sbTrDuration");
    f.sbTrDuration->setRange(1, 99);
    auto* transition = new QGridLayout(f.tab_2);
    transition->setHorizontalSpacing(6);
    transition->setVerticalSpacing(0);
    transition->addWidget(f.label_6, 0, 0);
    transition->addWidget(f.sbDuration, 0, 1);
    // The empty stretch column pushes Default and Apply to all to the right edge.
    transition->setColumnStretch(4, 1);
    transition->addWidget(f.btnDefault, 0, 5);
    transition->addWidget(f.btnEffectApply, 0, 6);
    transition->addWidget(f.label_7, 1, 0);
    transition->addWidget(f.cbxEffect, 1, 1);
    transition->addWidget(f.label_8, 1, 2);
    transition->addWidget(f.sbTrDuration, 1, 3);

    // Text tab.
    f.tabText = Named<QWidget>(nullptr, "tab");
    f.label = Named<QLabel>(f.tabText, "label");
    f.edtText = Named<QTextEdit>(f.tabText, "edtText");
    f.edtText->setAcceptRichText(false);
    f.edtText->setMinimumWidth(160);
    f.label_2 = Named<QLabel>(f.tabText, "label_2");
    f.cbxFont = Named<QFontComboBox>(f.tabText, "cbxFont");
    f.cbxFont->setMaximumWidth(170);
    f.label_4 = Named<QLabel>(f.tabText, "label_4");
    f.cbxSize = Named<QComboBox>(f.tabText, "cbxSize");
    f.cbxSize->setMaximumWidth(64);
    f.label_3 = Named<QLabel>(f.tabText, "label_3");
    f.cbxColor = Named<ColorListEditor>(f.tabText, "cbxColor");
    f.cbxColor->setMaximumWidth(170);
    f.label_5 = Named<QLabel>(f.tabText, "label_5");
    f.btnBold = Named<QToolButton>(f.tabText, "btnBold");
    f.btnItalic = Named<QToolButton>(f.tabText, "btnItalic");
    f.btnUnderline = Named<QToolButton>(f.tabText, "btnUnderline");
    f.btnStrikeout = Named<QToolButton>(f.tabText, "btnStrikeout");
    for (QToolButton* b : {f.btnBold, f.btnItalic, f.btnUnderline, f.btnStrikeout})
        b->setCheckable(true);
    f.btnTextApply = Named<QPushButton>(f.tabText, "btnTextApply");
    auto* text = new QGridLayout(f.tabText);
    text->setHorizontalSpacing(6);
    text->setVerticalSpacing(0);
    text->addWidget(f.label, 0, 0);
    // The text box spans rows 1 and 2 of column 0, beside the font, size, color and style
    // controls.
    text->addWidget(f.edtText, 1, 0, 2, 1);
    text->addWidget(f.label_2, 1, 1);
    text->addWidget(f.cbxFont, 1, 2);
    text->addWidget(f.label_4, 1, 3);
    text->addWidget(f.cbxSize, 1, 4);
    text->setColumnStretch(5, 1);
    text->addWidget(f.btnTextApply, 1, 6);
    text->addWidget(f.label_3, 2, 1);
    text->addWidget(f.cbxColor, 2, 2);
    text->addWidget(f.label_5, 2, 3);
    auto* styles = new QHBoxLayout;
    styles->setSpacing(2);
    for (QToolButton* b : {f.btnBold, f.btnItalic, f.btnUnderline, f.btnStrikeout})
        styles->addWidget(b);
    text->addLayout(styles, 2, 4);
    f.tbEdit->addTab(f.tab_2, QString());
    f.tbEdit->addTab(f.tabText, QString());

    // Picture list.
    f.frmImages = PlainFrame(client, "frmImages");
    f.lstImages = Named<QListWidget>(f.frmImages, "lstImages");
    f.lstImages->setFrameShape(QFrame::NoFrame);
    f.frmTool = PlainFrame(f.frmImages, "frmTool");
    f.btnMoveUp = Named<QToolButton>(f.frmTool, "btnMoveUp");
    f.btnMoveDown = Named<QToolButton>(f.frmTool, "btnMoveDown");
    f.btnRemovePic = Named<QToolButton>(f.frmTool, "btnRemovePic");
    auto* tools = new QHBoxLayout(f.frmTool);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->addStretch();
    tools->addWidget(f.btnMoveUp);
    tools->addWidget(f.btnMoveDown);
    tools->addWidget(f.btnRemovePic);
    auto* images = new QVBoxLayout(f.frmImages);
    images->setContentsMargins(0, 0, 0, 0);
    images->setSpacing(0);
    images->addWidget(f.lstImages, 1);
    images->addWidget(f.frmTool);

    // Background music.
    f.frmBGMusic = PlainFrame(client, "frmBGMusic");
    f.cbxEnableBGMusic = Named<QCheckBox>(f.frmBGMusic, "cbxEnableBGMusic");
    f.edtMusicPath = Named<QLineEdit>(f.frmBGMusic, "edtMusicPath");
    f.edtMusicPath->setReadOnly(true);
    f.btnBrowse = Named<QToolButton>(f.frmBGMusic, "btnBrowse");
    f.btnBrowse->setCheckable(true);
    f.btnMute = Named<QToolButton>(f.frmBGMusic, "btnMute");
    f.btnMute->setCheckable(true);
    f.sldVolume = Named<VPlayerSlider>(f.frmBGMusic, "sldVolume");
    f.sldVolume->setOrientation(Qt::Horizontal);
    f.lblEffect = Named<QLabel>(f.frmBGMusic, "lblEffect");
    f.cbxFadeIn = Named<QCheckBox>(f.frmBGMusic, "cbxFadeIn");
    f.cbxFadeOut = Named<QCheckBox>(f.frmBGMusic, "cbxFadeOut");
    f.cbxAutoRepeat = Named<QCheckBox>(f.frmBGMusic, "cbxAutoRepeat");
    f.lblTrim = Named<QLabel>(f.frmBGMusic, "lblTrim");
    f.btnPlayMusic = Named<QToolButton>(f.frmBGMusic, "btnPlayMusic");
    f.btnPlayMusic->setCheckable(true);
    f.btnStopMusic = Named<QToolButton>(f.frmBGMusic, "btnStopMusic");
    f.trimBar = Named<VKMVideoTrimBar>(f.frmBGMusic, "trimBar");
    f.trimBar->setOrientation(Qt::Horizontal);
    f.lblTime = Named<QLabel>(f.frmBGMusic, "lblTime");
    f.lblTrimLength = Named<QLabel>(f.frmBGMusic, "lblTrimLength");
    auto* music = new QGridLayout(f.frmBGMusic);
    music->setHorizontalSpacing(0);
    music->setVerticalSpacing(2);
    music->setContentsMargins(6, 4, 6, 4);
    auto* row0 = new QHBoxLayout;
    row0->setSpacing(4);
    row0->addWidget(f.edtMusicPath, 1);
    row0->addWidget(f.btnBrowse);
    row0->addSpacing(12);
    row0->addWidget(f.btnMute);
    row0->addWidget(f.sldVolume);
    music->addWidget(f.cbxEnableBGMusic, 0, 0);
    music->addLayout(row0, 0, 1);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(12);
    row1->addWidget(f.cbxFadeIn);
    row1->addWidget(f.cbxFadeOut);
    row1->addWidget(f.cbxAutoRepeat);
    row1->addStretch();
    music->addWidget(f.lblEffect, 1, 0);
    music->addLayout(row1, 1, 1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(4);
    row2->addWidget(f.btnPlayMusic);
    row2->addWidget(f.btnStopMusic);
    row2->addWidget(f.trimBar, 1);
    music->addWidget(f.lblTrim, 2, 0);
    music->addLayout(row2, 2, 1);
    music->addWidget(f.lblTime, 2, 2, Qt::AlignRight);
    music->addWidget(f.lblTrimLength, 3, 2, Qt::AlignRight);
    music->setColumnStretch(1, 1);

    f.btnBox = Named<QDialogButtonBox>(client, "btnBox");
    f.btnBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(f.frmPreview, 1);
    left->addWidget(f.tbEdit);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addLayout(left, 1);
    row->addWidget(f.frmImages);
    f.frmImages->setFixedWidth(290);
    auto* clientLayout = new QVBoxLayout;
    clientLayout->setContentsMargins(8, 8, 8, 8);
    clientLayout->setSpacing(6);
    clientLayout->addLayout(row, 1);
    clientLayout->addWidget(f.frmBGMusic);
    clientLayout->addWidget(f.btnBox);
    setClientLayout(clientLayout);
}

void VKMSlideShowEditDlg::retranslateUi()
{
    Form& f = *ui_;
    f.btnStop->setToolTip(tr("Stop"));
    f.btnAntiClockWise->setToolTip(QString::fromUtf8("-90\u00b0"));
    f.btnClockwise->setToolTip(QString::fromUtf8("+90\u00b0"));
    // Placeholder: slot_check_framePlayer writes the real reading on each poll.
    f.lblPlayTime->setText(tr("00:00:00/00:00:00"));
    f.tbEdit->setTabText(0, tr("Transition"));
    f.tbEdit->setTabText(1, tr("Text"));
    f.label_6->setText(tr("Photo duration:"));
    f.btnDefault->setText(tr("Default"));
    f.btnEffectApply->setText(tr("Apply to all"));
    f.label_7->setText(tr("Transition effect:"));
    f.label_8->setText(tr("Transition duration:"));
    f.label->setText(tr("Add Text"));
    f.label_2->setText(tr("Font:"));
    f.label_4->setText(tr("Size:"));
    f.label_3->setText(tr("Color:"));
    f.label_5->setText(tr("Style:"));
    f.btnBold->setToolTip(tr("Bold"));
    f.btnItalic->setToolTip(tr("Italic"));
    f.btnUnderline->setToolTip(tr("Underline"));
    f.btnStrikeout->setToolTip(tr("Strikeout"));
    f.btnTextApply->setText(tr("Apply to all"));
    f.btnMoveUp->setToolTip(tr("Move up"));
    f.btnMoveDown->setToolTip(tr("Move down"));
    f.btnRemovePic->setToolTip(tr("Remove"));
    f.cbxEnableBGMusic->setText(tr("Enable Background Music"));
    f.btnBrowse->setToolTip(tr("Browse..."));
    f.btnMute->setToolTip(tr("Mute"));
    f.lblEffect->setText(tr("Effect:"));
    f.cbxFadeIn->setText(tr("Fade In"));
    f.cbxFadeOut->setText(tr("Fade Out"));
    f.cbxAutoRepeat->setText(tr("Loop"));
    f.lblTrim->setText(tr("Trim:"));
    f.btnStopMusic->setToolTip(tr("Stop"));
    f.lblTime->setText(tr("00:00:00/00:00:00"));
    f.lblTrimLength->setText(tr("Trim Length:"));
}

void VKMSlideShowEditDlg::retranslate()
{
    retranslateUi();
    // Each of the 8 stored transition values is found by its item data, not by position, so the
    // names land on the right items whatever order cbxEffect holds them in; a value with no item
    // is passed over.
    for (int type = 0; type < 8; ++type) {
        const int index = ui_->cbxEffect->findData(type, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ui_->cbxEffect->setItemText(index, tr(kTransitionNames[type]));
    }
    setWindowTitle(tr("Slideshow Editor"));
    // The two play buttons' tooltips depend on whether they are checked, so they are set again in
    // the new language from their current state.
    on_btnPlay_toggled(ui_->btnPlay->isChecked());
    on_btnPlayMusic_toggled(ui_->btnPlayMusic->isChecked());
}

bool VKMSlideShowEditDlg::event(QEvent* e)
{
    // A language switch reaches the dialog as LanguageChange and redoes every text.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    return VBaseDialog::event(e);
}

void VKMSlideShowEditDlg::setThumbBorderSpacing(int spacing)
{
    // Kept even while the delegate is still null; repainting the viewport redraws every row with
    // the new spacing.
    thumbBorderSpacing_ = spacing;
    if (listDelegate_)
        listDelegate_->SetBorderSpacing(spacing);
    if (ui_ && ui_->lstImages)
        ui_->lstImages->viewport()->update();
}

void VKMSlideShowEditDlg::InitPlayers()
{
    // The frame player is the frmContent widget itself, not an object of its own: the destructor
    // deletes it by hand, before the effect context it uses.
    framePlayer_ = ui_->frmContent;
    audioEffect_ = new KMAudioEffectContext(mediaManager_);
    framePlayer_->SetAudioEffect(audioEffect_);
    framePlayer_->SetDriverMode(1);
    framePlayer_->AttachWindow();
    // The music player is a child of the dialog; mediaManager_ is its audio owner as well as the
    // effect context's manager.
    musicPlayer_ = new CKMMusicPlayer(this);
    musicPlayer_->SetAudioOwner(mediaManager_);
    // Both bars work on 0..kRange, mapped to times by fraction, and the volume slider on 0..400.
    ui_->sldPlayer->setRange(0, kRange);
    ui_->trimBar->setRange(0, kRange);
    ui_->sldVolume->setRange(0, 400);
    ui_->trimBar->setMouseTracking(true);
    ui_->trimBar->SetHandlesVisible(true, false);
    // The timers are parented to the dialog and run only between showEvent and hideEvent.
    frameTimer_ = new QTimer(this);
    connect(frameTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_check_framePlayer);
    musicTimer_ = new QTimer(this);
    connect(musicTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_check_musicPlayer);
}

int VKMSlideShowEditDlg::exec()
{
    // exec runs through CUiSeam::execDialog, which is handed the base class exec to call.
    return CUiSeam::execDialog(this, [this] { return VBaseDialog::exec(); });
}

void VKMSlideShowEditDlg::accept()
{
    VBaseDialog::accept();
}

void VKMSlideShowEditDlg::done(int result)
{
    // Every close, accepted or not, stops the preview and empties the list and canvas;
    // workingCopy_ itself stays until SetPicGroup or the destructor deletes it.
    ReleasePreview();
    VBaseDialog::done(result);
}

void VKMSlideShowEditDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    frameTimer_->start(kPollMs);
    musicTimer_->start(kPollMs);
    listTimer_->start(kPollMs);
}

void VKMSlideShowEditDlg::hideEvent(QHideEvent* e)
{
    frameTimer_->stop();
    musicTimer_->stop();
    listTimer_->stop();
    VBaseDialog::hideEvent(e);
}

void VKMSlideShowEditDlg::CheckCurrent(int line) const
{
    // Throws CBaseException with the caller's line when no picture is current, so a handler that
    // needs one stops there instead of using null.
    if (!currentPicture_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
}

// ---------------------------------------------------------------- loading

void VKMSlideShowEditDlg::SetPicGroup(CKMPicGroupItem* group)
{
    // Loading starts from nothing: the preview is released and the old copy deleted before a new
    // one is made, and a null group leaves the dialog empty.
    ReleasePreview();
    delete workingCopy_;
    workingCopy_ = nullptr;
    currentPicture_ = nullptr;
    if (!group)
        return;
    // The dialog edits this clone; the group passed in is not kept, and transitionPreview_ and
    // musicItem_ below belong to the copy.
    workingCopy_ = group->Clone();
    workingCopy_->SetAVManager(mediaManager_);
    transitionPreview_ = workingCopy_->GetTransitionPreview();
    musicItem_ = workingCopy_->GetMusic();
    framePlayer_->OpenSource(workingCopy_);
    // The music player is bound (or not) by the music settings below.
    {
        // Blocked so setting the box from the copy runs no toggle handler.
        const QSignalBlocker block(ui_->cbxEnableBGMusic);
        ui_->cbxEnableBGMusic->setChecked(workingCopy_->IsBGMusicOn());
    }
    // Music and list load in separate try blocks: a throw in the music settings is caught by
    // KALVO_CATCH_ALL and the picture list is still filled.
    try {
        LoadMusicSettings();
    }
    KALVO_CATCH_ALL(kSource)
    try {
        FillPicList();
    }
    KALVO_CATCH_ALL(kSource)
    // The list selected the first picture, which the canvas shows.
    ui_->frmPicEditor->SetPicture(workingCopy_->GetPicture(0));
    ShowSlideEditor(true);
}

void VKMSlideShowEditDlg::ShowSlideEditor(bool editor)
{
    Form& f = *ui_;
    QWidget* show = editor ? static_cast<QWidget*>(f.frmPicEditor) : static_cast<QWidget*>(f.frmContent);
    QWidget* hide = editor ? static_cast<QWidget*>(f.frmContent) : static_cast<QWidget*>(f.frmPicEditor);
    // Only one of the two widgets sits in layoutPreview; the swap happens only when the wanted one
    // is not already there, while hide and show run on every call.
    if (f.layoutPreview->indexOf(show) < 0) {
        f.layoutPreview->removeWidget(hide);
        f.layoutPreview->addWidget(show);
    }
    hide->hide();
    show->show();
}

void VKMSlideShowEditDlg::ReleasePreview()
{
    // Each member is checked, since this runs from the destructor and from SetPicGroup, also
    // before any group was loaded. The players let go of their sources first; only then do the
    // copy and its music release their play sources.
    if (musicPlayer_)
        musicPlayer_->SetSource(nullptr);
    if (framePlayer_)
        framePlayer_->OpenSource(nullptr);
    if (workingCopy_)
        workingCopy_->ReleasePlaySource();
    if (musicItem_)
        musicItem_->ReleasePlaySource();
    transitionPreview_ = nullptr;
    musicItem_ = nullptr;
    if (ui_) {
        ui_->frmPicEditor->SetPicture(nullptr);
        // The list is emptied with its signals blocked, so no selection handler runs on rows being
        // removed.
        const QSignalBlocker block(ui_->lstImages);
        ui_->lstImages->clear();
    }
    currentPicture_ = nullptr;
}

// ---------------------------------------------------------------- preview

void VKMSlideShowEditDlg::on_btnPlay_clicked(bool checked)
{
    if (!workingCopy_)
        return;
    if (checked) {
        // Playing the show first stops the music player's own playback.
        musicPlayer_->slot_Stop();
        // The copy is opened again unless the player already holds it in run state 1; in that
        // state Play is called on the source as it stands.
        if (!(framePlayer_->GetSourceItem() == workingCopy_ && framePlayer_->GetRunState() == 1))
            framePlayer_->OpenSource(workingCopy_);
        framePlayer_->Play();
    } else {
        framePlayer_->Pause();
    }
}

void VKMSlideShowEditDlg::on_btnPlay_toggled(bool checked)
{
    ui_->btnPlay->setToolTip(checked ? Shown(tr("@Pause")) : tr("Play"));
}

void VKMSlideShowEditDlg::on_btnStop_clicked()
{
    framePlayer_->Stop();
}

// The slider's value change and drag both seek; the polling timer moves it with signals blocked,
// so its updates never seek.
void VKMSlideShowEditDlg::on_sldPlayer_valueChanged(int value)
{
    SeekFramePlayer(value);
}

void VKMSlideShowEditDlg::on_sldPlayer_sliderMoved(int value)
{
    SeekFramePlayer(value);
}

void VKMSlideShowEditDlg::SeekFramePlayer(int value)
{
    if (!workingCopy_)
        return;
    // A zero maximum is taken as 1, so the fraction never divides by zero.
    const int maximum = ui_->sldPlayer->maximum() > 0 ? ui_->sldPlayer->maximum() : 1;
    const double fraction = double(value) / maximum;
    const int state = framePlayer_->GetRunState();
    // Run state 0 is taken as playing: after a seek from that state Play is called again.
    const bool playing = state == 0;
    // In run states 2 and 3 the copy is opened again before the length is read.
    if (state == 2 || state == 3)
        framePlayer_->OpenSource(workingCopy_);
    const double lengthMs = framePlayer_->GetDuration().GetSeconds() * 1000.0;
    const long long target = (long long)(lengthMs * fraction);
    const long long position = (long long)framePlayer_->GetPositionMs();
    // Moves smaller than an eighth of the handle's share of the length are dropped: 60000 ms with
    // a handle ratio of 0.05 gives 375 ms, so a target of 30000 ms against a position of 29800 ms
    // does not seek. With a zero length the threshold is zero, so every call seeks to 0.
    const double threshold = lengthMs * ui_->sldPlayer->GetHandleRatio() * 0.125;
    if (std::llabs(target - position) >= threshold) {
        framePlayer_->Seek(uint32_t(target));
        if (playing)
            framePlayer_->Play();
    }
}

void VKMSlideShowEditDlg::slot_check_framePlayer()
{
    Form& f = *ui_;
    int state = framePlayer_->GetRunState();
    // At the end of the media the player is stopped and its new state read, so the rest of the
    // poll sees it stopped.
    if (framePlayer_->IsEndOfMedia()) {
        framePlayer_->Stop();
        state = framePlayer_->GetRunState();
    }
    bool busy = false;
    {
        const QSignalBlocker block(f.btnPlay);
        // Run states 0 and 1 count as busy: the button is checked only in state 0, and in both the
        // player face is shown and editing is disabled. The blocker keeps setChecked from reaching
        // on_btnPlay_toggled, which is called by hand below.
        if (state == 0) {
            f.btnPlay->setChecked(true);
            busy = true;
        } else if (state == 1) {
            f.btnPlay->setChecked(false);
            busy = true;
        } else if (state == 2 || state == 3) {
            f.btnPlay->setChecked(false);
            // After a transition preview the whole slideshow comes back.
            IKMPlaySourceItem* held = framePlayer_->GetSourceItem();
            if (workingCopy_ && held && held != static_cast<IKMPlaySourceItem*>(workingCopy_))
                framePlayer_->OpenSource(workingCopy_);
        }
    }
    on_btnPlay_toggled(f.btnPlay->isChecked());
    const bool wasEditor = f.frmPicEditor->isVisible();
    ShowSlideEditor(!busy);
    // When the canvas comes back from hiding it is refreshed, since RotateCurrent leaves a hidden
    // canvas as it is: a relayout if it already shows the current picture, otherwise the picture
    // is set anew.
    if (!busy && !wasEditor && currentPicture_) {
        if (f.frmPicEditor->GetPicture() == currentPicture_)
            f.frmPicEditor->UpdateLayout();
        else
            f.frmPicEditor->SetPicture(currentPicture_);
    }
    // While busy the list, tabs, dialog buttons, music frame and rotation buttons are disabled, so
    // nothing edits the show as it plays.
    for (QWidget* w : {static_cast<QWidget*>(f.frmImages), static_cast<QWidget*>(f.tbEdit),
                       static_cast<QWidget*>(f.btnBox), static_cast<QWidget*>(f.frmBGMusic),
                       static_cast<QWidget*>(f.btnAntiClockWise), static_cast<QWidget*>(f.btnClockwise)})
        w->setEnabled(!busy);
    // The show's length follows its durations at once; the player learns
    // it only when it opens the show again to play.
    IKMPlaySourceItem* held = framePlayer_->GetSourceItem();
    CBaseTime duration = framePlayer_->GetDuration();
    if (!busy && workingCopy_ && held == static_cast<IKMPlaySourceItem*>(workingCopy_))
        duration = *workingCopy_->GetDuration();
    const double position = framePlayer_->GetPositionMs() / 1000.0;
    // A transition's preview lasts about a second: whole seconds would read
    // 00:00:00 throughout, so it is timed to the millisecond.
    const bool preview = held && held == static_cast<IKMPlaySourceItem*>(transitionPreview_);
    const auto text = [preview](const CBaseTime& t) {
        return preview ? QString::fromStdString(FormatTimeWithMs(t, false)) : Hms(t);
    };
    f.lblPlayTime->setText(text(CBaseTime(position)) + "/" + text(duration));
    // Set with the slider's signals blocked, so this reading does not seek the player through
    // on_sldPlayer_valueChanged.
    const QSignalBlocker block(f.sldPlayer);
    f.sldPlayer->setSliderPosition(BarPosition(position, duration.GetSeconds()));
}

// ---------------------------------------------------------------- rotation

void VKMSlideShowEditDlg::on_btnAntiClockWise_clicked()
{
    RotateCurrent(-90);
}

void VKMSlideShowEditDlg::on_btnClockwise_clicked()
{
    RotateCurrent(90);
}

void VKMSlideShowEditDlg::RotateCurrent(int degrees)
{
    if (!currentPicture_ || !workingCopy_)
        return;
    // The turn is added to the picture's own rotation; a hidden canvas is left as it is and
    // refreshed by slot_check_framePlayer when it returns.
    currentPicture_->SetRotation(currentPicture_->GetRotation() + degrees);
    if (ui_->frmPicEditor->isVisible()) {
        if (ui_->frmPicEditor->GetPicture() == currentPicture_)
            ui_->frmPicEditor->UpdateLayout();
        else
            ui_->frmPicEditor->SetPicture(currentPicture_);
    }
    // Then the copy's thumbnail and every list row holding this picture are brought up to date;
    // rows of another item type are passed over by the dynamic_cast.
    workingCopy_->UpdateThumbnail();
    // The list's picture turns with it.
    for (int i = 0; i < ui_->lstImages->count(); ++i)
        if (auto* row = dynamic_cast<VKMPicListItem*>(ui_->lstImages->item(i)); row && row->GetPicItem() == currentPicture_)
            row->UpdateData();
}
