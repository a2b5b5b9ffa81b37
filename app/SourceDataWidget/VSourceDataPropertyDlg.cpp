/*
 * Builds a dialog that shows a text summary of one source item and, for a video item, lists its
 * video and audio streams as radio buttons so one of each can be chosen. setSourceItem clones the
 * given item, and every later read and stream selection works on that clone (copy_), which the
 * dialog owns and destroys when it is replaced or the dialog goes. fillSummary writes the summary,
 * buildStreamButtons rebuilds one kind's buttons from the clone, and a toggled button runs through
 * streamToggled to showStreamInfo and SelectStream on the clone. Kind 1 is the video side and kind
 * 2 the audio side throughout.
 */
#include "VSourceDataPropertyDlg.h"

#include "CUiSeam.h"
#include "cbasetime.h"
#include "ckmpicgroupitem.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"
#include "utility.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

namespace {
// Seconds wrapped in a CBaseTime and formatted by FormatTimeHms, as a QString.
QString Hms(double seconds) { return QString::fromStdString(FormatTimeHms(CBaseTime(seconds))); }

// The interaction flags replace the defaults and leave out editing, so the text can be selected
// and copied but not typed into.
QTextEdit* MakeReadOnlyText(const char* name, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(name);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return edit;
}

// A borderless frame with the given object name; each section of the form sits in one.
QFrame* MakeFrame(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}
} // namespace

// buildForm must run before the button box is connected and before retranslate, since both
// dereference widgets it creates; the exclusive groups keep at most one radio button of each kind
// checked.
VSourceDataPropertyDlg::VSourceDataPropertyDlg(QWidget* parent) : VBaseDialog(parent, kDialogFlags)
{
    setObjectName("VSourceDataPropertyDlg");
    buildForm();
    setFixedSizeMode(true);
    connect(btnBox_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    videoGroup_ = new QButtonGroup(this);
    audioGroup_ = new QButtonGroup(this);
    videoGroup_->setExclusive(true);
    audioGroup_->setExclusive(true);
    retranslate();
}

// copy_ came from Clone and is released with Destroy rather than delete; the current radio buttons
// are deleted here before Qt's own child cleanup.
VSourceDataPropertyDlg::~VSourceDataPropertyDlg()
{
    if (copy_)
        copy_->Destroy();
    qDeleteAll(videoButtons_);
    qDeleteAll(audioButtons_);
}

// Stacks the client area top to bottom: the info frame, the video frame, the audio frame, a fixed
// 5-pixel spacer and the OK/Cancel box.
void VSourceDataPropertyDlg::buildForm()
{
    QWidget* client = clientArea();
    auto* main = new QVBoxLayout;
    main->setObjectName("verticalLayout_3");
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);

    frameInfo_ = MakeFrame("frameInfo", client);
    auto* infoLayout = new QVBoxLayout(frameInfo_);
    infoLayout->setObjectName("verticalLayout_4");
    infoLayout->setSpacing(0);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    lblInfo_ = new QLabel(frameInfo_);
    lblInfo_->setObjectName("lblInfo");
    infoLayout->addWidget(lblInfo_);
    edtInfo_ = MakeReadOnlyText("edtInfo", frameInfo_);
    infoLayout->addWidget(edtInfo_);
    main->addWidget(frameInfo_);

    // Builds one stream section and hands its widgets back through the reference parameters, so
    // both kinds share one layout: a row of label, read-only current-stream line and help button,
    // then a vertical splitter with a scrolling button area over a read-only detail text.
    // Non-collapsible children keep both panes of the splitter visible.
    auto buildKind = [&](const char* frameName, const char* layoutName, const char* rowName, const char* labelName,
                         const char* currentName, const char* helpName, const char* splitterName,
                         const char* areaName, const char* buttonsName, const char* detailName, int buttonsHeight,
                         QFrame*& frame, QLabel*& label, QLineEdit*& current, QToolButton*& help,
                         QWidget*& buttons, QTextEdit*& detail, QVBoxLayout*& buttonLayout) {
        frame = MakeFrame(frameName, client);
        auto* column = new QVBoxLayout(frame);
        column->setObjectName(layoutName);
        column->setSpacing(6);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        row->setObjectName(rowName);
        row->setSpacing(6);
        label = new QLabel(frame);
        label->setObjectName(labelName);
        row->addWidget(label);
        current = new QLineEdit(frame);
        current->setObjectName(currentName);
        current->setReadOnly(true);
        current->setMinimumWidth(190);
        row->addWidget(current);
        help = new QToolButton(frame);
        help->setObjectName(helpName);
        row->addWidget(help);
        row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        column->addLayout(row);
        auto* splitter = new QSplitter(Qt::Vertical, frame);
        splitter->setObjectName(splitterName);
        splitter->setChildrenCollapsible(false);
        auto* area = new QScrollArea(splitter);
        area->setObjectName(areaName);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // Created without a parent; setWidget hands it to the scroll area, and since the area is
        // widget-resizable the geometry here is only a starting size.
        buttons = new QWidget;
        buttons->setObjectName(buttonsName);
        buttons->setGeometry(0, 0, 103, buttonsHeight);
        area->setWidget(buttons);
        splitter->addWidget(area);
        detail = MakeReadOnlyText(detailName, splitter);
        splitter->addWidget(detail);
        column->addWidget(splitter);
        // buildStreamButtons adds the radio buttons to this layout; top alignment keeps a short
        // list at the top instead of spread over the area.
        buttonLayout = new QVBoxLayout(buttons);
        buttonLayout->setAlignment(Qt::AlignTop);
        main->addWidget(frame);
    };
    buildKind("frameVideoStream", "verticalLayout", "horizontalLayout", "lblVideoStream", "edtCurVideoStream",
              "btnVideoHelp", "splitter_2", "saVideoStreams", "wVideoButtonsWidget", "edtVideoStream", 88,
              frameVideoStream_, lblVideoStream_, edtCurVideoStream_, btnVideoHelp_, wVideoButtonsWidget_,
              edtVideoStream_, videoLayout_);
    // Only the video detail text is set to grow vertically.
    edtVideoStream_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    buildKind("frameAudioStream", "verticalLayout_2", "horizontalLayout_2", "lblAudioStream", "edtCurAudioStream",
              "btnAudioHelp", "splitter", "saAudioStreams", "wAuidoButtonsWidget", "edtAudioStream", 87,
              frameAudioStream_, lblAudioStream_, edtCurAudioStream_, btnAudioHelp_, wAuidoButtonsWidget_,
              edtAudioStream_, audioLayout_);
    main->addSpacerItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    btnBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client);
    btnBox_->setObjectName("btnBox");
    main->addWidget(btnBox_);
    setClientLayout(main);
    // The help buttons show their tooltip on a click as well as on hover.
    connect(btnVideoHelp_, &QToolButton::clicked, this, &VSourceDataPropertyDlg::on_btnVideoHelp_clicked);
    connect(btnAudioHelp_, &QToolButton::clicked, this, &VSourceDataPropertyDlg::on_btnAudioHelp_clicked);
    resize(375, 367);
}

void VSourceDataPropertyDlg::retranslate()
{
    // The help buttons carry no text; their whole message is the tooltip.
    btnVideoHelp_->setToolTip(tr("Please choose one of the following video streams to output"));
    btnVideoHelp_->setText(QString());
    btnAudioHelp_->setToolTip(tr("Please choose one of the following audio streams to output"));
    btnAudioHelp_->setText(QString());
}

void VSourceDataPropertyDlg::showEvent(QShowEvent* e)
{
    // The read-only summary comes first in the tab order and would keep
    // Return from OK: the default button takes the focus (the base).
    btnBox_->button(QDialogButtonBox::Ok)->setDefault(true);
    VBaseDialog::showEvent(e);
}

int VSourceDataPropertyDlg::exec()
{
    // Runs the dialog through CUiSeam::execDialog, handing it the base class's exec as a callable,
    // and returns what the seam returns.
    return CUiSeam::execDialog(this, [this] { return VBaseDialog::exec(); });
}

// Any earlier clone is destroyed first, so repeated calls hold one copy at most. A null item
// leaves copy_ null and type -1, so the summary is empty and neither branch below runs, leaving
// frames, title and Cancel as they were. Types 0 and 2 hide both stream sections and Cancel; type
// 1 shows them and rebuilds the buttons of both kinds.
void VSourceDataPropertyDlg::setSourceItem(IKMSourceItem* item)
{
    if (copy_) {
        copy_->Destroy();
        copy_ = nullptr;
    }
    if (item)
        copy_ = item->Clone();
    fillSummary();
    const int type = copy_ ? copy_->GetSourceType() : -1;
    if (type == 0 || type == 2) {
        frameVideoStream_->hide();
        frameAudioStream_->hide();
        setWindowTitle(tr("Properties"));
        btnBox_->button(QDialogButtonBox::Cancel)->hide();
    } else if (type == 1) {
        frameVideoStream_->show();
        frameAudioStream_->show();
        buildStreamButtons(1);
        buildStreamButtons(2);
        setWindowTitle(tr("Choose Stream"));
        btnBox_->button(QDialogButtonBox::Cancel)->show();
    }
    lblInfo_->setText(tr("File: "));
    lblAudioStream_->setText(tr("Audio: "));
    lblVideoStream_->setText(tr("Video: "));
}

// The summary is built per source type; a null clone or any other type gives an empty summary_.
// The duration is 0 when there is no clone or GetDuration returns null.
void VSourceDataPropertyDlg::fillSummary()
{
    QStringList lines;
    const int type = copy_ ? copy_->GetSourceType() : -1;
    const double seconds = copy_ && copy_->GetDuration() ? copy_->GetDuration()->GetSeconds() : 0.0;
    if (type == 2) {
        // If the cast fails, the photo count shows 0.
        auto* group = dynamic_cast<CKMPicGroupItem*>(copy_);
        lines << tr("SlideShow Name: %1").arg(copy_->GetName());
        lines << tr("Total Duration: %1").arg(Hms(seconds));
        lines << tr("Photo(s): %1").arg(group ? static_cast<int>(group->GetPictureList().size()) : 0);
    } else if (type == 1) {
        // A failed cast gives an empty path, and QFileInfo of an empty path does not exist, so the
        // missing-file line is shown.
        auto* meta = static_cast<IKMSourceMetaItem*>(dynamic_cast<CKMVideoItem*>(copy_));
        const QString path = meta ? meta->GetFilePath() : QString();
        const QFileInfo info(path);
        lines << tr("Location: %1").arg(path);
        if (!info.exists()) {
            // A size of 0 B and an empty date would read as an empty file.
            lines << tr("The file is missing: it was moved, renamed or deleted.");
        } else {
            // A negative size is clamped to 0 before the unsigned conversion; the "Date created"
            // line is filled from the last-modified time.
            lines << tr("Size: %1").arg(FormatFileSize(static_cast<uint64_t>(qMax<qint64>(info.size(), 0))));
            lines << tr("Date created: %1")
                         .arg(QLocale::system().toString(info.lastModified(), QLocale::ShortFormat));
        }
    } else if (type == 0) {
        // With a last picture group, one child counts as the slideshow: 5 children give "Video(s):
        // 4" and "Slideshow(s): 1"; a failed cast counts every child as a video.
        auto* title = dynamic_cast<CKMTitleItem*>(copy_);
        const int count = copy_->GetChildCount();
        const bool hasGroup = title && title->GetLastPicGroup();
        lines << tr("File(s):%1").arg(count);
        lines << tr("Total Duration: %1").arg(Hms(seconds));
        lines << tr("Video(s): %1").arg(hasGroup ? count - 1 : count);
        lines << tr("Slideshow(s): %1").arg(hasGroup ? 1 : 0);
    }
    summary_ = lines.join("\n");
    edtInfo_->setPlainText(summary_);
}

// This kind's old buttons are removed and deleted first, so a new clone leaves no stale buttons; a
// non-video clone ends with an empty list. Indexes whose stream info is null get no button.
void VSourceDataPropertyDlg::buildStreamButtons(int kind)
{
    auto* video = dynamic_cast<CKMVideoItem*>(copy_);
    QList<QRadioButton*>& buttons = kind == 1 ? videoButtons_ : audioButtons_;
    QVBoxLayout* layout = kind == 1 ? videoLayout_ : audioLayout_;
    QButtonGroup* group = kind == 1 ? videoGroup_ : audioGroup_;
    QLineEdit* current = kind == 1 ? edtCurVideoStream_ : edtCurAudioStream_;
    for (QRadioButton* button : buttons) {
        layout->removeWidget(button);
        group->removeButton(button);
        delete button;
    }
    buttons.clear();
    if (!video)
        return;
    // The loop index is compared with the clone's selected stream id; a 1920×1080 first video
    // stream reads "Video Stream 1(1920*1080)".
    const int selected = video->GetSelectedStreamId(kind);
    for (int i = 0; i < video->GetStreamCount(kind); ++i) {
        const KMMediaStreamInfo* info = video->GetStream(kind, i);
        if (!info)
            continue;
        QString text;
        if (kind == 1)
            text = tr("Video Stream ") + QString::number(i + 1) +
                   QString("(%1*%2)").arg(info->width).arg(info->height);
        else
            text = tr("Audio Stream ") + QString::number(i + 1) +
                   tr("(%1Channels)").arg(QString::fromStdString(ChannelCountText(info->channels)));
        auto* button = new QRadioButton(text, this);
        if (kind == 1)
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(button);
        group->addButton(button);
        buttons << button;
        // The check is set before toggled is connected, so marking the current stream does not run
        // streamToggled.
        if (i == selected) {
            button->setChecked(true);
            current->setText(text);
            current->setCursorPosition(0);
        }
        if (kind == 1)
            connect(button, &QRadioButton::toggled, this, &VSourceDataPropertyDlg::slot_VideoStreamBtns_toggled);
        else
            connect(button, &QRadioButton::toggled, this, &VSourceDataPropertyDlg::slot_AudioStreamBtns_toggled);
    }
    // Fills the detail text for the selected stream; when GetStream gives no info for it, the
    // field is cleared.
    showStreamInfo(kind, selected);
}

// Null codec and language pointers show as empty text. A zero frame-rate denominator gives 0 fps;
// 30000/1001 prints as "29.97" with six significant digits. Bit rates are divided as integers,
// 128500 giving 128 Kbps, and a 44100 sample rate reads 44.1 KHZ.
void VSourceDataPropertyDlg::showStreamInfo(int kind, int index)
{
    auto* video = dynamic_cast<CKMVideoItem*>(copy_);
    if (!video)
        return;
    QTextEdit* field = kind == 1 ? edtVideoStream_ : edtAudioStream_;
    const KMMediaStreamInfo* info = video->GetStream(kind, index);
    if (!info) {
        field->clear();
        return;
    }
    const QString codec = QString::fromUtf8(info->codecName ? info->codecName : "");
    QStringList lines;
    lines << tr("Stream ID: %1").arg(info->streamId);
    lines << tr("Encoding: %1").arg(codec);
    if (kind == 1) {
        const double rate = info->frameRateDen ? double(info->frameRateNum) / double(info->frameRateDen) : 0.0;
        lines << tr("Resolution: %1*%2").arg(info->width).arg(info->height);
        lines << tr("Duration: %1").arg(Hms(info->duration));
        lines << tr("Frame Rate: %1 fps").arg(QString::number(rate, 'g', 6));
        lines << tr("Display aspect ratio: %1")
                     .arg(QString::fromStdString(
                         AspectRatioText(CalcDisplayAspect(info->pixelAspect, info->width, info->height))));
        lines << tr("Bit Rate: %1 Kbps").arg(info->bitRate / 1000u);
    } else {
        lines << tr("Duration: %1").arg(Hms(info->duration));
        lines << tr("Sample Rate: %1 KHZ").arg(QString::number(info->sampleRate / 1000.0, 'g', 6));
        lines << tr("Channels: %1").arg(QString::fromStdString(ChannelCountText(info->channels)));
        lines << tr("Bit Rate: %1 Kbps").arg(info->bitRate / 1000u);
        lines << tr("Language: %1").arg(QString::fromUtf8(info->language ? info->language : ""));
    }
    field->setPlainText(lines.join("\n"));
}

// The sender's position in this kind's button list is taken as the stream index; a sender not in
// the list, or a non-video clone, does nothing. The slots ignore the checked flag, so an
// unchecking toggle takes this path too.
void VSourceDataPropertyDlg::streamToggled(int kind)
{
    auto* button = qobject_cast<QRadioButton*>(sender());
    const QList<QRadioButton*>& buttons = kind == 1 ? videoButtons_ : audioButtons_;
    const int i = buttons.indexOf(button);
    if (i < 0)
        return;
    auto* video = dynamic_cast<CKMVideoItem*>(copy_);
    if (!video)
        return;
    showStreamInfo(kind, i);
    QLineEdit* current = kind == 1 ? edtCurVideoStream_ : edtCurAudioStream_;
    current->setText(button->text());
    current->setCursorPosition(0);
    // SelectStream runs only when the index differs from the clone's current choice, and it
    // changes only the clone.
    if (i != video->GetSelectedStreamId(kind))
        video->SelectStream(kind, i);
}

void VSourceDataPropertyDlg::slot_VideoStreamBtns_toggled(bool) { streamToggled(1); }

void VSourceDataPropertyDlg::slot_AudioStreamBtns_toggled(bool) { streamToggled(2); }

void VSourceDataPropertyDlg::on_btnVideoHelp_clicked()
{
    // The button's position is relative to its frame, so the frame maps it to global coordinates
    // for the tooltip.
    QToolTip::showText(frameVideoStream_->mapToGlobal(btnVideoHelp_->pos()), btnVideoHelp_->toolTip(),
                       btnVideoHelp_);
}

void VSourceDataPropertyDlg::on_btnAudioHelp_clicked()
{
    QToolTip::showText(frameAudioStream_->mapToGlobal(btnAudioHelp_->pos()), btnAudioHelp_->toolTip(),
                       btnAudioHelp_);
}
