// The video editor's trim page: the start and end points, typed, set at the
// play position or dragged on the trim bar, and the seek that follows them.
#include "VKMVideoEditorDlg.h"

#include "CUiSeam.h"
#include "VKMVideoTrimBar.h"
#include "ckmvideoitem.h"
#include "kmvideoeditorform.h"
#include "vkmframeplayer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

using namespace KMVideoEditorForm;

// Builds the trim grid: start and end rows with a set button each, a length row, and reset at the
// top right.
void VKMVideoEditorDlg::SetupTrimPage()
{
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
            // Each 9 demands a digit, so times are typed as hh:mm:ss.mmm, for example
            // 00:01:30.500.
            e->setInputMask("99:99:99.999");
            // With ClickFocus the boxes take focus only by click. ConnectTrimSignals skips
            // rewriting the boxes while either one has focus.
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
    // When end is not after start, the shown length is 0 rather than negative.
    const CBaseTime span = trimEnd_ > trimStart_ ? trimEnd_ - trimStart_ : CBaseTime(0.0);
    lblTrimLengthTime->setText(TimeText(span));
}

void VKMVideoEditorDlg::LoadTrim()
{
    // The bar is reset to the full span before end and start are applied, so neither handle is
    // limited by a stale fraction. End goes first, so start is placed against the new end.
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
    // The value is read back from the record, so the box and the bar show what the record holds.
    trimStart_ = *edit_->GetTrimStart();
    edtTrimStart->setText(TimeText(trimStart_));
    ShowTrimLength();
    const double length = length_.GetSeconds();
    // Example: start 30 s of a 120 s video gives f = 0.25. With a bar maximum of 1000, the
    // position becomes 250.
    const double f = (trimStart_ == 0.0 || length <= 0.0) ? 0.0 : trimStart_.GetSeconds() / length;
    const int value = int(trimBar_->maximum() * f);
    trimBar_->SetPosition(value);
    // The seek goes through on_trimBar_sliderMoved, which delays and merges seeks through
    // seekTimer_.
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
    // Ends within 0.0001 of the full length snap to 1.0. Example: 119.99 of 120 s gives 0.99992,
    // which becomes 1.0.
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
    // qMax(1, …) keeps the division defined when the bar's maximum is 0.
    const double maximum = qMax(1, trimBar_->maximum());
    double f = trimBar_->sliderPosition() / maximum;
    // The start may not pass the end handle's fraction. A position at or past it takes the end's
    // fraction.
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
    // The end may not fall before the start handle's fraction.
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
    // A negative result means the text is not a valid time.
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
    // Example: with a 120 s video, a typed 00:02:30.000 (150 s) becomes 120 s. It is then limited
    // by the other trim point.
    seconds = qBound(0.0, seconds, length_.GetSeconds());
    if (start) {
        seconds = qMin(seconds, edit_->GetTrimEnd()->GetSeconds());
        trimStart_ = seconds;
        // Differences of 1e-5 s or less count as unchanged. The box is then only reformatted, and
        // no seek happens.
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
    // The bar's slots are disconnected, so resetting the handles does not feed back through
    // slot_TrimSliderValueChanged.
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
    // Only a drag of a trim handle moves a trim point, limited by the other handle's fraction.
    // Plain scrubbing returns without changing anything.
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

// Refreshes the boxes, length and handles from the record with the bar's slots disconnected.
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
    // No seek happens without a non-empty player, in run state 3, or when NeedsSeek says the
    // position needs none.
    if (!frmOrgPlayer || frmOrgPlayer->IsEmpty() || frmOrgPlayer->GetRunState() == 3 || !NeedsSeek(value))
        return;
    SeekToSlider(value);
}

void VKMVideoEditorDlg::on_trimBar_sliderMoved(int value)
{
    // Only the latest value is kept. A running timer is not restarted, so all moves within one
    // kSeekDelayMs interval share a single timer run.
    pendingSliderValue_ = value;
    if (!seekTimer_->isActive())
        seekTimer_->start(kSeekDelayMs);
}
