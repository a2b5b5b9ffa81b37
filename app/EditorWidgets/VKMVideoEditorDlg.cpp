#include "VKMVideoEditorDlg.h"

#include "CUiSeam.h"
#include "VKMVideoTrimBar.h"
#include "cappsetting.h"
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ckmvideoplayer.h"
#include "ckmvideoitem.h"
#include "colorlisteditor.h"
#include "kmaudioeffectcontext.h"
#include "kmvideoeffectcontext.h"
#include "ostra.h"
#include "veditoreffectplayer.h"
#include "vkmframeplayer.h"
#include "vplayerslider.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {
constexpr int kUpdateTickMs = 133;
constexpr int kSeekDelayMs = 100;
constexpr int kMinCropWidth = 32;
constexpr int kMinCropHeight = 32;
// Edit mode of the frame player for a page that edits nothing on the picture.
constexpr int kNoEditMode = 64;
const char* const kTimeForm = "hh:mm:ss.zzz";

QString TimeText(const CBaseTime& t)
{
    return QString::fromStdString(FormatTimeWithMs(t, false));
}

// A typed "hh:mm:ss.zzz", or a negative value when the text is no such time.
double ParseTypedTime(const QString& text)
{
    static const QRegularExpression form("^(\\d{2}):(\\d{2}):(\\d{2}\\.\\d{3})$");
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || !QTime::fromString(text.trimmed(), kTimeForm).isValid())
        return -1.0;
    return m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toDouble();
}

// Opacity in percent and the colour's alpha, rounded both ways so that a
// value survives any number of refreshes.
int AlphaOfOpacity(int percent)
{
    return qBound(0, int(std::lround(percent * 255.0 / 100.0)), 255);
}

int OpacityOfAlpha(int alpha)
{
    return qBound(0, int(std::lround(alpha * 100.0 / 255.0)), 100);
}

int32_t ZoomModeOfIndex(int index)
{
    switch (index) {
    case 1: return 0x00040003;
    case 2: return 0x00100009;
    case 3: return -1;
    default: return 0;
    }
}

int IndexOfZoomMode(int32_t mode)
{
    switch (mode) {
    case 0x00040003: return 1;
    case 0x00100009: return 2;
    case -1: return 3;
    default: return 0;
    }
}

// A slider, the spin box beside it, and the value both are to show.
struct SliderValue {
    QSlider* slider;
    QSpinBox* spin;
    int value;
};

// Every slider takes its value, then every spin box. A refresh spares a spin
// box the user is typing in; a quiet one keeps the boxes from echoing the
// value back to their sliders.
void ShowSliderValues(std::initializer_list<SliderValue> rows, bool spareFocused = false, bool quiet = false)
{
    for (const SliderValue& r : rows)
        r.slider->setValue(r.value);
    for (const SliderValue& r : rows) {
        const QSignalBlocker block(quiet ? r.spin : nullptr);
        if (!spareFocused || !r.spin->hasFocus())
            r.spin->setValue(r.value);
    }
}

// The spin boxes show what a slider move made of the edit, silently.
void ShowSpinValues(std::initializer_list<std::pair<QSpinBox*, int>> rows)
{
    for (const auto& r : rows) {
        const QSignalBlocker block(r.first);
        r.first->setValue(r.second);
    }
}

void SetRanges(QSlider* slider, QSpinBox* spin, int lo, int hi)
{
    slider->setRange(lo, hi);
    spin->setRange(lo, hi);
}

QToolButton* ToolButton(QWidget* parent, const char* name, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

QLabel* Label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QSpinBox* SpinBox(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setMinimumWidth(64);
    s->setKeyboardTracking(false);
    return s;
}

VPlayerSlider* Slider(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new VPlayerSlider(parent);
    s->setObjectName(name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(lo, hi);
    return s;
}

QPushButton* PushButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}
} // namespace

// ---- construction and form ---------------------------------------------

VKMVideoEditorDlg::VKMVideoEditorDlg(QWidget* parent, Qt::WindowFlags flags) : VBaseDialog(parent, flags)
{
    setObjectName("VKMVideoEditorDlg");
    settings_ = CAppSetting::instance();
    SetupUi();
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    setContentsMargins(-4, 5, -4, 5);
    tabVideoEdit->setCurrentIndex(0);
    connect(btnBoxFinish, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btnBoxFinish, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &VKMVideoEditorDlg::slot_videoEdited_rejected);
    updateTimer_ = new QTimer(this);
    connect(updateTimer_, &QTimer::timeout, this, &VKMVideoEditorDlg::slot_videoEdtUpdataTimer);
    seekTimer_ = new QTimer(this);
    connect(seekTimer_, &QTimer::timeout, this, &VKMVideoEditorDlg::slot_CheckPlaySliderTimer);
    btnPlay->setFocusPolicy(Qt::ClickFocus);
    tabVideoEdit->setFocusPolicy(Qt::ClickFocus);
    trimBar_->setMouseTracking(true);
    trimBar_->installEventFilter(this);
    trimBar_->SetHandlesVisible(true, true);
    trimBar_->SetTrimEnabled(true);
    cbbxEffectSelect->view()->setMinimumWidth(160);
    ConnectEffectPlayer();
    InitWindowTitle();
}

VKMVideoEditorDlg::~VKMVideoEditorDlg()
{
    StopTimers();
    // The players hold the processors by pointer: unbind before freeing.
    if (frmOrgPlayer) {
        frmOrgPlayer->OpenSource(nullptr);
        frmOrgPlayer->SetVideoEffect(nullptr);
        frmOrgPlayer->SetTextWatermark(nullptr);
        frmOrgPlayer->SetImgWatermark(nullptr);
        frmOrgPlayer->SetAudioEffect(nullptr);
    }
    if (item_) {
        item_->ReleasePlaySource();
        item_->Destroy();
        item_ = nullptr;
    }
    DeleteProcessors();
}

void VKMVideoEditorDlg::SetupUi()
{
    auto* client = new QVBoxLayout;
    client->setSpacing(0);
    client->setContentsMargins(0, 0, 0, 0);

    frmPlayerName = new QFrame(this);
    frmPlayerName->setObjectName("frmPlayerName");
    frmPlayerName->setFixedHeight(20);
    auto* names = new QHBoxLayout(frmPlayerName);
    names->setContentsMargins(6, 0, 6, 0);
    names->setSpacing(6);
    lblOrgView = Label(frmPlayerName, "lblOrgView");
    lblOutputView = Label(frmPlayerName, "lblOutputView");
    lblOrgView->setFixedHeight(20);
    lblOutputView->setFixedHeight(20);
    lblOrgView->setAlignment(Qt::AlignCenter);
    lblOutputView->setAlignment(Qt::AlignCenter);
    names->addWidget(lblOrgView, 1);
    names->addWidget(lblOutputView, 1);
    client->addWidget(frmPlayerName);

    frmPlayer = new QFrame(this);
    frmPlayer->setObjectName("frmPlayer");
    auto* players = new QHBoxLayout(frmPlayer);
    players->setContentsMargins(6, 0, 6, 4);
    players->setSpacing(6);
    frmOrgPlayer = new VKMFramePlayer(frmPlayer);
    frmOrgPlayer->setObjectName("frmOrgPlayer");
    frmOrgPlayer->setFixedSize(456, 324);
    frmOptPlayer = new VEditorEffectPlayer(frmPlayer);
    frmOptPlayer->setObjectName("frmOptPlayer");
    frmOptPlayer->setFixedSize(456, 324);
    players->addWidget(frmOrgPlayer);
    players->addWidget(frmOptPlayer);
    client->addWidget(frmPlayer);

    frame = new QFrame(this);
    frame->setObjectName("frame");
    auto* bar = new QVBoxLayout(frame);
    bar->setContentsMargins(0, 2, 0, 0);
    bar->setSpacing(0);
    trimBar_ = new VKMVideoTrimBar(frame);
    trimBar_->setObjectName("trimBar");
    bar->addWidget(trimBar_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(12, 6, 12, 6);
    btnPlay = ToolButton(frame, "btnPlay", true);
    btnStop = ToolButton(frame, "btnStop");
    btnPlayTrim = ToolButton(frame, "btnPlayTrim");
    btnTrimStart = ToolButton(frame, "btnTrimStart");
    btnTrimEnd = ToolButton(frame, "btnTrimEnd");
    btnMirrow = ToolButton(frame, "btnMirrow");
    btnVerReverse = ToolButton(frame, "btnVerReverse");
    for (QToolButton* b : {btnPlay, btnStop, btnPlayTrim, btnTrimStart, btnTrimEnd, btnMirrow, btnVerReverse})
        row->addWidget(b);
    row->addStretch(1);
    lblPlayerTime = Label(frame, "lblPlayerTime");
    lblPlayerTime->setText("00:00:00.000/00:00:00.000");
    row->addWidget(lblPlayerTime);
    bar->addLayout(row);
    client->addWidget(frame);

    tabVideoEdit = new QTabWidget(this);
    tabVideoEdit->setObjectName("tabVideoEdit");
    // The busiest page (text watermark) needs more than the 170 the tabs ask at least.
    tabVideoEdit->setMinimumHeight(206);

    // Trim.
    pageTrim = new QWidget;
    pageTrim->setObjectName("pageTrim");
    {
        auto* g = new QGridLayout(pageTrim);
        g->setContentsMargins(16, 12, 16, 12);
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(8);
        lblTrimStart = Label(pageTrim, "lblTrimStart");
        lblTrimEnd = Label(pageTrim, "lblTrimEnd");
        lblTrimLength = Label(pageTrim, "lblTrimLength");
        lblTrimLengthTime = Label(pageTrim, "lblTrimLengthTime");
        edtTrimStart = new QLineEdit(pageTrim);
        edtTrimStart->setObjectName("edtTrimStart");
        edtTrimEnd = new QLineEdit(pageTrim);
        edtTrimEnd->setObjectName("edtTrimEnd");
        for (QLineEdit* e : {edtTrimStart, edtTrimEnd}) {
            e->setInputMask("99:99:99.999");
            e->setFocusPolicy(Qt::ClickFocus);
            e->setFixedWidth(110);
        }
        btnTrimStartSet = PushButton(pageTrim, "btnTrimStartSet");
        btnTrimEndSet = PushButton(pageTrim, "btnTrimEndSet");
        btnResetTrim = PushButton(pageTrim, "btnResetTrim");
        g->addWidget(lblTrimStart, 0, 0);
        g->addWidget(edtTrimStart, 0, 1);
        g->addWidget(btnTrimStartSet, 0, 2);
        g->addWidget(lblTrimEnd, 1, 0);
        g->addWidget(edtTrimEnd, 1, 1);
        g->addWidget(btnTrimEndSet, 1, 2);
        g->addWidget(lblTrimLength, 2, 0);
        g->addWidget(lblTrimLengthTime, 2, 1);
        g->addWidget(btnResetTrim, 0, 4);
        g->setColumnStretch(3, 1);
        g->setRowStretch(3, 1);
    }
    tabVideoEdit->addTab(pageTrim, QString());

    // Crop.
    pageCrop = new QWidget;
    pageCrop->setObjectName("pageCrop");
    {
        auto* g = new QGridLayout(pageCrop);
        g->setContentsMargins(16, 12, 16, 12);
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(8);
        lblCropLeft = Label(pageCrop, "lblCropLeft");
        lblCropTop = Label(pageCrop, "lblCropTop");
        lblCropWidth = Label(pageCrop, "lblCropWidth");
        lblCropHeight = Label(pageCrop, "lblCropHeight");
        sldCropLeft = Slider(pageCrop, "sldCropLeft", 0, 1920);
        sldCropWidth = Slider(pageCrop, "sldCropWidth", 0, 1920);
        sldCropTop = Slider(pageCrop, "sldCropTop", 0, 1080);
        sldCropHeight = Slider(pageCrop, "sldCropHeight", 0, 1080);
        edtCropLeftShow = SpinBox(pageCrop, "edtCropLeftShow", 0, 1920);
        edtCropTopShow = SpinBox(pageCrop, "edtCropTopShow", 0, 1920);
        edtCropWidthShow = SpinBox(pageCrop, "edtCropWidthShow", 0, 1920);
        edtCropHeightShow = SpinBox(pageCrop, "edtCropHeightShow", 0, 1920);
        g->addWidget(lblCropLeft, 0, 0);
        g->addWidget(sldCropLeft, 0, 1);
        g->addWidget(edtCropLeftShow, 0, 2);
        g->addWidget(lblCropWidth, 0, 4);
        g->addWidget(sldCropWidth, 0, 5);
        g->addWidget(edtCropWidthShow, 0, 6);
        g->addWidget(lblCropTop, 1, 0);
        g->addWidget(sldCropTop, 1, 1);
        g->addWidget(edtCropTopShow, 1, 2);
        g->addWidget(lblCropHeight, 1, 4);
        g->addWidget(sldCropHeight, 1, 5);
        g->addWidget(edtCropHeightShow, 1, 6);
        lblCropZoom = Label(pageCrop, "lblCropZoom");
        cbbxCropZoom = new QComboBox(pageCrop);
        cbbxCropZoom->setObjectName("cbbxCropZoom");
        for (int i = 0; i < 4; ++i)
            cbbxCropZoom->addItem(QString());
        btnResetCrop = PushButton(pageCrop, "btnResetCrop");
        g->addWidget(lblCropZoom, 2, 0);
        g->addWidget(cbbxCropZoom, 2, 1);
        g->addWidget(btnResetCrop, 2, 6);
        g->setColumnMinimumWidth(3, 16);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(5, 1);
        g->setRowStretch(3, 1);
    }
    tabVideoEdit->addTab(pageCrop, QString());

    // Text watermark.
    pageTxtWaterMark = new QWidget;
    pageTxtWaterMark->setObjectName("pageTxtWaterMark");
    {
        auto* h = new QHBoxLayout(pageTxtWaterMark);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(12);
        auto* left = new QVBoxLayout;
        cbxTxtWatermarkEnable = new QCheckBox(pageTxtWaterMark);
        cbxTxtWatermarkEnable->setObjectName("cbxTxtWatermarkEnable");
        left->addWidget(cbxTxtWatermarkEnable);
        frmAddText = new QFrame(pageTxtWaterMark);
        frmAddText->setObjectName("frmAddText");
        auto* add = new QVBoxLayout(frmAddText);
        add->setContentsMargins(0, 0, 0, 0);
        lblTxtAdd = Label(frmAddText, "lblTxtAdd");
        edtTxtWaterMarkAdd = new QTextEdit(frmAddText);
        edtTxtWaterMarkAdd->setObjectName("edtTxtWaterMarkAdd");
        edtTxtWaterMarkAdd->setAcceptRichText(false);
        edtTxtWaterMarkAdd->setFixedWidth(200);
        add->addWidget(lblTxtAdd);
        add->addWidget(edtTxtWaterMarkAdd);
        left->addWidget(frmAddText, 1);
        h->addLayout(left);

        frmTextFont = new QFrame(pageTxtWaterMark);
        frmTextFont->setObjectName("frmTextFont");
        auto* f = new QGridLayout(frmTextFont);
        f->setContentsMargins(0, 0, 0, 0);
        f->setVerticalSpacing(6);
        lblTxtFont = Label(frmTextFont, "lblTxtFont");
        lblTxtSize = Label(frmTextFont, "lblTxtSize");
        lblTxtColor = Label(frmTextFont, "lblTxtColor");
        lblTxtStyle = Label(frmTextFont, "lblTxtStyle");
        cbbxTxtWatermarkFont = new QFontComboBox(frmTextFont);
        cbbxTxtWatermarkFont->setObjectName("cbbxTxtWatermarkFont");
        cbbxTxtWatermarkFont->setEditable(false);
        cbbxTxtWatermarkFont->setFixedWidth(170);
        cbbxTxtWatermarkSize = new QComboBox(frmTextFont);
        cbbxTxtWatermarkSize->setObjectName("cbbxTxtWatermarkSize");
        cbbxTxtWatermarkSize->setEditable(false);
        for (const char* s : {"6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "26", "28", "32",
                              "36", "48", "72"})
            cbbxTxtWatermarkSize->addItem(QString::fromLatin1(s));
        cbbxTxtWatermarkColor = new ColorListEditor(frmTextFont);
        cbbxTxtWatermarkColor->setObjectName("cbbxTxtWatermarkColor");
        auto* styles = new QHBoxLayout;
        styles->setSpacing(4);
        btnTxtWatermarkBold = ToolButton(frmTextFont, "btnTxtWatermarkBold", true);
        btnTxtWatermarkItalic = ToolButton(frmTextFont, "btnTxtWatermarkItalic", true);
        btnTxtWatermarkUdrLine = ToolButton(frmTextFont, "btnTxtWatermarkUdrLine", true);
        btnTxtWatermarkStrikeout = ToolButton(frmTextFont, "btnTxtWatermarkStrikeout", true);
        for (QToolButton* b : {btnTxtWatermarkBold, btnTxtWatermarkItalic, btnTxtWatermarkUdrLine,
                               btnTxtWatermarkStrikeout}) {
            b->setFixedSize(26, 24);
            b->setAutoRaise(false);
            styles->addWidget(b);
        }
        styles->addStretch(1);
        f->addWidget(lblTxtFont, 0, 0);
        f->addWidget(cbbxTxtWatermarkFont, 0, 1);
        f->addWidget(lblTxtSize, 1, 0);
        f->addWidget(cbbxTxtWatermarkSize, 1, 1);
        f->addWidget(lblTxtColor, 2, 0);
        f->addWidget(cbbxTxtWatermarkColor, 2, 1);
        f->addWidget(lblTxtStyle, 3, 0);
        f->addLayout(styles, 3, 1);
        f->setRowStretch(4, 1);
        h->addWidget(frmTextFont);

        auto* right = new QVBoxLayout;
        frmTextPosition = new QFrame(pageTxtWaterMark);
        frmTextPosition->setObjectName("frmTextPosition");
        auto* p = new QGridLayout(frmTextPosition);
        p->setContentsMargins(0, 0, 0, 0);
        p->setVerticalSpacing(6);
        lblTxtHorPos = Label(frmTextPosition, "lblTxtHorPos");
        lblTxtVerPos = Label(frmTextPosition, "lblTxtVerPos");
        lblTxtAlpha = Label(frmTextPosition, "lblTxtAlpha");
        sldTxtWatermarkHorPos = Slider(frmTextPosition, "sldTxtWatermarkHorPos", 0, 1920);
        sldTxtWatermarkVerPos = Slider(frmTextPosition, "sldTxtWatermarkVerPos", 0, 1080);
        sldTxtWatermarkAlpha = Slider(frmTextPosition, "sldTxtWatermarkAlpha", 0, 100);
        edtTxtWatermarkHorPos = SpinBox(frmTextPosition, "edtTxtWatermarkHorPos", 0, 1920);
        edtTxtWatermarkVerPos = SpinBox(frmTextPosition, "edtTxtWatermarkVerPos", 0, 1080);
        edtTxtWatermarkAlpha = SpinBox(frmTextPosition, "edtTxtWatermarkAlpha", 0, 100);
        p->addWidget(lblTxtHorPos, 0, 0);
        p->addWidget(sldTxtWatermarkHorPos, 0, 1);
        p->addWidget(edtTxtWatermarkHorPos, 0, 2);
        p->addWidget(lblTxtVerPos, 1, 0);
        p->addWidget(sldTxtWatermarkVerPos, 1, 1);
        p->addWidget(edtTxtWatermarkVerPos, 1, 2);
        p->addWidget(lblTxtAlpha, 2, 0);
        p->addWidget(sldTxtWatermarkAlpha, 2, 1);
        p->addWidget(edtTxtWatermarkAlpha, 2, 2);
        p->setColumnStretch(1, 1);
        p->setRowStretch(3, 1);
        right->addWidget(frmTextPosition, 1);
        auto* resetRow = new QHBoxLayout;
        resetRow->addStretch(1);
        btnResetTxtWatermark = PushButton(pageTxtWaterMark, "btnResetTxtWatermark");
        resetRow->addWidget(btnResetTxtWatermark);
        right->addLayout(resetRow);
        h->addLayout(right, 1);
    }
    tabVideoEdit->addTab(pageTxtWaterMark, QString());

    // Picture watermark.
    pageImgWatermark = new QWidget;
    pageImgWatermark->setObjectName("pageImgWatermark");
    {
        auto* v = new QVBoxLayout(pageImgWatermark);
        v->setContentsMargins(16, 8, 16, 8);
        v->setSpacing(6);
        auto* top = new QHBoxLayout;
        cbxImgWatermarkEnable = new QCheckBox(pageImgWatermark);
        cbxImgWatermarkEnable->setObjectName("cbxImgWatermarkEnable");
        top->addWidget(cbxImgWatermarkEnable);
        top->addStretch(1);
        btnResetImgWatermark = PushButton(pageImgWatermark, "btnResetImgWatermark");
        top->addWidget(btnResetImgWatermark);
        v->addLayout(top);
        frmImageWatermark = new QFrame(pageImgWatermark);
        frmImageWatermark->setObjectName("frmImageWatermark");
        auto* g = new QGridLayout(frmImageWatermark);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(6);
        edtImgWatermarkPath = new QLineEdit(frmImageWatermark);
        edtImgWatermarkPath->setObjectName("edtImgWatermarkPath");
        edtImgWatermarkPath->setReadOnly(true);
        btnImgWatermarkBrowse = PushButton(frmImageWatermark, "btnImgWatermarkBrowse");
        g->addWidget(edtImgWatermarkPath, 0, 0, 1, 6);
        g->addWidget(btnImgWatermarkBrowse, 0, 6);
        lblImgLeft = Label(frmImageWatermark, "lblImgLeft");
        lblImgTop = Label(frmImageWatermark, "lblImgTop");
        lblImgWidth = Label(frmImageWatermark, "lblImgWidth");
        lblImgHeight = Label(frmImageWatermark, "lblImgHeight");
        sldImgWatermarkLeft = Slider(frmImageWatermark, "sldImgWatermarkLeft", 0, 1920);
        sldImgWatermarkWidth = Slider(frmImageWatermark, "sldImgWatermarkWidth", 0, 1920);
        sldImgWatermarkTop = Slider(frmImageWatermark, "sldImgWatermarkTop", 0, 1080);
        sldImgWatermarkHeight = Slider(frmImageWatermark, "sldImgWatermarkHeight", 0, 1080);
        edtImgWatermarkLeftShow = SpinBox(frmImageWatermark, "edtImgWatermarkLeftShow", 0, 1920);
        edtImgWatermarkWidthShow = SpinBox(frmImageWatermark, "edtImgWatermarkWidthShow", 0, 1920);
        edtImgWatermarkTopShow = SpinBox(frmImageWatermark, "edtImgWatermarkTopShow", 0, 1080);
        edtImgWatermarkHeightShow = SpinBox(frmImageWatermark, "edtImgWatermarkHeightShow", 0, 1080);
        g->addWidget(lblImgLeft, 1, 0);
        g->addWidget(sldImgWatermarkLeft, 1, 1);
        g->addWidget(edtImgWatermarkLeftShow, 1, 2);
        g->addWidget(lblImgWidth, 1, 4);
        g->addWidget(sldImgWatermarkWidth, 1, 5);
        g->addWidget(edtImgWatermarkWidthShow, 1, 6);
        g->addWidget(lblImgTop, 2, 0);
        g->addWidget(sldImgWatermarkTop, 2, 1);
        g->addWidget(edtImgWatermarkTopShow, 2, 2);
        g->addWidget(lblImgHeight, 2, 4);
        g->addWidget(sldImgWatermarkHeight, 2, 5);
        g->addWidget(edtImgWatermarkHeightShow, 2, 6);
        g->setColumnMinimumWidth(3, 16);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(5, 1);
        v->addWidget(frmImageWatermark);
        v->addStretch(1);
    }
    tabVideoEdit->addTab(pageImgWatermark, QString());

    // Effect.
    pageEffect = new QWidget;
    pageEffect->setObjectName("pageEffect");
    {
        auto* g = new QGridLayout(pageEffect);
        g->setContentsMargins(16, 12, 16, 12);
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(8);
        lblEffectBrightness = Label(pageEffect, "lblEffectBrightness");
        lblEffectContrast = Label(pageEffect, "lblEffectContrast");
        lblEffectSaturation = Label(pageEffect, "lblEffectSaturation");
        btnEffectBrightness = ToolButton(pageEffect, "btnEffectBrightness");
        btnEffectConstrast = ToolButton(pageEffect, "btnEffectConstrast");
        btnEffectSaturation = ToolButton(pageEffect, "btnEffectSaturation");
        sldEffectBrightness = Slider(pageEffect, "sldEffectBrightness", -100, 100);
        sldEffectContrast = Slider(pageEffect, "sldEffectContrast", -100, 100);
        sldEffectSaturation = Slider(pageEffect, "sldEffectSaturation", -100, 100);
        edtEffectBrightnessShow = SpinBox(pageEffect, "edtEffectBrightnessShow", -100, 100);
        edtEffectContrastShow = SpinBox(pageEffect, "edtEffectContrastShow", -100, 100);
        edtEffectSaturationShow = SpinBox(pageEffect, "edtEffectSaturationShow", -100, 100);
        const struct {
            QLabel* l;
            QToolButton* b;
            VPlayerSlider* s;
            QSpinBox* e;
        } rows[] = {{lblEffectBrightness, btnEffectBrightness, sldEffectBrightness, edtEffectBrightnessShow},
                    {lblEffectContrast, btnEffectConstrast, sldEffectContrast, edtEffectContrastShow},
                    {lblEffectSaturation, btnEffectSaturation, sldEffectSaturation, edtEffectSaturationShow}};
        int r = 0;
        for (const auto& row : rows) {
            g->addWidget(row.l, r, 0);
            g->addWidget(row.b, r, 1);
            g->addWidget(row.s, r, 2);
            g->addWidget(row.e, r, 3);
            ++r;
        }
        lblEffectSelect = Label(pageEffect, "lblEffectSelect");
        cbbxEffectSelect = new QComboBox(pageEffect);
        cbbxEffectSelect->setObjectName("cbbxEffectSelect");
        for (int i = 0; i < 7; ++i)
            cbbxEffectSelect->addItem(QString());
        cbxEffectDeinterace = new QCheckBox(pageEffect);
        cbxEffectDeinterace->setObjectName("cbxEffectDeinterace");
        btnResetEffect = PushButton(pageEffect, "btnResetEffect");
        g->addWidget(lblEffectSelect, 0, 5);
        g->addWidget(cbbxEffectSelect, 0, 6);
        g->addWidget(cbxEffectDeinterace, 1, 6);
        g->addWidget(btnResetEffect, 2, 7);
        g->setColumnMinimumWidth(4, 24);
        g->setColumnStretch(2, 1);
        g->setRowStretch(3, 1);
    }
    tabVideoEdit->addTab(pageEffect, QString());

    // Audio.
    pageAudio = new QWidget;
    pageAudio->setObjectName("pageAudio");
    {
        auto* h = new QHBoxLayout(pageAudio);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(12);
        gbxAudioReplace = new QGroupBox(pageAudio);
        gbxAudioReplace->setObjectName("gbxAudioReplace");
        auto* rg = new QGridLayout(gbxAudioReplace);
        cbxAudioReplaceEnable = new QCheckBox(gbxAudioReplace);
        cbxAudioReplaceEnable->setObjectName("cbxAudioReplaceEnable");
        edtAudioReplacePath = new QLineEdit(gbxAudioReplace);
        edtAudioReplacePath->setObjectName("edtAudioReplacePath");
        edtAudioReplacePath->setReadOnly(true);
        btnAudioReplaceBrowse = PushButton(gbxAudioReplace, "btnAudioReplaceBrowse");
        cbxAudioLoop = new QCheckBox(gbxAudioReplace);
        cbxAudioLoop->setObjectName("cbxAudioLoop");
        cbxAudioLoop->setChecked(true);
        rg->addWidget(cbxAudioReplaceEnable, 0, 0);
        rg->addWidget(edtAudioReplacePath, 1, 0);
        rg->addWidget(btnAudioReplaceBrowse, 1, 1);
        rg->addWidget(cbxAudioLoop, 2, 0);
        rg->setRowStretch(3, 1);
        h->addWidget(gbxAudioReplace, 3);

        gbxAudioVolume = new QGroupBox(pageAudio);
        gbxAudioVolume->setObjectName("gbxAudioVolume");
        auto* vg = new QGridLayout(gbxAudioVolume);
        btnAudioMute = ToolButton(gbxAudioVolume, "btnAudioMute", true);
        btnAudioMute->setAutoRaise(false);
        sldAudioVolume = Slider(gbxAudioVolume, "sldAudioVolume", 0, 400);
        sldAudioVolume->setValue(0);
        edtAudioVolumeShow = SpinBox(gbxAudioVolume, "edtAudioVolumeShow", 0, 400);
        vg->addWidget(btnAudioMute, 0, 0);
        vg->addWidget(sldAudioVolume, 0, 1);
        vg->addWidget(edtAudioVolumeShow, 0, 2);
        vg->setRowStretch(1, 1);
        vg->setColumnStretch(1, 1);
        h->addWidget(gbxAudioVolume, 2);
        auto* side = new QVBoxLayout;
        side->addStretch(1);
        btnResetAudio = PushButton(pageAudio, "btnResetAudio");
        side->addWidget(btnResetAudio);
        h->addLayout(side);
    }
    tabVideoEdit->addTab(pageAudio, QString());

    auto* tabsHolder = new QVBoxLayout;
    tabsHolder->setContentsMargins(6, 6, 6, 6);
    tabsHolder->addWidget(tabVideoEdit);
    client->addLayout(tabsHolder);

    frmBtnBoxBG = new QFrame(this);
    frmBtnBoxBG->setObjectName("frmBtnBoxBG");
    auto* box = new QHBoxLayout(frmBtnBoxBG);
    box->setContentsMargins(12, 8, 12, 8);
    btnBoxFinish = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, frmBtnBoxBG);
    btnBoxFinish->setObjectName("btnBoxFinish");
    box->addWidget(btnBoxFinish);
    client->addWidget(frmBtnBoxBG);

    setClientLayout(client);
}

void VKMVideoEditorDlg::RetranslateUi()
{
    lblOrgView->setText(tr("Original Preview"));
    lblOutputView->setText(tr("Output Preview"));
    btnPlay->setToolTip(btnPlay->isChecked() ? tr("Pause") : tr("Play"));
    btnStop->setToolTip(tr("Stop"));
    btnPlayTrim->setToolTip(tr("Play clip"));
    btnTrimStart->setToolTip(tr("Set start point"));
    btnTrimEnd->setToolTip(tr("Set end point"));
    btnMirrow->setToolTip(tr("Flip horizontally"));
    btnVerReverse->setToolTip(tr("Flip vertically"));
    tabVideoEdit->setTabText(0, tr("Trim"));
    tabVideoEdit->setTabText(1, tr("Crop"));
    tabVideoEdit->setTabText(2, tr("Text Watermark"));
    tabVideoEdit->setTabText(3, tr("Image/Video Watermark"));
    tabVideoEdit->setTabText(4, tr("Effect"));
    tabVideoEdit->setTabText(5, tr("Audio"));

    lblTrimStart->setText(tr("Start:"));
    lblTrimEnd->setText(tr("End:"));
    lblTrimLength->setText(tr("Length:"));
    btnTrimStartSet->setText(tr("Apply"));
    btnTrimEndSet->setText(tr("Apply"));
    btnResetTrim->setText(tr("Reset"));
    btnResetTrim->setToolTip(tr("Reset"));

    lblCropLeft->setText(tr("Left:"));
    lblCropTop->setText(tr("Top:"));
    lblCropWidth->setText(tr("Width:"));
    lblCropHeight->setText(tr("Height:"));
    lblCropZoom->setText(tr("Zoom :"));
    const QStringList zooms = {tr("Keep original"), tr("4:3"), tr("16:9"), tr("Full screen")};
    for (int i = 0; i < zooms.size(); ++i)
        cbbxCropZoom->setItemText(i, zooms[i]);
    btnResetCrop->setText(tr("Reset"));
    btnResetCrop->setToolTip(tr("Reset"));

    lblEffectBrightness->setText(tr("Brightness:"));
    lblEffectContrast->setText(tr("Contrast:"));
    lblEffectSaturation->setText(tr("Saturation:"));
    lblEffectSelect->setText(tr("Effect:"));
    cbbxEffectSelect->setToolTip(tr("Effect Type"));
    const QStringList effects = {tr("None"), tr("Simple Gauss Blur"), tr("Simple Laplacian Sharpen"), tr("Gray"),
                                 tr("Flip Color"), tr("Invert"), tr("Aged Film")};
    for (int i = 0; i < effects.size(); ++i)
        cbbxEffectSelect->setItemText(i, effects[i]);
    cbxEffectDeinterace->setText(tr("Deinterlacing"));
    btnResetEffect->setText(tr("Reset"));
    btnResetEffect->setToolTip(tr("Reset"));

    gbxAudioReplace->setTitle(tr("Replace Audio"));
    cbxAudioReplaceEnable->setText(tr("Enable"));
    cbxAudioLoop->setText(tr("Loop"));
    btnAudioReplaceBrowse->setText(tr("Browse..."));
    gbxAudioVolume->setTitle(tr("Volume Size"));
    btnAudioMute->setToolTip(tr("Mute"));
    btnResetAudio->setText(tr("Reset"));
    btnResetAudio->setToolTip(tr("Reset"));

    cbxTxtWatermarkEnable->setText(tr("Enable"));
    btnResetTxtWatermark->setText(tr("Reset"));
    btnResetTxtWatermark->setToolTip(tr("Reset"));
    lblTxtAdd->setText(tr("Add Text:"));
    lblTxtFont->setText(tr("Font:"));
    lblTxtSize->setText(tr("Size:"));
    lblTxtColor->setText(tr("Color:"));
    lblTxtStyle->setText(tr("Style:"));
    lblTxtHorPos->setText(tr("Horizontal:"));
    lblTxtVerPos->setText(tr("Vertical:"));
    lblTxtAlpha->setText(tr("Transparence:"));
    btnTxtWatermarkBold->setToolTip(tr("Bold"));
    btnTxtWatermarkItalic->setToolTip(tr("Italic"));
    btnTxtWatermarkUdrLine->setToolTip(tr("Underline"));
    btnTxtWatermarkStrikeout->setToolTip(tr("Strikeout"));

    cbxImgWatermarkEnable->setText(tr("Enable"));
    btnImgWatermarkBrowse->setText(tr("Browse..."));
    lblImgLeft->setText(tr("Left:"));
    lblImgTop->setText(tr("Top:"));
    lblImgWidth->setText(tr("Width:"));
    lblImgHeight->setText(tr("Height:"));
    btnResetImgWatermark->setText(tr("Reset"));
    btnResetImgWatermark->setToolTip(tr("Reset"));
}

void VKMVideoEditorDlg::InitWindowTitle()
{
    RetranslateUi();
    setWindowTitle(tr("Video Editor"));
}

bool VKMVideoEditorDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange && tabVideoEdit)
        InitWindowTitle();
    return VBaseDialog::event(e);
}

void VKMVideoEditorDlg::ConnectEffectPlayer()
{
    frmOrgPlayer->SetCropEditingShown(true);
    frmOrgPlayer->SetCropMouseEnabled(true);
    frmOrgPlayer->SetShowResult(false);
    frmOrgPlayer->SetDriverMode(1);
    frmOrgPlayer->AttachWindow();
    frmOptPlayer->SetOwnFlag(true);
    slot_UpdateResultRect();

    connect(frmOrgPlayer, &VKMFramePlayer::signal_UpdataWatermarkLine, frmOptPlayer,
            &VEditorEffectPlayer::slot_UpdataWatermarkLine);
    connect(frmOrgPlayer, &VKMFramePlayer::signal_PlayerStateUpdata, frmOptPlayer,
            &VEditorEffectPlayer::slot_PlayerStateUpdata);
    connect(frmOrgPlayer, &VKMFramePlayer::signal_UpdateResultRect, this, &VKMVideoEditorDlg::slot_UpdateResultRect);
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_GetCropRect, frmOrgPlayer, &VKMFramePlayer::slot_GetCropRect);
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_MouseMoveDragWatermark, this,
            &VKMVideoEditorDlg::slot_MouseMoveDragWatermark);
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_GetFrameWidthAndHeight, frmOrgPlayer,
            &VKMFramePlayer::slot_GetFrameWidthAndHeight);
    btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
}

void VKMVideoEditorDlg::slot_UpdateResultRect()
{
    if (!frmOrgPlayer || !frmOptPlayer)
        return;
    const WId window = frmOptPlayer->LayoutAndGetWindow();
    frmOrgPlayer->SetSecondWindow(window);
    frmOrgPlayer->SetSecondViewport(frmOptPlayer->GetAreaRectF());
    frmOrgPlayer->SetSecondFrameRect(frmOptPlayer->GetResultRectF());
}

void VKMVideoEditorDlg::slot_MouseMoveDragWatermark(QPoint, KMDragWatermarkType, bool)
{
    // Watermarks are placed with the controls; the output preview offers no drag.
}

// ---- media manager, opening and closing ------------------------------------

void VKMVideoEditorDlg::SetMediaManager(IAVManager* owner)
{
    if (owner == owner_ && videoEffect_)
        return;
    owner_ = owner;
    KMVideoEffectContext* video = new KMVideoEffectContext(owner);
    CKMTextWatermarkProc* text = new CKMTextWatermarkProc(owner);
    CKMImgWatermarkProc* img = new CKMImgWatermarkProc(owner);
    KMAudioEffectContext* audio = new KMAudioEffectContext(owner);
    frmOrgPlayer->SetVideoEffect(video);
    frmOrgPlayer->SetTextWatermark(text);
    frmOrgPlayer->SetImgWatermark(img);
    frmOrgPlayer->SetAudioEffect(audio);
    DeleteProcessors();
    videoEffect_ = video;
    textWatermark_ = text;
    imgWatermark_ = img;
    audioEffect_ = audio;
}

void VKMVideoEditorDlg::DeleteProcessors()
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

void VKMVideoEditorDlg::StopTimers()
{
    if (updateTimer_)
        updateTimer_->stop();
    if (seekTimer_)
        seekTimer_->stop();
}

bool VKMVideoEditorDlg::StopPlayback(CKMVideoItem* item)
{
    // An error left pending by an earlier source must not be taken for this one's.
    GetKalvoException()->Clear();
    if (!item) {
        StopTimers();
        if (frmOrgPlayer) {
            frmOrgPlayer->OpenSource(nullptr);
            if (frmOrgPlayer->GetRunState() != 2)
                frmOrgPlayer->Stop();
        }
        if (item_)
            item_->ReleasePlaySource();
        return true;
    }

    // A clone held from an earlier edit is replaced.
    if (item_) {
        StopPlayback(nullptr);
        item_->Destroy();
    }
    item_ = static_cast<CKMVideoItem*>(item->Clone());
    if (owner_)
        item_->SetAVManager(owner_);
    edit_ = item_;
    zoom_ = item_;
    playClip_ = false;
    seekDone_ = false;
    playPosition_ = 0.0;

    loading_ = true;
    LoadTrim();
    LoadCrop();
    LoadTxtWatermark();
    LoadImgWatermark();
    LoadEffect();
    LoadAudio();
    loading_ = false;

    btnPlay->setChecked(false);
    btnPlay->setToolTip(tr("Play"));
    frmOrgPlayer->OpenSource(item_);
    return true;
}

CKMVideoItem* VKMVideoEditorDlg::TakeEditedItem()
{
    CKMVideoItem* taken = item_;
    item_ = nullptr;
    edit_ = nullptr;
    zoom_ = nullptr;
    return taken;
}

void VKMVideoEditorDlg::ShowAndPlay()
{
    frmOptPlayer->SetZoomMode(frmOrgPlayer->IsEmpty() ? 0 : frmOrgPlayer->GetZoomMode());
    updateTimer_->start(kUpdateTickMs);
    tabVideoEdit->setCurrentIndex(0);
    setModalFollowParent(true);
    showNormal();
    slot_UpdateResultRect();
    on_btnStop_clicked();
    on_btnPlay_clicked(true);
}

void VKMVideoEditorDlg::done(int result)
{
    StopPlayback(nullptr);
    VBaseDialog::done(result);
}

void VKMVideoEditorDlg::slot_videoEdited_rejected()
{
    StopTimers();
    StopPlayback(nullptr);
    // A rejected clone is nobody's: free it so the next edit starts clean.
    if (item_) {
        item_->Destroy();
        item_ = nullptr;
        edit_ = nullptr;
        zoom_ = nullptr;
    }
}

void VKMVideoEditorDlg::on_tabVideoEdit_currentChanged(int index)
{
    if (frmOrgPlayer)
        frmOrgPlayer->SetEditMode(index >= 0 && index <= 5 ? index : kNoEditMode);
}

// ---- playback ------------------------------------------------------------

void VKMVideoEditorDlg::on_btnPlay_clicked(bool checked)
{
    playPosition_ = 0.0;
    seekDone_ = false;
    playClip_ = false;
    if (checked) {
        if (frmOrgPlayer->Play())
            btnPlay->setToolTip(tr("Pause"));
    } else {
        if (frmOrgPlayer->Pause())
            btnPlay->setToolTip(tr("Play"));
    }
    btnPlay->setChecked(checked);
    btnStop->setEnabled(true);
}

void VKMVideoEditorDlg::on_btnStop_clicked()
{
    playPosition_ = 0.0;
    seekDone_ = false;
    if (frmOrgPlayer->Stop()) {
        on_btnPlay_clicked(true);
        on_btnPlay_clicked(false);
    }
    btnStop->setEnabled(false);
    btnPlay->setToolTip(tr("Play"));
}

void VKMVideoEditorDlg::on_btnPlayTrim_clicked()
{
    playPosition_ = 0.0;
    seekDone_ = false;
    playClip_ = true;
    const int value = int(trimBar_->maximum() * trimBar_->GetTrimStartRatio());
    trimBar_->SetPosition(value);
    if (frmOrgPlayer->GetRunState() != 3 && NeedsSeek(value)) {
        pendingSliderValue_ = value;
        if (!seekTimer_->isActive())
            seekTimer_->start(kSeekDelayMs);
    }
    if (frmOrgPlayer->Play()) {
        btnPlay->setChecked(true);
        btnPlay->setToolTip(tr("Pause"));
    }
    btnPlay->setEnabled(true);
}

qint64 VKMVideoEditorDlg::SliderTargetMs(int value) const
{
    const int maximum = qMax(1, trimBar_->maximum());
    const double start = frmOrgPlayer->GetStartTime().GetSeconds();
    return std::llround((start + double(value) / maximum * length_.GetSeconds()) * 1000.0);
}

qint64 VKMVideoEditorDlg::CurrentPositionMs() const
{
    const int state = frmOrgPlayer->GetRunState();
    if (state == 2)
        return 0;
    if (state == 1 && seekDone_)
        return std::llround(playPosition_.GetSeconds() * 1000.0);
    return qint64(frmOrgPlayer->GetPositionMs()) - std::llround(frmOrgPlayer->GetStartTime().GetSeconds() * 1000.0);
}

bool VKMVideoEditorDlg::NeedsSeek(int value) const
{
    const double lengthMs = length_.GetSeconds() * 1000.0;
    const double threshold = lengthMs * trimBar_->GetPixelRatio() * 0.125;
    return !(std::fabs(double(SliderTargetMs(value) - CurrentPositionMs())) < threshold);
}

void VKMVideoEditorDlg::slot_CheckPlaySliderTimer()
{
    if (frmOrgPlayer->GetRunState() != 3 && NeedsSeek(pendingSliderValue_)) {
        const qint64 target = SliderTargetMs(pendingSliderValue_);
        const bool playing = frmOrgPlayer->GetRunState() == 0;
        playPosition_ = double(target) / 1000.0;
        // The sought time stands for the position only while the player
        // rests; once it plays on, the player's own position counts.
        seekDone_ = !playing;
        frmOrgPlayer->Seek(static_cast<uint32_t>(qMax<qint64>(0, target)));
        if (playing)
            frmOrgPlayer->Play();
    }
    seekTimer_->stop();
}

void VKMVideoEditorDlg::slot_videoEdtUpdataTimer()
{
    if (Loaded()) {
        ConnectTrimSignals();
        UpdateCropControls();
        UpdateEffectControls();
        ConnectAudioValueSignals();
        UpdateTxtWatermarkControls();
        UpdateImgWatermarkControls();
    }
    UpdatePlayPosition();
    const int state = frmOrgPlayer->GetRunState();
    if (state == 1 || state == 2) {
        // A resting player shows edits only when it is painted again; the
        // preview is a window of its own, so it is asked by name.
        update();
        if (CKMVideoPlayer* player = frmOrgPlayer->GetVideoPlayer())
            player->RefreshFrame();
    }
}

void VKMVideoEditorDlg::UpdatePlayPosition()
{
    if (!frmOrgPlayer)
        return;
    btnPlayTrim->setEnabled(trimStart_ != 0.0 || trimEnd_ != length_);
    const int state = frmOrgPlayer->GetRunState();
    if (state == 3)
        return;
    qint64 position = CurrentPositionMs();
    if (seekTimer_->isActive())
        position = SliderTargetMs(pendingSliderValue_);
    const double lengthMs = length_.GetSeconds() * 1000.0;
    const int maximum = trimBar_->maximum();
    if (!seekTimer_->isActive()) {
        // A video without length stays at the start.
        const int value = lengthMs > 0.0 ? int(double(position) / lengthMs * maximum) : 0;
        // The by-name link is cut by name: a pointer-to-member disconnect
        // would not find it.
        disconnect(trimBar_, SIGNAL(valueChanged(int)), this, SLOT(on_trimBar_valueChanged(int)));
        trimBar_->SetPosition(qBound(trimBar_->minimum(), value, maximum));
        connect(trimBar_, SIGNAL(valueChanged(int)), this, SLOT(on_trimBar_valueChanged(int)), Qt::UniqueConnection);
    }
    lblPlayerTime->setText(
        QString("%1/%2").arg(TimeText(CBaseTime(double(qMax<qint64>(0, position)) / 1000.0)), TimeText(length_)));

    if (playClip_ && trimBar_->sliderPosition() >= int(maximum * trimBar_->GetTrimEndRatio())) {
        const int back = int(maximum * trimBar_->GetTrimStartRatio());
        trimBar_->SetPosition(back);
        on_trimBar_sliderMoved(back);
        if (frmOrgPlayer->Pause())
            btnPlay->setChecked(false);
        btnPlay->setToolTip(tr("Play"));
        playClip_ = false;
        return;
    }
    if (frmOrgPlayer->IsEndOfMedia() || !(lengthMs > double(position)))
        on_btnStop_clicked();
}

bool VKMVideoEditorDlg::eventFilter(QObject* object, QEvent* e)
{
    if (object == trimBar_ && frmOrgPlayer && !frmOrgPlayer->IsEmpty() && trimBar_->isEnabled()) {
        const QEvent::Type t = e->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::Wheel) {
            const QPoint pos = t == QEvent::Wheel ? static_cast<QWheelEvent*>(e)->position().toPoint()
                                                  : static_cast<QMouseEvent*>(e)->pos();
            if (trimBar_->rect().contains(pos) && trimBar_->width() > 0) {
                const double at = length_.GetSeconds() / trimBar_->width() * pos.x();
                if (at >= 0.0 && at <= length_.GetSeconds())
                    QToolTip::showText(trimBar_->mapToGlobal(pos), TimeText(CBaseTime(at)), trimBar_);
            } else {
                QToolTip::hideText();
            }
        }
    }
    return VBaseDialog::eventFilter(object, e);
}

// ---- trim ------------------------------------------------------------------

void VKMVideoEditorDlg::ConnectTrimBar(bool on)
{
    if (on) {
        connect(trimBar_, &QScrollBar::valueChanged, this, &VKMVideoEditorDlg::slot_TrimSliderValueChanged,
                Qt::UniqueConnection);
        connect(trimBar_, &QScrollBar::sliderMoved, this, &VKMVideoEditorDlg::slot_TrimSliderValueChanged,
                Qt::UniqueConnection);
    } else {
        disconnect(trimBar_, &QScrollBar::valueChanged, this, &VKMVideoEditorDlg::slot_TrimSliderValueChanged);
        disconnect(trimBar_, &QScrollBar::sliderMoved, this, &VKMVideoEditorDlg::slot_TrimSliderValueChanged);
    }
}

void VKMVideoEditorDlg::ShowTrimLength()
{
    const CBaseTime span = trimEnd_ > trimStart_ ? trimEnd_ - trimStart_ : CBaseTime(0.0);
    lblTrimLengthTime->setText(TimeText(span));
}

void VKMVideoEditorDlg::LoadTrim()
{
    ConnectTrimBar(false);
    length_ = *item_->GetDuration();
    trimStart_ = *edit_->GetTrimStart();
    trimEnd_ = *edit_->GetTrimEnd();
    trimBar_->SetTrimStart(0.0);
    trimBar_->SetTrimEnd(1.0);
    ApplyTrimEnd(trimEnd_, false);
    ApplyTrimStart(trimStart_, false);
    ConnectTrimBar(true);
}

void VKMVideoEditorDlg::ApplyTrimStart(const CBaseTime& time, bool seek)
{
    edit_->SetTrimStart(time, false);
    trimStart_ = *edit_->GetTrimStart();
    edtTrimStart->setText(TimeText(trimStart_));
    ShowTrimLength();
    const double length = length_.GetSeconds();
    const double f = (trimStart_ == 0.0 || length <= 0.0) ? 0.0 : trimStart_.GetSeconds() / length;
    const int value = int(trimBar_->maximum() * f);
    trimBar_->SetPosition(value);
    if (seek)
        on_trimBar_sliderMoved(trimBar_->sliderPosition());
    trimBar_->SetTrimStart(f);
}

void VKMVideoEditorDlg::ApplyTrimEnd(const CBaseTime& time, bool seek)
{
    edit_->SetTrimEnd(time, false);
    trimEnd_ = *edit_->GetTrimEnd();
    edtTrimEnd->setText(TimeText(trimEnd_));
    ShowTrimLength();
    const double length = length_.GetSeconds();
    double f = length > 0.0 ? trimEnd_.GetSeconds() / length : 1.0;
    if (1.0 - f <= 0.0001)
        f = 1.0;
    const int value = int(trimBar_->maximum() * f);
    trimBar_->SetPosition(value);
    if (seek)
        on_trimBar_sliderMoved(trimBar_->sliderPosition());
    trimBar_->SetTrimEnd(f);
}

void VKMVideoEditorDlg::on_btnTrimStart_clicked()
{
    if (!Loaded())
        return;
    const double maximum = qMax(1, trimBar_->maximum());
    double f = trimBar_->sliderPosition() / maximum;
    if (!(trimBar_->GetTrimEndRatio() > f))
        f = trimBar_->GetTrimEndRatio();
    trimStart_ = length_.GetSeconds() * f;
    edit_->SetTrimStart(trimStart_, false);
    trimStart_ = *edit_->GetTrimStart();
    edtTrimStart->setText(TimeText(trimStart_));
    ShowTrimLength();
    trimBar_->SetTrimStart(f);
}

void VKMVideoEditorDlg::on_btnTrimEnd_clicked()
{
    if (!Loaded())
        return;
    const double maximum = qMax(1, trimBar_->maximum());
    double f = trimBar_->sliderPosition() / maximum;
    if (f < trimBar_->GetTrimStartRatio())
        f = trimBar_->GetTrimStartRatio();
    trimEnd_ = length_.GetSeconds() * f;
    edit_->SetTrimEnd(trimEnd_, false);
    trimEnd_ = *edit_->GetTrimEnd();
    edtTrimEnd->setText(TimeText(trimEnd_));
    ShowTrimLength();
    trimBar_->SetTrimEnd(f);
}

void VKMVideoEditorDlg::TypedTrim(bool start)
{
    if (!Loaded())
        return;
    QLineEdit* box = start ? edtTrimStart : edtTrimEnd;
    double seconds = ParseTypedTime(box->text());
    if (seconds < 0.0) {
        // No valid time: the box goes back to what the record holds.
        box->undo();
        seconds = ParseTypedTime(box->text());
        if (seconds < 0.0) {
            box->setText(TimeText(start ? *edit_->GetTrimStart() : *edit_->GetTrimEnd()));
            return;
        }
    }
    seconds = qBound(0.0, seconds, length_.GetSeconds());
    if (start) {
        seconds = qMin(seconds, edit_->GetTrimEnd()->GetSeconds());
        trimStart_ = seconds;
        if (std::fabs(seconds - edit_->GetTrimStart()->GetSeconds()) > 1e-5)
            ApplyTrimStart(trimStart_, true);
        else
            box->setText(TimeText(*edit_->GetTrimStart()));
    } else {
        seconds = qMax(seconds, edit_->GetTrimStart()->GetSeconds());
        trimEnd_ = seconds;
        if (std::fabs(seconds - edit_->GetTrimEnd()->GetSeconds()) > 1e-5)
            ApplyTrimEnd(trimEnd_, true);
        else
            box->setText(TimeText(*edit_->GetTrimEnd()));
    }
}

void VKMVideoEditorDlg::on_edtTrimStart_editingFinished()
{
    TypedTrim(true);
}

void VKMVideoEditorDlg::on_edtTrimEnd_editingFinished()
{
    TypedTrim(false);
}

void VKMVideoEditorDlg::on_btnTrimStartSet_clicked()
{
    btnTrimStartSet->clearFocus();
    TypedTrim(true);
}

void VKMVideoEditorDlg::on_btnTrimEndSet_clicked()
{
    btnTrimEndSet->clearFocus();
    TypedTrim(false);
}

void VKMVideoEditorDlg::on_btnResetTrim_clicked()
{
    if (!Loaded())
        return;
    ConnectTrimBar(false);
    trimBar_->SetTrimStart(0.0);
    trimBar_->SetTrimEnd(1.0);
    edit_->SetTrimStart(CBaseTime(0.0), false);
    edit_->SetTrimEnd(length_, false);
    trimStart_ = *edit_->GetTrimStart();
    trimEnd_ = *edit_->GetTrimEnd();
    edtTrimStart->setText(TimeText(trimStart_));
    edtTrimEnd->setText(TimeText(trimEnd_));
    ShowTrimLength();
    ConnectTrimBar(true);
}

void VKMVideoEditorDlg::slot_TrimSliderValueChanged()
{
    if (!Loaded())
        return;
    const double maximum = qMax(1, trimBar_->maximum());
    const double at = trimBar_->sliderPosition() / maximum;
    if (trimBar_->IsStartHandlePressed()) {
        trimStart_ = length_.GetSeconds() * qMin(at, trimBar_->GetTrimEndRatio());
        edit_->SetTrimStart(trimStart_, false);
        trimStart_ = *edit_->GetTrimStart();
        edtTrimStart->setText(TimeText(trimStart_));
    } else if (trimBar_->IsEndHandlePressed()) {
        trimEnd_ = length_.GetSeconds() * qMax(at, trimBar_->GetTrimStartRatio());
        edit_->SetTrimEnd(trimEnd_, false);
        trimEnd_ = *edit_->GetTrimEnd();
        edtTrimEnd->setText(TimeText(trimEnd_));
    } else {
        return;
    }
    ShowTrimLength();
}

void VKMVideoEditorDlg::ConnectTrimSignals()
{
    ConnectTrimBar(false);
    trimStart_ = *edit_->GetTrimStart();
    trimEnd_ = *edit_->GetTrimEnd();
    if (!edtTrimStart->hasFocus() && !edtTrimEnd->hasFocus()) {
        edtTrimStart->setText(TimeText(trimStart_));
        edtTrimEnd->setText(TimeText(trimEnd_));
        ShowTrimLength();
    }
    // The handles follow the record too (it may have held a time back),
    // unless the user holds one.
    const double length = length_.GetSeconds();
    if (length > 0.0 && !trimBar_->IsStartHandlePressed() && !trimBar_->IsEndHandlePressed()) {
        double end = trimEnd_.GetSeconds() / length;
        if (1.0 - end <= 0.0001)
            end = 1.0;
        // Start at 0 first, so that neither fraction is held by a stale other.
        trimBar_->SetTrimStart(0.0);
        trimBar_->SetTrimEnd(end);
        trimBar_->SetTrimStart(trimStart_ == 0.0 ? 0.0 : trimStart_.GetSeconds() / length);
    }
    ConnectTrimBar(true);
}

void VKMVideoEditorDlg::on_trimBar_valueChanged(int value)
{
    if (!frmOrgPlayer || frmOrgPlayer->IsEmpty() || frmOrgPlayer->GetRunState() == 3 || !NeedsSeek(value))
        return;
    const qint64 target = SliderTargetMs(value);
    const bool playing = frmOrgPlayer->GetRunState() == 0;
    playPosition_ = double(target) / 1000.0;
    seekDone_ = !playing;
    frmOrgPlayer->Seek(static_cast<uint32_t>(qMax<qint64>(0, target)));
    if (playing)
        frmOrgPlayer->Play();
}

void VKMVideoEditorDlg::on_trimBar_sliderMoved(int value)
{
    pendingSliderValue_ = value;
    if (!seekTimer_->isActive())
        seekTimer_->start(kSeekDelayMs);
}

// ---- crop ------------------------------------------------------------------

void VKMVideoEditorDlg::LoadCrop()
{
    ConnectCropSignals(false);
    frameWidth_ = int(item_->GetWidth());
    frameHeight_ = int(item_->GetHeight());
    fullFrame_[0] = 0.0f;
    fullFrame_[1] = 0.0f;
    fullFrame_[2] = float(frameWidth_);
    fullFrame_[3] = float(frameHeight_);
    const int w = qMax(frameWidth_, kMinCropWidth);
    const int h = qMax(frameHeight_, kMinCropHeight);
    SetRanges(sldCropLeft, edtCropLeftShow, 0, w - kMinCropWidth);
    SetRanges(sldCropWidth, edtCropWidthShow, kMinCropWidth, w);
    SetRanges(sldCropTop, edtCropTopShow, 0, h - kMinCropHeight);
    SetRanges(sldCropHeight, edtCropHeightShow, kMinCropHeight, h);
    ShowCropRect(false);
    cbbxCropZoom->setCurrentIndex(IndexOfZoomMode(zoom_->GetZoomMode()));
    ConnectCropSignals(true);
}

void VKMVideoEditorDlg::ConnectSliders(std::initializer_list<VPlayerSlider*> sliders, void (VKMVideoEditorDlg::*slot)(),
                                       bool on)
{
    for (VPlayerSlider* s : sliders) {
        if (on) {
            connect(s, &QSlider::valueChanged, this, slot, Qt::UniqueConnection);
            connect(s, &QSlider::sliderMoved, this, slot, Qt::UniqueConnection);
        } else {
            disconnect(s, &QSlider::valueChanged, this, slot);
            disconnect(s, &QSlider::sliderMoved, this, slot);
        }
    }
}

void VKMVideoEditorDlg::ConnectCropSignals(bool on)
{
    ConnectSliders({sldCropLeft, sldCropTop, sldCropWidth, sldCropHeight}, &VKMVideoEditorDlg::slot_cropValueChanged,
                   on);
}

void VKMVideoEditorDlg::ShowCropRect(bool refresh)
{
    const KMCropRect r = edit_->GetCropRect();
    ShowSliderValues({{sldCropLeft, edtCropLeftShow, int(r.x1)},
                      {sldCropTop, edtCropTopShow, int(r.y1)},
                      {sldCropWidth, edtCropWidthShow, int(r.x2 - r.x1)},
                      {sldCropHeight, edtCropHeightShow, int(r.y2 - r.y1)}},
                     refresh);
}

void VKMVideoEditorDlg::on_edtCropLeftShow_valueChanged(int v)
{
    sldCropLeft->setValue(v);
}

void VKMVideoEditorDlg::on_edtCropTopShow_valueChanged(int v)
{
    sldCropTop->setValue(v);
}

void VKMVideoEditorDlg::on_edtCropWidthShow_valueChanged(int v)
{
    sldCropWidth->setValue(v);
}

void VKMVideoEditorDlg::on_edtCropHeightShow_valueChanged(int v)
{
    sldCropHeight->setValue(v);
}

void VKMVideoEditorDlg::slot_cropValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const float left = float(sldCropLeft->sliderPosition());
    const float top = float(sldCropTop->sliderPosition());
    const float right = left + float(sldCropWidth->sliderPosition());
    const float bottom = top + float(sldCropHeight->sliderPosition());
    edit_->SetCropRect(left, top, right, bottom);
    const KMCropRect r = edit_->GetCropRect();
    ShowSpinValues({{edtCropLeftShow, int(r.x1)},
                    {edtCropTopShow, int(r.y1)},
                    {edtCropWidthShow, int(r.x2 - r.x1)},
                    {edtCropHeightShow, int(r.y2 - r.y1)}});
}

void VKMVideoEditorDlg::UpdateCropControls()
{
    ConnectCropSignals(false);
    ShowCropRect(true);
    ConnectCropSignals(true);
}

void VKMVideoEditorDlg::on_btnResetCrop_clicked()
{
    if (!Loaded())
        return;
    ConnectCropSignals(false);
    edit_->SetCropRect(fullFrame_[0], fullFrame_[1], fullFrame_[2], fullFrame_[3]);
    cbbxCropZoom->setCurrentIndex(0);
    ConnectCropSignals(true);
}

void VKMVideoEditorDlg::on_cbbxCropZoom_currentIndexChanged(int index)
{
    if (!Loaded() || loading_)
        return;
    const int32_t mode = ZoomModeOfIndex(index);
    zoom_->SetZoomMode(mode);
    frmOptPlayer->SetZoomMode(mode);
    frmOrgPlayer->UpdateLayoutAndRefresh();
    slot_UpdateResultRect();
    frmOptPlayer->update();
}

// ---- effects and flips -------------------------------------------------

void VKMVideoEditorDlg::LoadEffect()
{
    ConnectEffectSignals(false);
    cbbxEffectSelect->setCurrentIndex(qBound(0, int(edit_->GetFilterIndex()), cbbxEffectSelect->count() - 1));
    cbxEffectDeinterace->setChecked(edit_->IsDeinterlace());
    ShowEffectValues(false);
    ConnectEffectSignals(true);
}

void VKMVideoEditorDlg::ConnectEffectSignals(bool on)
{
    ConnectSliders({sldEffectBrightness, sldEffectContrast, sldEffectSaturation},
                   &VKMVideoEditorDlg::slot_effectValueChanged, on);
}

void VKMVideoEditorDlg::ShowEffectValues(bool refresh)
{
    ShowSliderValues({{sldEffectBrightness, edtEffectBrightnessShow, edit_->GetBrightness()},
                      {sldEffectContrast, edtEffectContrastShow, edit_->GetContrast()},
                      {sldEffectSaturation, edtEffectSaturationShow, edit_->GetSaturation()}},
                     refresh);
}

void VKMVideoEditorDlg::on_edtEffectBrightnessShow_valueChanged(int v)
{
    sldEffectBrightness->setValue(v);
}

void VKMVideoEditorDlg::on_edtEffectContrastShow_valueChanged(int v)
{
    sldEffectContrast->setValue(v);
}

void VKMVideoEditorDlg::on_edtEffectSaturationShow_valueChanged(int v)
{
    sldEffectSaturation->setValue(v);
}

void VKMVideoEditorDlg::slot_effectValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const int b = sldEffectBrightness->sliderPosition();
    const int c = sldEffectContrast->sliderPosition();
    const int s = sldEffectSaturation->sliderPosition();
    edit_->SetBrightness(b);
    edit_->SetContrast(c);
    edit_->SetSaturation(s);
    ShowSpinValues({{edtEffectBrightnessShow, b}, {edtEffectContrastShow, c}, {edtEffectSaturationShow, s}});
}

void VKMVideoEditorDlg::UpdateEffectControls()
{
    ConnectEffectSignals(false);
    ShowEffectValues(true);
    ConnectEffectSignals(true);
}

void VKMVideoEditorDlg::on_cbbxEffectSelect_currentIndexChanged(int index)
{
    if (!Loaded() || loading_)
        return;
    edit_->SetFilterIndex(index);
}

void VKMVideoEditorDlg::on_cbxEffectDeinterace_stateChanged(int state)
{
    if (!Loaded() || loading_)
        return;
    edit_->SetDeinterlace(state != 0);
}

void VKMVideoEditorDlg::on_btnResetEffect_clicked()
{
    if (!Loaded())
        return;
    ConnectEffectSignals(false);
    edit_->SetBrightness(0);
    edit_->SetContrast(0);
    edit_->SetSaturation(0);
    cbbxEffectSelect->setCurrentIndex(0);
    edit_->SetFilterIndex(0);
    cbxEffectDeinterace->setChecked(false);
    cbxEffectDeinterace->setChecked(item_->IsSourceInterlaced());
    edit_->SetDeinterlace(item_->IsSourceInterlaced());
    ConnectEffectSignals(true);
}

void VKMVideoEditorDlg::on_btnMirrow_clicked()
{
    if (Loaded())
        edit_->SetMirror(!edit_->IsMirror());
}

void VKMVideoEditorDlg::on_btnVerReverse_clicked()
{
    if (Loaded())
        edit_->SetVertical(!edit_->IsVertical());
}

// ---- audio -----------------------------------------------------------------

void VKMVideoEditorDlg::LoadAudio()
{
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, false);
    {
        const QSignalBlocker b1(cbxAudioReplaceEnable), b2(cbxAudioLoop), b3(btnAudioMute);
        cbxAudioReplaceEnable->setChecked(edit_->IsAudioFileOn());
        edtAudioReplacePath->setText(edit_->GetAudioFilePath());
        cbxAudioLoop->setChecked(edit_->GetAudioFileFlag());
        const int volume = int(std::lround(edit_->GetAudioVolume() * 100.0));
        btnAudioMute->setChecked(volume == 0);
        sldAudioVolume->setValue(volume);
        edtAudioVolumeShow->setValue(volume);
        // Unmuting a video opened silent brings the full level back.
        rememberedVolume_ = volume == 0 ? 100 : volume;
    }
    UpdateAudioReplaceControls(cbxAudioReplaceEnable->isChecked());
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, true);
}

void VKMVideoEditorDlg::slot_AudioValueChanged()
{
    disconnect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)));
    const int v = sldAudioVolume->sliderPosition();
    btnAudioMute->setChecked(v == 0);
    if (Loaded() && !loading_) {
        edit_->SetAudioVolume(v / 100.0);
        const QSignalBlocker block(edtAudioVolumeShow);
        edtAudioVolumeShow->setValue(v);
    }
    connect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)), Qt::UniqueConnection);
}

void VKMVideoEditorDlg::on_btnAudioMute_toggled(bool on)
{
    if (on) {
        rememberedVolume_ = sldAudioVolume->value();
        sldAudioVolume->setValue(0);
    } else {
        sldAudioVolume->setValue(rememberedVolume_);
    }
}

void VKMVideoEditorDlg::on_edtAudioVolumeShow_valueChanged(int v)
{
    sldAudioVolume->setValue(v);
    edtAudioVolumeShow->setValue(v);
}

void VKMVideoEditorDlg::ConnectAudioValueSignals()
{
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, false);
    if (Loaded()) {
        const int v = int(std::lround(edit_->GetAudioVolume() * 100.0));
        btnAudioMute->setChecked(v == 0);
        if (!sldAudioVolume->hasFocus())
            sldAudioVolume->setValue(v);
        if (!edtAudioVolumeShow->hasFocus()) {
            const QSignalBlocker block(edtAudioVolumeShow);
            edtAudioVolumeShow->setValue(v);
        }
        UpdateAudioReplaceControls(cbxAudioReplaceEnable->isChecked());
    }
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, true);
}

void VKMVideoEditorDlg::UpdateAudioReplaceControls(bool on)
{
    replaceAudio_ = on;
    edtAudioReplacePath->setEnabled(on);
    btnAudioReplaceBrowse->setEnabled(on);
    cbxAudioLoop->setEnabled(on && !edtAudioReplacePath->text().isEmpty());
}

void VKMVideoEditorDlg::on_cbxAudioReplaceEnable_stateChanged(int state)
{
    UpdateAudioReplaceControls(state != 0);
    if (!Loaded() || loading_)
        return;
    edit_->SetAudioFileOn(state != 0);
    if (state != 0 && btnAudioMute->isChecked()) {
        btnAudioMute->setChecked(false);
        sldAudioVolume->setValue(rememberedVolume_);
    }
}

void VKMVideoEditorDlg::on_cbxAudioLoop_stateChanged(int state)
{
    if (!Loaded() || loading_ || !replaceAudio_)
        return;
    edit_->SetAudioFileFlag(state != 0);
}

QString VKMVideoEditorDlg::BrowseFile(const QString& filter)
{
    return CUiSeam::getOpenFileName(this, tr("Open"), lastBrowseDir_, filter);
}

void VKMVideoEditorDlg::on_btnAudioReplaceBrowse_clicked()
{
    if (!Loaded())
        return;
    const QString file = BrowseFile(CAppSetting::getAudioFileFilter());
    if (file.isEmpty() || file == edit_->GetAudioFilePath())
        return;
    edtAudioReplacePath->setText(file);
    edit_->SetAudioFilePath(file);
    lastBrowseDir_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMVideoEditorDlg::on_btnResetAudio_clicked()
{
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, false);
    disconnect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)));
    if (Loaded()) {
        btnAudioMute->setChecked(false);
        edit_->SetAudioVolume(1.0);
        edtAudioReplacePath->clear();
        cbxAudioReplaceEnable->setChecked(false);
        cbxAudioLoop->setChecked(true);
        // The record's loop follows the ticked box (its slot writes nothing
        // once replacement is off).
        edit_->SetAudioFileFlag(true);
        edit_->SetAudioFilePath(QString());
    }
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, true);
    connect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)), Qt::UniqueConnection);
}

// ---- text watermark ------------------------------------------------------

void VKMVideoEditorDlg::LoadTxtWatermark()
{
    ConnectTxtWatermarkSignals(false);
    SetRanges(sldTxtWatermarkHorPos, edtTxtWatermarkHorPos, 0, qMax(0, frameWidth_));
    SetRanges(sldTxtWatermarkVerPos, edtTxtWatermarkVerPos, 0, qMax(0, frameHeight_));
    SetRanges(sldTxtWatermarkAlpha, edtTxtWatermarkAlpha, 0, 100);
    textWatermarkOn_ = edit_->IsTextWatermarkOn();
    cbxTxtWatermarkEnable->setChecked(textWatermarkOn_);
    edtTxtWaterMarkAdd->setPlainText(textWatermarkOn_ ? edit_->GetWatermarkText() : QStringLiteral("Text"));
    const QColor colour = edit_->GetTextColor();
    QColor opaque = colour;
    opaque.setAlpha(255);
    cbbxTxtWatermarkColor->setColor(opaque);
    cbbxTxtWatermarkFont->setCurrentFont(QFont(edit_->GetTextFontFamily()));
    const int sizeIndex = cbbxTxtWatermarkSize->findText(QString::number(edit_->GetTextFontSize()));
    cbbxTxtWatermarkSize->setCurrentIndex(sizeIndex >= 0 ? sizeIndex : cbbxTxtWatermarkSize->findText("32"));
    btnTxtWatermarkBold->setChecked(edit_->IsTextBold());
    btnTxtWatermarkItalic->setChecked(edit_->IsTextItalic());
    btnTxtWatermarkUdrLine->setChecked(edit_->IsTextUnderline());
    btnTxtWatermarkStrikeout->setChecked(edit_->IsTextStrikeOut());
    ShowTxtWatermarkValues(false);
    for (QFrame* f : {frmAddText, frmTextFont, frmTextPosition})
        f->setEnabled(textWatermarkOn_);
    ConnectTxtWatermarkSignals(true);
}

void VKMVideoEditorDlg::ConnectTxtWatermarkSignals(bool on)
{
    ConnectSliders({sldTxtWatermarkHorPos, sldTxtWatermarkVerPos, sldTxtWatermarkAlpha},
                   &VKMVideoEditorDlg::slot_TxtWatermarkValueChanged, on);
}

void VKMVideoEditorDlg::ShowTxtWatermarkValues(bool refresh)
{
    ShowSliderValues({{sldTxtWatermarkHorPos, edtTxtWatermarkHorPos, edit_->GetTextX()},
                      {sldTxtWatermarkVerPos, edtTxtWatermarkVerPos, edit_->GetTextY()},
                      {sldTxtWatermarkAlpha, edtTxtWatermarkAlpha, OpacityOfAlpha(edit_->GetTextColor().alpha())}},
                     refresh, refresh);
}

void VKMVideoEditorDlg::on_edtTxtWaterMarkAdd_textChanged()
{
    if (!Loaded() || loading_ || !textWatermarkOn_)
        return;
    edit_->SetWatermarkText(edtTxtWaterMarkAdd->toPlainText());
}

void VKMVideoEditorDlg::on_cbbxTxtWatermarkFont_currentFontChanged(const QFont& font)
{
    if (!Loaded() || loading_ || !textWatermarkOn_)
        return;
    edit_->SetTextFontFamily(font.family());
}

void VKMVideoEditorDlg::on_cbbxTxtWatermarkColor_currentIndexChanged(int)
{
    if (!Loaded() || loading_ || !textWatermarkOn_)
        return;
    QColor colour = cbbxTxtWatermarkColor->color();
    if (!colour.isValid())
        return;
    // A new colour keeps the opacity the user set.
    colour.setAlpha(edit_->GetTextColor().alpha());
    edit_->SetTextColor(colour);
}

void VKMVideoEditorDlg::on_cbbxTxtWatermarkSize_currentIndexChanged(int index)
{
    if (!Loaded() || loading_ || !textWatermarkOn_ || index < 0)
        return;
    bool ok = false;
    const int size = cbbxTxtWatermarkSize->itemText(index).toInt(&ok);
    if (ok)
        edit_->SetTextFontSize(size);
}

void VKMVideoEditorDlg::on_btnTxtWatermarkBold_toggled(bool on)
{
    if (Loaded() && !loading_ && textWatermarkOn_)
        edit_->SetTextBold(on);
}

void VKMVideoEditorDlg::on_btnTxtWatermarkItalic_toggled(bool on)
{
    if (Loaded() && !loading_ && textWatermarkOn_)
        edit_->SetTextItalic(on);
}

void VKMVideoEditorDlg::on_btnTxtWatermarkUdrLine_toggled(bool on)
{
    if (Loaded() && !loading_ && textWatermarkOn_)
        edit_->SetTextUnderline(on);
}

void VKMVideoEditorDlg::on_btnTxtWatermarkStrikeout_toggled(bool on)
{
    if (Loaded() && !loading_ && textWatermarkOn_)
        edit_->SetTextStrikeOut(on);
}

void VKMVideoEditorDlg::on_edtTxtWatermarkHorPos_valueChanged(int v)
{
    sldTxtWatermarkHorPos->setValue(v);
    edtTxtWatermarkHorPos->setValue(v);
}

void VKMVideoEditorDlg::on_edtTxtWatermarkVerPos_valueChanged(int v)
{
    sldTxtWatermarkVerPos->setValue(v);
    edtTxtWatermarkVerPos->setValue(v);
}

void VKMVideoEditorDlg::on_edtTxtWatermarkAlpha_valueChanged(int v)
{
    sldTxtWatermarkAlpha->setValue(v);
    edtTxtWatermarkAlpha->setValue(v);
}

void VKMVideoEditorDlg::slot_TxtWatermarkValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const int x = sldTxtWatermarkHorPos->sliderPosition();
    const int y = sldTxtWatermarkVerPos->sliderPosition();
    const int a = sldTxtWatermarkAlpha->sliderPosition();
    edit_->SetTextX(static_cast<int16_t>(x));
    edit_->SetTextY(static_cast<int16_t>(y));
    QColor colour = edit_->GetTextColor();
    colour.setAlpha(AlphaOfOpacity(a));
    edit_->SetTextColor(colour);
    bool ok = false;
    const int size = cbbxTxtWatermarkSize->currentText().toInt(&ok);
    if (ok)
        edit_->SetTextFontSize(size);
    ShowSpinValues({{edtTxtWatermarkHorPos, x}, {edtTxtWatermarkVerPos, y}, {edtTxtWatermarkAlpha, a}});
}

void VKMVideoEditorDlg::on_cbxTxtWatermarkEnable_stateChanged(int state)
{
    textWatermarkOn_ = state != 0;
    for (QFrame* f : {frmAddText, frmTextFont, frmTextPosition})
        f->setEnabled(textWatermarkOn_);
    if (Loaded() && !loading_)
        edit_->SetTextWatermarkOn(textWatermarkOn_);
}

void VKMVideoEditorDlg::on_btnResetTxtWatermark_clicked()
{
    if (!Loaded())
        return;
    edtTxtWaterMarkAdd->setPlainText(QStringLiteral("Text"));
    cbbxTxtWatermarkFont->setCurrentFont(QFont(QStringLiteral("Times New Roman")));
    cbbxTxtWatermarkColor->setColor(QColor(Qt::green));
    cbbxTxtWatermarkSize->setCurrentIndex(cbbxTxtWatermarkSize->findText(QStringLiteral("32")));
    for (QToolButton* b : {btnTxtWatermarkBold, btnTxtWatermarkItalic, btnTxtWatermarkUdrLine,
                           btnTxtWatermarkStrikeout})
        b->setChecked(false);
    // The position sliders go to 0 first: the opacity move below writes the
    // position the sliders show.
    ConnectTxtWatermarkSignals(false);
    sldTxtWatermarkHorPos->setValue(0);
    sldTxtWatermarkVerPos->setValue(0);
    ConnectTxtWatermarkSignals(true);
    edit_->SetTextX(0);
    edit_->SetTextY(0);
    sldTxtWatermarkAlpha->setValue(100);
    cbxTxtWatermarkEnable->setChecked(false);
}

void VKMVideoEditorDlg::UpdateTxtWatermarkControls()
{
    ConnectTxtWatermarkSignals(false);
    ShowTxtWatermarkValues(true);
    const int sizeIndex = cbbxTxtWatermarkSize->findText(QString::number(edit_->GetTextFontSize()));
    if (sizeIndex >= 0 && sizeIndex != cbbxTxtWatermarkSize->currentIndex())
        cbbxTxtWatermarkSize->setCurrentIndex(sizeIndex);
    const bool on = cbxTxtWatermarkEnable->isChecked();
    for (QFrame* f : {frmAddText, frmTextFont, frmTextPosition})
        f->setEnabled(on);
    ConnectTxtWatermarkSignals(true);
}

// ---- picture watermark -----------------------------------------------------

void VKMVideoEditorDlg::LoadImgWatermark()
{
    ConnectImgWatermarkSignals(false);
    const int w = qMax(0, frameWidth_);
    const int h = qMax(0, frameHeight_);
    SetRanges(sldImgWatermarkLeft, edtImgWatermarkLeftShow, 0, w);
    SetRanges(sldImgWatermarkWidth, edtImgWatermarkWidthShow, 0, w);
    SetRanges(sldImgWatermarkTop, edtImgWatermarkTopShow, 0, h);
    SetRanges(sldImgWatermarkHeight, edtImgWatermarkHeightShow, 0, h);
    imgWatermarkOn_ = edit_->IsPicWatermarkOn();
    cbxImgWatermarkEnable->setChecked(imgWatermarkOn_);
    frmImageWatermark->setEnabled(imgWatermarkOn_);
    edtImgWatermarkPath->setText(edit_->GetPicWatermarkPath());
    ShowImgWatermarkValues(false);
    ConnectImgWatermarkSignals(true);
}

void VKMVideoEditorDlg::ConnectImgWatermarkSignals(bool on)
{
    ConnectSliders({sldImgWatermarkLeft, sldImgWatermarkTop, sldImgWatermarkWidth, sldImgWatermarkHeight},
                   &VKMVideoEditorDlg::slot_ImgWatermarkValueChanged, on);
    if (on)
        connect(edtImgWatermarkPath, &QLineEdit::textChanged, this, &VKMVideoEditorDlg::slot_ImgWatermarkValueChanged,
                Qt::UniqueConnection);
    else
        disconnect(edtImgWatermarkPath, &QLineEdit::textChanged, this,
                   &VKMVideoEditorDlg::slot_ImgWatermarkValueChanged);
}

void VKMVideoEditorDlg::on_edtImgWatermarkLeftShow_valueChanged(int v)
{
    sldImgWatermarkLeft->setValue(v);
    edtImgWatermarkLeftShow->setValue(v);
}

void VKMVideoEditorDlg::on_edtImgWatermarkTopShow_valueChanged(int v)
{
    sldImgWatermarkTop->setValue(v);
    edtImgWatermarkTopShow->setValue(v);
}

void VKMVideoEditorDlg::on_edtImgWatermarkWidthShow_valueChanged(int v)
{
    sldImgWatermarkWidth->setValue(v);
    edtImgWatermarkWidthShow->setValue(v);
}

void VKMVideoEditorDlg::on_edtImgWatermarkHeightShow_valueChanged(int v)
{
    sldImgWatermarkHeight->setValue(v);
    edtImgWatermarkHeightShow->setValue(v);
}

void VKMVideoEditorDlg::slot_ImgWatermarkValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const int x = sldImgWatermarkLeft->sliderPosition();
    const int y = sldImgWatermarkTop->sliderPosition();
    const int w = sldImgWatermarkWidth->sliderPosition();
    const int h = sldImgWatermarkHeight->sliderPosition();
    edit_->SetPicWatermarkX(static_cast<int16_t>(x));
    edit_->SetPicWatermarkY(static_cast<int16_t>(y));
    edit_->SetPicWatermarkWidth(static_cast<uint16_t>(w));
    edit_->SetPicWatermarkHeight(static_cast<uint16_t>(h));
    edit_->SetPicWatermarkPath(edtImgWatermarkPath->text());
    ShowSpinValues({{edtImgWatermarkLeftShow, x},
                    {edtImgWatermarkTopShow, y},
                    {edtImgWatermarkWidthShow, w},
                    {edtImgWatermarkHeightShow, h}});
}

void VKMVideoEditorDlg::on_cbxImgWatermarkEnable_stateChanged(int state)
{
    imgWatermarkOn_ = state != 0;
    frmImageWatermark->setEnabled(imgWatermarkOn_);
    if (Loaded() && !loading_)
        edit_->SetPicWatermarkOn(imgWatermarkOn_);
}

void VKMVideoEditorDlg::on_btnImgWatermarkBrowse_clicked()
{
    if (!Loaded())
        return;
    const QString file = BrowseFile(CAppSetting::getImageFileFilter());
    if (file.isEmpty() || file == edit_->GetPicWatermarkPath())
        return;
    edtImgWatermarkPath->setText(file);
    lastBrowseDir_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMVideoEditorDlg::on_btnResetImgWatermark_clicked()
{
    if (!Loaded())
        return;
    edtImgWatermarkPath->clear();
    edit_->SetPicWatermarkPath(QString());
    edit_->SetPicWatermarkX(0);
    edit_->SetPicWatermarkY(0);
    edit_->SetPicWatermarkWidth(64);
    edit_->SetPicWatermarkHeight(64);
    cbxImgWatermarkEnable->setChecked(false);
}

void VKMVideoEditorDlg::UpdateImgWatermarkControls()
{
    ConnectImgWatermarkSignals(false);
    ShowImgWatermarkValues(true);
    const QString path = edit_->GetPicWatermarkPath();
    if (edtImgWatermarkPath->text() != path)
        edtImgWatermarkPath->setText(path);
    frmImageWatermark->setEnabled(cbxImgWatermarkEnable->isChecked());
    ConnectImgWatermarkSignals(true);
}

void VKMVideoEditorDlg::ShowImgWatermarkValues(bool refresh)
{
    ShowSliderValues({{sldImgWatermarkLeft, edtImgWatermarkLeftShow, edit_->GetPicWatermarkX()},
                      {sldImgWatermarkTop, edtImgWatermarkTopShow, edit_->GetPicWatermarkY()},
                      {sldImgWatermarkWidth, edtImgWatermarkWidthShow, edit_->GetPicWatermarkWidth()},
                      {sldImgWatermarkHeight, edtImgWatermarkHeightShow, edit_->GetPicWatermarkHeight()}},
                     refresh, refresh);
}
