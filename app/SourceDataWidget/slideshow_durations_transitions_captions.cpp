// The slideshow editor's per-picture settings: display and transition
// durations, the transition effect, and the caption's text and style.
#include "VKMSlideShowEditDlg.h"

#include "colorlisteditor.h"
#include "vkmframeplayer.h"
#include "VKMPicEditWidget.h"
#include "base_exception.h"
#include "cbasetime.h"
#include "ckmmusicplayer.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "kmslideshowform.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

using namespace KMSlideShowForm;

// The eight entries carry the transition types 0 to 7 as item data, and the handlers look types up
// by data, never by row. Both durations are at least 1 second.
void VKMSlideShowEditDlg::InitEffectCombo()
{
    for (int type = 0; type < 8; ++type)
        ui_->cbxEffect->addItem(QString(), type);
    ui_->sbDuration->setMinimum(1);
    ui_->sbTrDuration->setMinimum(1);
}

// ---------------------------------------------------------------- durations and transitions

void VKMSlideShowEditDlg::AfterDurationChange()
{
    // The music follows the new length (the music item fits its trim).
    workingCopy_->UpdateDuration();
    // Each row rereads its picture, so the list shows the new lengths.
    RefreshListItems();
}

void VKMSlideShowEditDlg::on_sbDuration_valueChanged(int value)
{
    try {
        CheckCurrent(__LINE__);
        // A display time shorter than the transition pulls the transition down with it: display 3
        // with transition 5 stores a transition of 3. This setValue is not blocked, so
        // on_sbTrDuration_valueChanged stores it before the display time is stored.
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
        // A transition longer than the display time is put back: typing 6 with display 4 shows and
        // stores 4. The block keeps this handler from running a second time.
        if (value > display) {
            const QSignalBlocker block(ui_->sbTrDuration);
            ui_->sbTrDuration->setValue(display);
            value = display;
        }
        currentPicture_->SetTransitionDuration(CBaseTime(double(value)));
        // Only the rows are refreshed here; UpdateDuration is not called for a transition change.
        RefreshListItems();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_cbxEffect_activated(int index)
{
    try {
        CheckCurrent(__LINE__);
        // The type comes from the entry's data, not its row.
        const int type = ui_->cbxEffect->itemData(index).toInt();
        currentPicture_->SetTransitionType(type);
        // The preview is fetched after the new type is set; it plays only for a type other than 0,
        // and only when one exists, with the music stopped first.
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
    // Both boxes are blocked, so their clamping handlers do not run; the defaults of 4 s display,
    // 2 s transition and type 1 are stored directly below.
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
    // Every other picture takes the current one's display time, transition type and transition
    // duration; captions are untouched, and the music is updated once at the end.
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
    // A longer text, a larger size or another font grows the caption's box
    // where it stands: it is kept whole on the picture, as a drag keeps it.
    currentPicture_->KeepCaptionInside();
    // The editor is refreshed only when it is showing this same picture.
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
    // An invalid color leaves the stored color as it was, but the caption is still kept inside and
    // redrawn.
    if (color.isValid())
        currentPicture_->SetTextColor(color);
    AfterCaptionChange();
}

void VKMSlideShowEditDlg::on_cbxSize_currentIndexChanged(int)
{
    if (!currentPicture_)
        return;
    // Size text that is not a number converts to 0, and 0 is stored.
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
    // Text, font, style, color and position are copied to every other picture; the current one is
    // skipped because it is the source.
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
        // The same place on a picture of another size may run off it.
        picture->PlaceCaption(c->GetTextX(), c->GetTextY());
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
        // The font is built from the stored values; a size of 0 or less leaves the font's default
        // size. Weight 75 is bold and 50 is normal.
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
        // A stored size that is not in the list is appended and selected: 37 becomes the last
        // entry.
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
    // The duration boxes are blocked too, so loading does not trigger their clamping or store
    // anything. int() truncates, so 4.9 s shows as 4.
    const QSignalBlocker d1(f.sbDuration), d2(f.sbTrDuration);
    f.sbDuration->setValue(int(p->GetDuration()->GetSeconds()));
    // findData returns -1 for a type that is not listed, which clears the combo's selection.
    f.cbxEffect->setCurrentIndex(f.cbxEffect->findData(p->GetTransitionType()));
    f.sbTrDuration->setValue(int(p->GetTransitionDuration()->GetSeconds()));
}
