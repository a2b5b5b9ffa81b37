#include "VKMSlideShowEditDlg.h"

#include "CKMPicListItemDelegate.h"
#include "CUiSeam.h"
#include "KMMusicSeekNeeded.h"
#include "colorlisteditor.h"
#include "vkmframeplayer.h"
#include "VKMPicEditWidget.h"
#include "VKMPicListItem.h"
#include "VKMVideoTrimBar.h"
#include "vplayerslider.h"
#include "VRichMessageBox.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "cbasetime.h"
#include "ckmmusicplayer.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "kmaudioeffectcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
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

#include <cmath>
#include <cstdlib>

namespace {

const char* const kSource = "SourceDataWidget\\vkmslideshoweditdlg";
const int kPollMs = 233;
const int kRange = 2000;

// A leading "@" marks a source text whose translation differs from it (a
// tooltip's "Pause" against a button's, say); without a translation loaded
// the marker must not reach the screen.
QString Shown(const QString& text)
{
    return text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
}

// The transition names, in the order of their stored values.
const char* const kTransitionNames[] = {
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "none"),  QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "fade"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "move"),  QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "roll"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "clock"), QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "turn"),
    QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "closedoor"), QT_TRANSLATE_NOOP("VKMSlideShowEditDlg", "shutter")};

const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 30, 32, 36, 40, 44, 48, 54, 60, 66, 72};

QString Hms(const CBaseTime& t)
{
    return QString::fromStdString(FormatTimeHms(t));
}

// Position over length on a 0..kRange bar; a zero length shows 0.
int BarPosition(double position, double length)
{
    if (!(length > 0.0))
        return 0;
    return int(position / length * double(kRange));
}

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

struct VKMSlideShowEditDlg::Form {
    QFrame* frmPreview;
    QFrame* frame;
    QHBoxLayout* layoutPreview;
    VKMPicEditWidget* frmPicEditor;
    VKMFramePlayer* frmContent;
    QFrame* frmPlayControl;
    VPlayerSlider* sldPlayer;
    QToolButton* btnPlay;
    QToolButton* btnStop;
    QFrame* septateLine;
    QToolButton* btnAntiClockWise;
    QToolButton* btnClockwise;
    QLabel* lblPlayTime;
    QTabWidget* tbEdit;
    QWidget* tab_2;
    QWidget* tabText;
    QLabel* label_6;
    QSpinBox* sbDuration;
    QPushButton* btnDefault;
    QPushButton* btnEffectApply;
    QLabel* label_7;
    QComboBox* cbxEffect;
    QLabel* label_8;
    QSpinBox* sbTrDuration;
    QLabel* label;
    QTextEdit* edtText;
    QLabel* label_2;
    QFontComboBox* cbxFont;
    QLabel* label_4;
    QComboBox* cbxSize;
    QLabel* label_3;
    ColorListEditor* cbxColor;
    QLabel* label_5;
    QToolButton* btnBold;
    QToolButton* btnItalic;
    QToolButton* btnUnderline;
    QToolButton* btnStrikeout;
    QPushButton* btnTextApply;
    QFrame* frmImages;
    QListWidget* lstImages;
    QFrame* frmTool;
    QToolButton* btnMoveUp;
    QToolButton* btnMoveDown;
    QToolButton* btnRemovePic;
    QFrame* frmBGMusic;
    QCheckBox* cbxEnableBGMusic;
    QLineEdit* edtMusicPath;
    QToolButton* btnBrowse;
    QToolButton* btnMute;
    VPlayerSlider* sldVolume;
    QLabel* lblEffect;
    QCheckBox* cbxFadeIn;
    QCheckBox* cbxFadeOut;
    QCheckBox* cbxAutoRepeat;
    QLabel* lblTrim;
    QToolButton* btnPlayMusic;
    QToolButton* btnStopMusic;
    VKMVideoTrimBar* trimBar;
    QLabel* lblTime;
    QLabel* lblTrimLength;
    QDialogButtonBox* btnBox;
};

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

VKMSlideShowEditDlg::~VKMSlideShowEditDlg()
{
    ReleasePreview();
    delete workingCopy_;
    workingCopy_ = nullptr;
    // The frame player's audio goes through the effect context: the player
    // goes first, then the context it used.
    delete framePlayer_;
    framePlayer_ = nullptr;
    ui_->frmContent = nullptr;
    delete audioEffect_;
    delete ui_;
    delete listDelegate_;
}

void VKMSlideShowEditDlg::setupUi()
{
    QWidget* client = clientArea();
    client->resize(883, 601);
    resize(883, 601 + 32);
    Form& f = *ui_;

    f.frmPreview = PlainFrame(client, "frmPreview");
    f.frame = PlainFrame(f.frmPreview, "frame");
    f.layoutPreview = new QHBoxLayout(f.frame);
    f.layoutPreview->setObjectName("layoutPreview");
    f.layoutPreview->setContentsMargins(0, 0, 0, 0);
    f.frmPicEditor = Named<VKMPicEditWidget>(f.frame, "frmPicEditor");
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
    f.tab_2 = Named<QWidget>(nullptr, "tab_2");
    f.label_6 = Named<QLabel>(f.tab_2, "label_6");
    f.sbDuration = Named<QSpinBox>(f.tab_2, "sbDuration");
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
    for (int type = 0; type < 8; ++type) {
        const int index = ui_->cbxEffect->findData(type, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ui_->cbxEffect->setItemText(index, tr(kTransitionNames[type]));
    }
    setWindowTitle(tr("Slideshow Editor"));
    on_btnPlay_toggled(ui_->btnPlay->isChecked());
    on_btnPlayMusic_toggled(ui_->btnPlayMusic->isChecked());
}

bool VKMSlideShowEditDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    return VBaseDialog::event(e);
}

void VKMSlideShowEditDlg::setThumbBorderSpacing(int spacing)
{
    thumbBorderSpacing_ = spacing;
    if (listDelegate_)
        listDelegate_->SetBorderSpacing(spacing);
    if (ui_ && ui_->lstImages)
        ui_->lstImages->viewport()->update();
}

void VKMSlideShowEditDlg::InitEffectCombo()
{
    for (int type = 0; type < 8; ++type)
        ui_->cbxEffect->addItem(QString(), type);
    ui_->sbDuration->setMinimum(1);
    ui_->sbTrDuration->setMinimum(1);
}

void VKMSlideShowEditDlg::InitPicList()
{
    listDelegate_ = new CKMPicListItemDelegate();
    listDelegate_->SetBorderSpacing(thumbBorderSpacing_);
    ui_->lstImages->setItemDelegate(listDelegate_);
    ui_->lstImages->setFocusPolicy(Qt::NoFocus);
    ui_->lstImages->setSelectionMode(QAbstractItemView::SingleSelection);
    listTimer_ = new QTimer(this);
    connect(listTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_checkPicListControl_State);
}

void VKMSlideShowEditDlg::InitPlayers()
{
    framePlayer_ = ui_->frmContent;
    audioEffect_ = new KMAudioEffectContext(mediaManager_);
    framePlayer_->SetAudioEffect(audioEffect_);
    framePlayer_->SetDriverMode(1);
    framePlayer_->AttachWindow();
    musicPlayer_ = new CKMMusicPlayer(this);
    musicPlayer_->SetAudioOwner(mediaManager_);
    ui_->sldPlayer->setRange(0, kRange);
    ui_->trimBar->setRange(0, kRange);
    ui_->sldVolume->setRange(0, 400);
    ui_->trimBar->setMouseTracking(true);
    ui_->trimBar->SetHandlesVisible(true, false);
    frameTimer_ = new QTimer(this);
    connect(frameTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_check_framePlayer);
    musicTimer_ = new QTimer(this);
    connect(musicTimer_, &QTimer::timeout, this, &VKMSlideShowEditDlg::slot_check_musicPlayer);
}

int VKMSlideShowEditDlg::exec()
{
    return CUiSeam::execDialog(this, [this] { return VBaseDialog::exec(); });
}

void VKMSlideShowEditDlg::accept()
{
    VBaseDialog::accept();
}

void VKMSlideShowEditDlg::done(int result)
{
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
    if (!currentPicture_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
}

// ---------------------------------------------------------------- loading

void VKMSlideShowEditDlg::SetPicGroup(CKMPicGroupItem* group)
{
    ReleasePreview();
    delete workingCopy_;
    workingCopy_ = nullptr;
    currentPicture_ = nullptr;
    if (!group)
        return;
    workingCopy_ = group->Clone();
    workingCopy_->SetAVManager(mediaManager_);
    transitionPreview_ = workingCopy_->GetTransitionPreview();
    musicItem_ = workingCopy_->GetMusic();
    framePlayer_->OpenSource(workingCopy_);
    // The music player is bound (or not) by the music settings below.
    {
        const QSignalBlocker block(ui_->cbxEnableBGMusic);
        ui_->cbxEnableBGMusic->setChecked(workingCopy_->IsBGMusicOn());
    }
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
    if (f.layoutPreview->indexOf(show) < 0) {
        f.layoutPreview->removeWidget(hide);
        f.layoutPreview->addWidget(show);
    }
    hide->hide();
    show->show();
}

void VKMSlideShowEditDlg::ReleasePreview()
{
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
        musicPlayer_->slot_Stop();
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
    const int maximum = ui_->sldPlayer->maximum() > 0 ? ui_->sldPlayer->maximum() : 1;
    const double fraction = double(value) / maximum;
    const int state = framePlayer_->GetRunState();
    const bool playing = state == 0;
    if (state == 2 || state == 3)
        framePlayer_->OpenSource(workingCopy_);
    const double lengthMs = framePlayer_->GetDuration().GetSeconds() * 1000.0;
    const long long target = (long long)(lengthMs * fraction);
    const long long position = (long long)framePlayer_->GetPositionMs();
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
    if (framePlayer_->IsEndOfMedia()) {
        framePlayer_->Stop();
        state = framePlayer_->GetRunState();
    }
    bool busy = false;
    {
        const QSignalBlocker block(f.btnPlay);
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
    if (!busy && !wasEditor && currentPicture_) {
        if (f.frmPicEditor->GetPicture() == currentPicture_)
            f.frmPicEditor->UpdateLayout();
        else
            f.frmPicEditor->SetPicture(currentPicture_);
    }
    for (QWidget* w : {static_cast<QWidget*>(f.frmImages), static_cast<QWidget*>(f.tbEdit),
                       static_cast<QWidget*>(f.btnBox), static_cast<QWidget*>(f.frmBGMusic),
                       static_cast<QWidget*>(f.btnAntiClockWise), static_cast<QWidget*>(f.btnClockwise)})
        w->setEnabled(!busy);
    const CBaseTime duration = framePlayer_->GetDuration();
    const double position = framePlayer_->GetPositionMs() / 1000.0;
    f.lblPlayTime->setText(Hms(CBaseTime(position)) + "/" + Hms(duration));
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
    currentPicture_->SetRotation(currentPicture_->GetRotation() + degrees);
    if (ui_->frmPicEditor->isVisible()) {
        if (ui_->frmPicEditor->GetPicture() == currentPicture_)
            ui_->frmPicEditor->UpdateLayout();
        else
            ui_->frmPicEditor->SetPicture(currentPicture_);
    }
    workingCopy_->UpdateThumbnail();
}

// ---------------------------------------------------------------- picture list

void VKMSlideShowEditDlg::FillPicList()
{
    if (!workingCopy_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, kSource);
    QListWidget* list = ui_->lstImages;
    {
        const QSignalBlocker block(list);
        list->clear();
        for (CKMPicItem* picture : workingCopy_->GetPictureList()) {
            auto* row = new VKMPicListItem();
            row->SetPicItem(picture);
            list->addItem(row);
        }
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    else
        on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::RefreshListItems()
{
    for (int i = 0; i < ui_->lstImages->count(); ++i)
        if (auto* row = dynamic_cast<VKMPicListItem*>(ui_->lstImages->item(i)))
            row->UpdateData();
}

void VKMSlideShowEditDlg::on_lstImages_itemSelectionChanged()
{
    if (!workingCopy_)
        return;
    const QList<QListWidgetItem*> selected = ui_->lstImages->selectedItems();
    auto* row = selected.size() == 1 ? dynamic_cast<VKMPicListItem*>(selected.first()) : nullptr;
    if (!row) {
        currentPicture_ = nullptr;
        workingCopy_->SetCurrentIndex(-1);
    } else {
        currentPicture_ = row->GetPicItem();
        workingCopy_->SetCurrentPicture(currentPicture_);
    }
    LoadPictureSettings();
    if (ui_->frmPicEditor->isVisible()) {
        if (ui_->frmPicEditor->GetPicture() == currentPicture_ && currentPicture_)
            ui_->frmPicEditor->UpdateLayout();
        else
            ui_->frmPicEditor->SetPicture(currentPicture_);
    }
}

void VKMSlideShowEditDlg::MovePicture(int step)
{
    QListWidget* list = ui_->lstImages;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!workingCopy_ || selected.size() != 1)
        return;
    auto* row = dynamic_cast<VKMPicListItem*>(selected.first());
    const int i = list->row(selected.first());
    const int target = i + step;
    if (!row || target < 0 || target >= list->count())
        return;
    CKMPicItem* picture = row->GetPicItem();
    if (!workingCopy_->RemovePicture(picture))
        return;
    workingCopy_->InsertPicture(picture, target);
    {
        const QSignalBlocker block(list);
        list->takeItem(i);
        list->insertItem(target, row);
    }
    list->setCurrentItem(row);
    row->setSelected(true);
    on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::on_btnMoveUp_clicked()
{
    MovePicture(-1);
}

void VKMSlideShowEditDlg::on_btnMoveDown_clicked()
{
    MovePicture(1);
}

void VKMSlideShowEditDlg::on_btnRemovePic_clicked()
{
    QListWidget* list = ui_->lstImages;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // The last picture stays, however quickly the button is pressed.
    if (!workingCopy_ || selected.size() != 1 || list->count() <= 1)
        return;
    auto* row = dynamic_cast<VKMPicListItem*>(selected.first());
    if (!row)
        return;
    const int i = list->row(row);
    const int index = workingCopy_->IndexOfPicture(row->GetPicItem());
    const bool wasLast = i == list->count() - 1;
    {
        const QSignalBlocker block(list);
        delete list->takeItem(i);
        currentPicture_ = nullptr;
        if (ui_->frmPicEditor->GetPicture() && workingCopy_->IndexOfPicture(ui_->frmPicEditor->GetPicture()) == index)
            ui_->frmPicEditor->SetPicture(nullptr);
        if (index >= 0)
            workingCopy_->RemovePictureAt(index);
    }
    FitMusicTrimToSlideshow();
    list->setCurrentRow(wasLast ? i - 1 : i);
    on_lstImages_itemSelectionChanged();
}

void VKMSlideShowEditDlg::slot_checkPicListControl_State()
{
    QListWidget* list = ui_->lstImages;
    const int n = list->count();
    ui_->btnRemovePic->setEnabled(n > 1);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.size() == 1) {
        const int i = list->row(selected.first());
        ui_->btnMoveUp->setEnabled(i > 0);
        ui_->btnMoveDown->setEnabled(i < n - 1);
    } else {
        ui_->btnMoveUp->setEnabled(false);
        ui_->btnMoveDown->setEnabled(false);
    }
}

// ---------------------------------------------------------------- durations and transitions

void VKMSlideShowEditDlg::AfterDurationChange()
{
    workingCopy_->UpdateDuration();
    FitMusicTrimToSlideshow();
    RefreshListItems();
}

void VKMSlideShowEditDlg::on_sbDuration_valueChanged(int value)
{
    try {
        CheckCurrent(__LINE__);
        if (value < ui_->sbTrDuration->value())
            ui_->sbTrDuration->setValue(value);
        currentPicture_->SetDuration(CBaseTime(double(value)));
        AfterDurationChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_sbTrDuration_valueChanged(int value)
{
    try {
        CheckCurrent(__LINE__);
        const int display = ui_->sbDuration->value();
        if (value > display) {
            const QSignalBlocker block(ui_->sbTrDuration);
            ui_->sbTrDuration->setValue(display);
            value = display;
        }
        currentPicture_->SetTransitionDuration(CBaseTime(double(value)));
        RefreshListItems();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_cbxEffect_activated(int index)
{
    try {
        CheckCurrent(__LINE__);
        const int type = ui_->cbxEffect->itemData(index).toInt();
        currentPicture_->SetTransitionType(type);
        transitionPreview_ = workingCopy_->GetTransitionPreview();
        if (type != 0 && transitionPreview_) {
            musicPlayer_->slot_Stop();
            framePlayer_->OpenSource(transitionPreview_);
            framePlayer_->Play();
        }
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_btnDefault_clicked()
{
    const QSignalBlocker blockDisplay(ui_->sbDuration);
    const QSignalBlocker blockTransition(ui_->sbTrDuration);
    try {
        CheckCurrent(__LINE__);
        ui_->sbDuration->setValue(4);
        ui_->sbTrDuration->setValue(2);
        ui_->cbxEffect->setCurrentIndex(ui_->cbxEffect->findData(1));
        currentPicture_->SetDuration(CBaseTime(4.0));
        currentPicture_->SetTransitionDuration(CBaseTime(2.0));
        currentPicture_->SetTransitionType(1);
        AfterDurationChange();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_btnEffectApply_clicked()
{
    if (!currentPicture_ || !workingCopy_)
        return;
    for (CKMPicItem* picture : workingCopy_->GetPictureList()) {
        if (picture == currentPicture_)
            continue;
        picture->SetDuration(*currentPicture_->GetDuration());
        picture->SetTransitionType(currentPicture_->GetTransitionType());
        picture->SetTransitionDuration(*currentPicture_->GetTransitionDuration());
    }
    AfterDurationChange();
}

// ---------------------------------------------------------------- captions

void VKMSlideShowEditDlg::AfterCaptionChange()
{
    if (ui_->frmPicEditor->isVisible() && ui_->frmPicEditor->GetPicture() == currentPicture_)
        ui_->frmPicEditor->RefreshCaption();
}

void VKMSlideShowEditDlg::on_edtText_textChanged()
{
    if (!currentPicture_)
        return;
    currentPicture_->SetText(ui_->edtText->toPlainText());
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_cbxFont_currentFontChanged(const QFont& font)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetFontFamily(font.family());
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_cbxColor_currentIndexChanged(int)
{
    if (!currentPicture_)
        return;
    const QColor color = ui_->cbxColor->color();
    if (color.isValid())
        currentPicture_->SetTextColor(color);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_cbxSize_currentIndexChanged(int)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetFontSize(ui_->cbxSize->currentText().toInt());
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_btnBold_clicked(bool checked)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetTextBold(checked);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_btnItalic_clicked(bool checked)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetTextItalic(checked);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_btnUnderline_clicked(bool checked)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetTextUnderline(checked);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_btnStrikeout_clicked(bool checked)
{
    if (!currentPicture_)
        return;
    currentPicture_->SetTextStrikeOut(checked);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_btnTextApply_clicked()
{
    if (!currentPicture_ || !workingCopy_)
        return;
    CKMPicItem* c = currentPicture_;
    for (CKMPicItem* picture : workingCopy_->GetPictureList()) {
        if (picture == c)
            continue;
        picture->SetText(c->GetText());
        picture->SetFontFamily(c->GetFontFamily());
        picture->SetFontSize(c->GetFontSize());
        picture->SetTextBold(c->IsTextBold());
        picture->SetTextItalic(c->IsTextItalic());
        picture->SetTextUnderline(c->IsTextUnderline());
        picture->SetTextStrikeOut(c->IsTextStrikeOut());
        picture->SetTextColor(c->GetTextColor());
        picture->SetTextX(c->GetTextX());
        picture->SetTextY(c->GetTextY());
    }
}

void VKMSlideShowEditDlg::LoadPictureSettings()
{
    CKMPicItem* p = currentPicture_;
    if (!p)
        return;
    Form& f = *ui_;
    {
        // Loading shows the stored values and writes nothing back: the font
        // box may show a substitute for a family it lacks, but the picture
        // keeps its own.
        const QSignalBlocker b1(f.edtText), b2(f.cbxFont), b3(f.cbxColor), b4(f.cbxSize), b5(f.btnBold),
            b6(f.btnItalic), b7(f.btnUnderline), b8(f.btnStrikeout);
        QFont font(p->GetFontFamily());
        if (p->GetFontSize() > 0)
            font.setPointSize(p->GetFontSize());
        font.setWeight(p->IsTextBold() ? 75 : 50);
        font.setItalic(p->IsTextItalic());
        font.setUnderline(p->IsTextUnderline());
        font.setStrikeOut(p->IsTextStrikeOut());
        f.cbxFont->setCurrentFont(font);
        f.cbxColor->setColor(p->GetTextColor());
        const QString size = QString::number(p->GetFontSize());
        int index = f.cbxSize->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            f.cbxSize->addItem(size);
            index = f.cbxSize->count() - 1;
        }
        f.cbxSize->setCurrentIndex(index);
        f.btnBold->setChecked(p->IsTextBold());
        f.btnItalic->setChecked(p->IsTextItalic());
        f.btnUnderline->setChecked(p->IsTextUnderline());
        f.btnStrikeout->setChecked(p->IsTextStrikeOut());
        f.edtText->setPlainText(p->GetText());
    }
    const QSignalBlocker d1(f.sbDuration), d2(f.sbTrDuration);
    f.sbDuration->setValue(int(p->GetDuration()->GetSeconds()));
    f.cbxEffect->setCurrentIndex(f.cbxEffect->findData(p->GetTransitionType()));
    f.sbTrDuration->setValue(int(p->GetTransitionDuration()->GetSeconds()));
}

// ---------------------------------------------------------------- music

void VKMSlideShowEditDlg::LoadMusicSettings()
{
    if (!workingCopy_ || !musicItem_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, kSource);
    Form& f = *ui_;
    const bool on = workingCopy_->IsBGMusicOn();
    {
        const QSignalBlocker b0(f.cbxEnableBGMusic), b1(f.cbxFadeIn), b2(f.cbxFadeOut), b3(f.cbxAutoRepeat);
        f.cbxEnableBGMusic->setChecked(on);
        f.cbxFadeIn->setChecked(musicItem_->GetFadeIn());
        f.cbxFadeOut->setChecked(musicItem_->GetFadeOut());
        f.cbxAutoRepeat->setChecked(musicItem_->GetAutoRepeat());
    }
    f.edtMusicPath->setEnabled(on);
    f.edtMusicPath->setText(QDir::toNativeSeparators(musicItem_->GetFilePath()));
    for (QWidget* w : {static_cast<QWidget*>(f.btnBrowse), static_cast<QWidget*>(f.btnMute),
                       static_cast<QWidget*>(f.sldVolume), static_cast<QWidget*>(f.cbxFadeIn),
                       static_cast<QWidget*>(f.cbxFadeOut), static_cast<QWidget*>(f.cbxAutoRepeat),
                       static_cast<QWidget*>(f.btnPlayMusic), static_cast<QWidget*>(f.btnStopMusic),
                       static_cast<QWidget*>(f.trimBar)})
        w->setEnabled(on);
    {
        const QSignalBlocker block(f.sldVolume);
        f.sldVolume->setValue(int(std::lround(musicItem_->GetVolume() * 100.0)));
    }
    musicPlayer_->SetSource(on ? musicItem_ : nullptr);
}

void VKMSlideShowEditDlg::on_cbxEnableBGMusic_stateChanged(int state)
{
    if (!workingCopy_)
        return;
    const bool on = state == Qt::Checked;
    if (on == workingCopy_->IsBGMusicOn())
        return;
    workingCopy_->SetBGMusicOn(on);
    try {
        LoadMusicSettings();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_btnBrowse_clicked()
{
    const QString chosen =
        CUiSeam::getOpenFileName(this, tr("Open"), settings_->musicPath, CAppSetting::getAudioFileFilter());
    ui_->btnBrowse->setChecked(false);
    if (chosen.isEmpty() || !musicItem_)
        return;
    musicTimer_->stop();
    const QString path = QDir::toNativeSeparators(chosen);
    musicPlayer_->SetSource(nullptr);
    if (musicItem_->SetFile(path)) {
        musicItem_->SetFadeIn(true);
        musicItem_->SetFadeOut(true);
        musicItem_->SetAutoRepeat(true);
        try {
            LoadMusicSettings();
        }
        KALVO_CATCH_ALL(kSource)
        ui_->edtMusicPath->setText(path);
        settings_->musicPath = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    } else {
        // The music that was there stays, with its own settings.
        VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
        box.setText(tr("The file \"%1\" cannot be used as background music.").arg(QFileInfo(path).fileName()));
        box.exec();
    }
    musicPlayer_->SetSource(workingCopy_ && workingCopy_->IsBGMusicOn() ? musicItem_ : nullptr);
    if (isVisible())
        musicTimer_->start(kPollMs);
}

void VKMSlideShowEditDlg::on_btnMute_clicked(bool checked)
{
    musicPlayer_->slot_SetMute(checked);
}

void VKMSlideShowEditDlg::SetVolumeFromSlider(int value)
{
    if (musicItem_)
        musicItem_->SetVolume(value / 100.0);
}

void VKMSlideShowEditDlg::on_sldVolume_sliderMoved(int value)
{
    SetVolumeFromSlider(value);
}

void VKMSlideShowEditDlg::on_sldVolume_valueChanged(int value)
{
    SetVolumeFromSlider(value);
}

void VKMSlideShowEditDlg::on_cbxFadeIn_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetFadeIn(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_cbxFadeOut_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetFadeOut(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_cbxAutoRepeat_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetAutoRepeat(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_btnPlayMusic_clicked(bool checked)
{
    if (checked) {
        framePlayer_->Stop();
        musicPlayer_->slot_Play();
    } else {
        musicPlayer_->slot_Pause();
    }
}

void VKMSlideShowEditDlg::on_btnPlayMusic_toggled(bool checked)
{
    ui_->btnPlayMusic->setToolTip(checked ? Shown(tr("@Pause")) : tr("Play"));
}

void VKMSlideShowEditDlg::on_btnStopMusic_clicked()
{
    musicPlayer_->slot_Stop();
}

void VKMSlideShowEditDlg::on_trimBar_valueChanged(int value)
{
    SeekMusicPlayer(value);
}

void VKMSlideShowEditDlg::on_trimBar_sliderMoved(int value)
{
    SeekMusicPlayer(value);
}

void VKMSlideShowEditDlg::SeekMusicPlayer(int value)
{
    const int maximum = ui_->trimBar->maximum() > 0 ? ui_->trimBar->maximum() : 1;
    const double fraction = double(value) / maximum;
    const bool playing = musicPlayer_->GetRunState() == 0;
    if (KMMusicSeekNeeded(musicPlayer_, ui_->trimBar, value)) {
        musicPlayer_->slot_Seek(uint32_t(musicPlayer_->GetDuration().GetSeconds() * 1000.0 * fraction));
        if (playing)
            musicPlayer_->slot_Play();
    }
}

void VKMSlideShowEditDlg::slot_check_musicPlayer()
{
    Form& f = *ui_;
    {
        const QSignalBlocker block(f.btnPlayMusic);
        f.btnPlayMusic->setChecked(musicPlayer_->GetRunState() == 0);
    }
    on_btnPlayMusic_toggled(f.btnPlayMusic->isChecked());
    const double length = musicPlayer_->GetDuration().GetSeconds();
    const double position = musicPlayer_->GetPosition().GetSeconds();
    f.lblTime->setText(Hms(CBaseTime(position)) + "/" + Hms(CBaseTime(length)));
    f.trimBar->SetPosition(BarPosition(position, length));
    if (musicItem_) {
        const double musicLength = musicItem_->GetDuration()->GetSeconds();
        if (f.trimBar->IsStartHandlePressed())
            musicItem_->SetStartTime(CBaseTime(musicLength * f.trimBar->GetTrimStartRatio()));
        else if (f.trimBar->IsEndHandlePressed())
            musicItem_->SetEndTime(CBaseTime(musicLength * f.trimBar->GetTrimEndRatio()));
        if (musicLength > 0.0) {
            f.trimBar->SetTrimStart(musicItem_->GetStartTime()->GetSeconds() / musicLength);
            f.trimBar->SetTrimEnd(musicPlayer_->HasSource() ? musicItem_->GetEndTime()->GetSeconds() / musicLength
                                                            : 1.0);
        } else {
            f.trimBar->SetTrimStart(0.0);
            f.trimBar->SetTrimEnd(1.0);
        }
    }
    // The slider mirrors the stored volume only while music is bound, and
    // without reaching its own handler: the mirror must never store a value.
    if (musicPlayer_->HasSource()) {
        const QSignalBlocker block(f.sldVolume);
        if (!f.sldVolume->isSliderDown())
            f.sldVolume->setValue(int(std::lround(musicPlayer_->GetVolume() * 100.0)));
    }
    {
        const QSignalBlocker block(f.btnMute);
        f.btnMute->setChecked(musicPlayer_->IsMuted());
    }
    CBaseTime trimmed = musicItem_ ? musicItem_->GetTrimmedLength() : CBaseTime(0.0);
    f.lblTrimLength->setText(Shown(tr("@Trim Length: %1")).arg(Hms(trimmed)));
}

void VKMSlideShowEditDlg::FitMusicTrimToSlideshow()
{
    if (!workingCopy_ || !workingCopy_->IsBGMusicOn() || !musicItem_)
        return;
    const CBaseTime cover = musicItem_->GetPlayLength();
    const CBaseTime start = *musicItem_->GetStartTime();
    const CBaseTime trimmed = *musicItem_->GetEndTime() - start;
    const CBaseTime length = *musicItem_->GetDuration();
    if (trimmed < cover) {
        if (start + cover < length) {
            musicItem_->SetEndTime(start + cover);
        } else {
            musicItem_->SetEndTime(length);
            musicItem_->SetStartTime(length - cover);
        }
    }
}
