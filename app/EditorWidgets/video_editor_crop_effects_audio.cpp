// The video editor's crop, effect and audio pages: the crop rectangle and
// zoom, brightness, contrast, saturation, effects and flips, and the volume,
// mute and replacing sound.
#include "VKMVideoEditorDlg.h"

#include "CUiSeam.h"
#include "cappsetting.h"
#include "ckmvideoitem.h"
#include "kmvideoeditorform.h"
#include "veditoreffectplayer.h"
#include "vkmframeplayer.h"
#include "vplayerslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

using namespace KMVideoEditorForm;

// Builds a grid with left/width in row 0, top/height in row 1, and zoom plus reset in row 2. The
// slider and spin ranges set here are replaced by LoadCrop's SetRanges once a frame size is known.
void VKMVideoEditorDlg::SetupCropPage()
{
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
        // The four blank entries are the indexes that ZoomModeOfIndex maps to zoom modes. Index 0
        // is the one the crop reset selects.
        for (int i = 0; i < 4; ++i)
            cbbxCropZoom->addItem(QString());
        btnResetCrop = PushButton(pageCrop, "btnResetCrop");
        g->addWidget(lblCropZoom, 2, 0);
        g->addWidget(cbbxCropZoom, 2, 1);
        g->addWidget(btnResetCrop, 2, 6);
        // Column 3 stays empty and acts as the gap between the left/top pair and the width/height
        // pair.
        g->setColumnMinimumWidth(3, 16);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(5, 1);
        g->setRowStretch(3, 1);
    }
    tabVideoEdit->addTab(pageCrop, QString());
}

void VKMVideoEditorDlg::SetupEffectPage()
{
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
        // Each effect gets one row: label, tool button, slider and spin box in columns 0 to 3, in
        // the order listed here.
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
        // Seven entries. LoadEffect clamps the stored filter index to 0..count()-1, so a larger
        // stored index selects the last entry.
        for (int i = 0; i < 7; ++i)
            cbbxEffectSelect->addItem(QString());
        cbxEffectDeinterace = new QCheckBox(pageEffect);
        cbxEffectDeinterace->setObjectName("cbxEffectDeinterace");
        btnResetEffect = PushButton(pageEffect, "btnResetEffect");
        g->addWidget(lblEffectSelect, 0, 5);
        g->addWidget(cbbxEffectSelect, 0, 6);
        g->addWidget(cbxEffectDeinterace, 1, 6);
        // The reset button sits in column 7, past the effect combo, with column 4 kept at least 24
        // pixels wide as a gap.
        g->addWidget(btnResetEffect, 2, 7);
        g->setColumnMinimumWidth(4, 24);
        g->setColumnStretch(2, 1);
        g->setRowStretch(3, 1);
    }
    tabVideoEdit->addTab(pageEffect, QString());
}

void VKMVideoEditorDlg::SetupAudioPage()
{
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
        // The loop box starts ticked, which matches what on_btnResetAudio_clicked restores.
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
        // The slider and spin box work in percent (0 to 400). The record stores the fraction, so
        // slot_AudioValueChanged writes v / 100.0.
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
}

// ---- crop ------------------------------------------------------------------

void VKMVideoEditorDlg::LoadCrop()
{
    // The crop sliders are disconnected while ranges and values are set, so this programmatic
    // movement never reaches slot_cropValueChanged or writes the crop back into the record.
    ConnectCropSignals(false);
    frameWidth_ = int(item_->GetWidth());
    frameHeight_ = int(item_->GetHeight());
    fullFrame_[0] = 0.0f;
    fullFrame_[1] = 0.0f;
    fullFrame_[2] = float(frameWidth_);
    fullFrame_[3] = float(frameHeight_);
    // qMax keeps each range from inverting when the frame is smaller than the minimum crop. The
    // left and top maxima then become 0.
    const int w = qMax(frameWidth_, kMinCropWidth);
    const int h = qMax(frameHeight_, kMinCropHeight);
    // Left can go at most to w - kMinCropWidth, so a crop of minimum width still fits inside the
    // frame.
    SetRanges(sldCropLeft, edtCropLeftShow, 0, w - kMinCropWidth);
    SetRanges(sldCropWidth, edtCropWidthShow, kMinCropWidth, w);
    SetRanges(sldCropTop, edtCropTopShow, 0, h - kMinCropHeight);
    SetRanges(sldCropHeight, edtCropHeightShow, kMinCropHeight, h);
    ShowCropRect(false);
    cbbxCropZoom->setCurrentIndex(IndexOfZoomMode(zoom_->GetZoomMode()));
    ConnectCropSignals(true);
}

// Slots are connected to both valueChanged and sliderMoved, and the slots read sliderPosition().
// Qt::UniqueConnection keeps repeated disconnect/connect pairs from stacking duplicate
// connections.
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

// Converts the record's corner form into left/top/width/height. Example: a rect of (100, 50, 740,
// 410) shows as left 100, top 50, width 640, height 360.
void VKMVideoEditorDlg::ShowCropRect(bool refresh)
{
    const KMCropRect r = edit_->GetCropRect();
    ShowSliderValues({{sldCropLeft, edtCropLeftShow, int(r.x1)},
                      {sldCropTop, edtCropTopShow, int(r.y1)},
                      {sldCropWidth, edtCropWidthShow, int(r.x2 - r.x1)},
                      {sldCropHeight, edtCropHeightShow, int(r.y2 - r.y1)}},
                     refresh);
}

// Setting the slider emits valueChanged. While the crop sliders are connected, that routes a typed
// value through slot_cropValueChanged into the record.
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
    // Slider movements during loading or before a video is loaded are ignored, so they never reach
    // the record.
    if (!Loaded() || loading_)
        return;
    const float left = float(sldCropLeft->sliderPosition());
    const float top = float(sldCropTop->sliderPosition());
    // The right and bottom edges are derived as position plus size, because the sliders hold width
    // and height rather than the far corner.
    const float right = left + float(sldCropWidth->sliderPosition());
    const float bottom = top + float(sldCropHeight->sliderPosition());
    edit_->SetCropRect(left, top, right, bottom);
    // The rectangle is read back from the record, so the spin boxes show what the record holds
    // rather than the raw slider positions.
    const KMCropRect r = edit_->GetCropRect();
    ShowSpinValues({{edtCropLeftShow, int(r.x1)},
                    {edtCropTopShow, int(r.y1)},
                    {edtCropWidthShow, int(r.x2 - r.x1)},
                    {edtCropHeightShow, int(r.y2 - r.y1)}});
}

// Refreshes the crop sliders from the record with their slots disconnected, so the refresh does
// not write the same rectangle back.
void VKMVideoEditorDlg::UpdateCropControls()
{
    ConnectCropSignals(false);
    ShowCropRect(true);
    ConnectCropSignals(true);
}

// Restores the full frame that LoadCrop stored. The zoom combo is not blocked, so setting index 0
// also runs its slot and applies that index's zoom mode.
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
    // The mode goes to both zoom_ and the output preview. The preview's LayoutResultRect reads its
    // own zoomMode_, so it must hold the new mode before the result rectangle is recomputed and
    // repainted.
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
    // qBound keeps an out-of-range stored filter index inside the combo's seven entries.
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
    // Shows the record's brightness, contrast and saturation on the sliders and spin boxes. Each
    // value lies in -100..100, the range set in SetupEffectPage.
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
    // All three values are read and written on any one slider's change, so the record always
    // matches all three slider positions.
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

// The effect sliders are disconnected during the reset. The combo and checkbox are not, so their
// slots also write to the record while it is loaded.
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
    // The box is unticked first so that stateChanged fires even when it was already ticked. The
    // following explicit SetDeinterlace makes the record follow the source's interlacing either
    // way.
    cbxEffectDeinterace->setChecked(false);
    cbxEffectDeinterace->setChecked(item_->IsSourceInterlaced());
    edit_->SetDeinterlace(item_->IsSourceInterlaced());
    ConnectEffectSignals(true);
}

// Each click flips the stored mirror flag. It does nothing when no video is loaded.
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
    // The volume slider is disconnected and the three toggles are blocked, so loading shows the
    // record's values without running any slot that would write back or move the slider.
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, false);
    {
        const QSignalBlocker b1(cbxAudioReplaceEnable), b2(cbxAudioLoop), b3(btnAudioMute);
        cbxAudioReplaceEnable->setChecked(edit_->IsAudioFileOn());
        edtAudioReplacePath->setText(edit_->GetAudioFilePath());
        cbxAudioLoop->setChecked(edit_->GetAudioFileFlag());
        // Converts the fraction to percent with rounding. Example: 0.755 becomes 76 and 1.0
        // becomes 100.
        const int volume = int(std::lround(edit_->GetAudioVolume() * 100.0));
        btnAudioMute->setChecked(volume == 0);
        sldAudioVolume->setValue(volume);
        edtAudioVolumeShow->setValue(volume);
        // Unmuting a video opened silent brings the full level back.
        rememberedVolume_ = volume == 0 ? 100 : volume;
    }
    // The replace box's stateChanged was blocked above, so the enabled state of the path, browse
    // button and loop box is set here explicitly.
    UpdateAudioReplaceControls(cbxAudioReplaceEnable->isChecked());
    ConnectSliders({sldAudioVolume}, &VKMVideoEditorDlg::slot_AudioValueChanged, true);
}

void VKMVideoEditorDlg::slot_AudioValueChanged()
{
    // The mute slot is unhooked while the button follows the slider. Otherwise dragging to 0 would
    // run it and store 0 as rememberedVolume_, and unmuting would then restore silence.
    disconnect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)));
    const int v = sldAudioVolume->sliderPosition();
    btnAudioMute->setChecked(v == 0);
    // The mute button follows the slider even when nothing is loaded. The record and the spin box
    // change only for a loaded video.
    if (Loaded() && !loading_) {
        edit_->SetAudioVolume(v / 100.0);
        // Blocking stops the spin box's slot from setting the slider again from inside this slot.
        const QSignalBlocker block(edtAudioVolumeShow);
        edtAudioVolumeShow->setValue(v);
    }
    connect(btnAudioMute, SIGNAL(toggled(bool)), this, SLOT(on_btnAudioMute_toggled(bool)), Qt::UniqueConnection);
}

// Muting remembers the current level and drops the slider to 0, while unmuting puts the remembered
// level back. Either setValue goes through slot_AudioValueChanged to the record. Example: 80 mutes
// to 0 and unmutes to 80.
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

// Refreshes the volume controls from the record with the slider slot disconnected. A control that
// has focus is left alone, so a value the user is dragging or typing is not overwritten.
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
    // replaceAudio_ is what on_cbxAudioLoop_stateChanged checks before it writes the loop flag.
    replaceAudio_ = on;
    edtAudioReplacePath->setEnabled(on);
    btnAudioReplaceBrowse->setEnabled(on);
    // Looping is editable only when replacement is on and a replacement file has been chosen.
    cbxAudioLoop->setEnabled(on && !edtAudioReplacePath->text().isEmpty());
}

void VKMVideoEditorDlg::on_cbxAudioReplaceEnable_stateChanged(int state)
{
    // The controls are enabled or disabled before the load guard, so they follow the box even when
    // the record is not written.
    UpdateAudioReplaceControls(state != 0);
    if (!Loaded() || loading_)
        return;
    edit_->SetAudioFileOn(state != 0);
    // Turning on a replacement sound while muted unmutes and brings back the remembered level, so
    // the new audio is audible.
    if (state != 0 && btnAudioMute->isChecked()) {
        btnAudioMute->setChecked(false);
        sldAudioVolume->setValue(rememberedVolume_);
    }
}

void VKMVideoEditorDlg::on_cbxAudioLoop_stateChanged(int state)
{
    // The loop flag reaches the record only while replacement is on, so ticking the box with
    // replacement off changes nothing stored.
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
    // An empty name means the dialog was cancelled. Picking the file already in use changes
    // nothing.
    if (file.isEmpty() || file == edit_->GetAudioFilePath())
        return;
    edtAudioReplacePath->setText(file);
    edit_->SetAudioFilePath(file);
    // The chosen file's folder becomes the starting folder for the next BrowseFile call.
    lastBrowseDir_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMVideoEditorDlg::on_btnResetAudio_clicked()
{
    // The slider slot and the mute slot are unhooked, so the reset writes volume 1.0 straight to
    // the record instead of going through them. The replace checkbox's slot still runs and turns
    // replacement off.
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
