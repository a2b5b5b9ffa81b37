// The video editor's text and picture watermark pages.
#include "VKMVideoEditorDlg.h"

#include "CUiSeam.h"
#include "cappsetting.h"
#include "ckmvideoitem.h"
#include "colorlisteditor.h"
#include "kmvideoeditorform.h"
#include "vplayerslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace KMVideoEditorForm;

// Builds the text watermark tab in three columns: the enable box above the text edit, the font
// grid, and the position grid with the reset button under it. The slider and spin box ranges set
// here are only starting values; LoadTxtWatermark sets them again from the frame size. The tab is
// added with an empty title.
void VKMVideoEditorDlg::SetupTxtWatermarkPage()
{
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
        // Plain text only, so pasted formatting is dropped and on_edtTxtWaterMarkAdd_textChanged
        // reads the same text the user sees.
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
        // LoadTxtWatermark and the reset fall back to the "32" entry, so that entry has to stay in
        // this list or findText gives -1 and the box shows no size.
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
        // The empty row 4 takes the spare height, so the four rows stay packed at the top.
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
        // Column 1, the sliders, takes the spare width, and the empty row 3 takes the spare
        // height.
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
}

// Builds the picture watermark tab: a top row with the enable box and the reset button, then a
// grid whose first row is the read-only path with the browse button and whose next two rows pair
// left with width and top with height. As on the text page, LoadImgWatermark replaces these
// ranges.
void VKMVideoEditorDlg::SetupImgWatermarkPage()
{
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
        // Read-only, so the user changes the path through the browse button rather than by typing.
        edtImgWatermarkPath->setReadOnly(true);
        btnImgWatermarkBrowse = PushButton(frmImageWatermark, "btnImgWatermarkBrowse");
        // The path spans columns 0 to 5, which puts the browse button in column 6 above the width
        // and height spin boxes.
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
        // Column 3 is an empty 16-pixel gap between the left/top pairs and the width/height pairs;
        // columns 1 and 5, the sliders, share the spare width.
        g->setColumnMinimumWidth(3, 16);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(5, 1);
        v->addWidget(frmImageWatermark);
        v->addStretch(1);
    }
    tabVideoEdit->addTab(pageImgWatermark, QString());
}

// ---- text watermark ------------------------------------------------------

void VKMVideoEditorDlg::LoadTxtWatermark()
{
    // Fills the text page from edit_. Slider signals are cut first, so setting ranges and values
    // here does not run slot_TxtWatermarkValueChanged and write the shown values back; they are
    // reconnected at the end. Position ranges follow the frame size, a negative size counting as
    // 0, e.g. a 1280x720 frame gives 0..1280 and 0..720.
    ConnectTxtWatermarkSignals(false);
    SetRanges(sldTxtWatermarkHorPos, edtTxtWatermarkHorPos, 0, qMax(0, frameWidth_));
    SetRanges(sldTxtWatermarkVerPos, edtTxtWatermarkVerPos, 0, qMax(0, frameHeight_));
    SetRanges(sldTxtWatermarkAlpha, edtTxtWatermarkAlpha, 0, 100);
    textWatermarkOn_ = edit_->IsTextWatermarkOn();
    cbxTxtWatermarkEnable->setChecked(textWatermarkOn_);
    // While the watermark is off, the edit shows the default "Text" instead of the stored text.
    edtTxtWaterMarkAdd->setPlainText(textWatermarkOn_ ? edit_->GetWatermarkText() : QStringLiteral("Text"));
    const QColor colour = edit_->GetTextColor();
    // The colour box shows the colour fully opaque; its alpha appears separately on the opacity
    // slider through ShowTxtWatermarkValues.
    QColor opaque = colour;
    opaque.setAlpha(255);
    cbbxTxtWatermarkColor->setColor(opaque);
    cbbxTxtWatermarkFont->setCurrentFont(QFont(edit_->GetTextFontFamily()));
    // A stored size missing from the list, e.g. 30, gives -1 from findText, and the box shows 32
    // instead.
    const int sizeIndex = cbbxTxtWatermarkSize->findText(QString::number(edit_->GetTextFontSize()));
    cbbxTxtWatermarkSize->setCurrentIndex(sizeIndex >= 0 ? sizeIndex : cbbxTxtWatermarkSize->findText("32"));
    btnTxtWatermarkBold->setChecked(edit_->IsTextBold());
    btnTxtWatermarkItalic->setChecked(edit_->IsTextItalic());
    btnTxtWatermarkUdrLine->setChecked(edit_->IsTextUnderline());
    btnTxtWatermarkStrikeout->setChecked(edit_->IsTextStrikeOut());
    ShowTxtWatermarkValues(false);
    // The three frames are enabled only while the watermark is on, so its settings cannot be
    // edited while it is off.
    for (QFrame* f : {frmAddText, frmTextFont, frmTextPosition})
        f->setEnabled(textWatermarkOn_);
    ConnectTxtWatermarkSignals(true);
}

void VKMVideoEditorDlg::ConnectTxtWatermarkSignals(bool on)
{
    // Connects (true) or disconnects (false) the three text sliders and
    // slot_TxtWatermarkValueChanged; callers turn it off around code that sets slider values from
    // edit_ and on again afterwards.
    ConnectSliders({sldTxtWatermarkHorPos, sldTxtWatermarkVerPos, sldTxtWatermarkAlpha},
                   &VKMVideoEditorDlg::slot_TxtWatermarkValueChanged, on);
}

void VKMVideoEditorDlg::ShowTxtWatermarkValues(bool refresh)
{
    // Pushes edit_'s text X, Y and opacity into each slider and its spin box; the opacity comes
    // from the colour's alpha through OpacityOfAlpha, on the same 0..100 scale the opacity slider
    // uses.
    ShowSliderValues({{sldTxtWatermarkHorPos, edtTxtWatermarkHorPos, edit_->GetTextX()},
                      {sldTxtWatermarkVerPos, edtTxtWatermarkVerPos, edit_->GetTextY()},
                      {sldTxtWatermarkAlpha, edtTxtWatermarkAlpha, OpacityOfAlpha(edit_->GetTextColor().alpha())}},
                     refresh, refresh);
}

void VKMVideoEditorDlg::on_edtTxtWaterMarkAdd_textChanged()
{
    // Edits are ignored before the dialog has loaded, while it is loading and while the text
    // watermark is off; the font, colour, size and style handlers below use the same guard.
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
    // An invalid colour from the box leaves the stored colour as it is.
    if (!colour.isValid())
        return;
    // A new colour keeps the opacity the user set.
    colour.setAlpha(edit_->GetTextColor().alpha());
    edit_->SetTextColor(colour);
}

void VKMVideoEditorDlg::on_cbbxTxtWatermarkSize_currentIndexChanged(int index)
{
    // A negative index, which a QComboBox reports when it has no current item, is skipped, as is
    // item text that does not parse as a number.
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
    // The slider takes the typed value, so its connection to slot_TxtWatermarkValueChanged stores
    // it; setting the spin box to the value it already holds emits nothing, so this does not loop.
    // The vertical position and opacity handlers below work the same way.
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

// Writes all three slider positions to edit_ whenever any one of them moves. sliderPosition is
// read rather than value, so a drag in progress is seen as well. Unlike the handlers above, this
// does not check textWatermarkOn_, so the reset below can store positions and opacity while the
// watermark is off.
void VKMVideoEditorDlg::slot_TxtWatermarkValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const int x = sldTxtWatermarkHorPos->sliderPosition();
    const int y = sldTxtWatermarkVerPos->sliderPosition();
    const int a = sldTxtWatermarkAlpha->sliderPosition();
    // Positions are narrowed to int16_t for edit_'s setters.
    edit_->SetTextX(static_cast<int16_t>(x));
    edit_->SetTextY(static_cast<int16_t>(y));
    // Only the alpha is replaced: the 0..100 opacity goes through AlphaOfOpacity and the colour's
    // RGB stays as stored.
    QColor colour = edit_->GetTextColor();
    colour.setAlpha(AlphaOfOpacity(a));
    edit_->SetTextColor(colour);
    // Each slider move also stores the size the box shows, so a size that LoadTxtWatermark
    // replaced with 32 reaches edit_ here.
    bool ok = false;
    const int size = cbbxTxtWatermarkSize->currentText().toInt(&ok);
    if (ok)
        edit_->SetTextFontSize(size);
    // The spin boxes are refreshed from the slider positions, which keeps them in step during a
    // drag.
    ShowSpinValues({{edtTxtWatermarkHorPos, x}, {edtTxtWatermarkVerPos, y}, {edtTxtWatermarkAlpha, a}});
}

void VKMVideoEditorDlg::on_cbxTxtWatermarkEnable_stateChanged(int state)
{
    // The flag and the frames follow the box at all times, but edit_ is told only once the dialog
    // has loaded and is not loading.
    textWatermarkOn_ = state != 0;
    for (QFrame* f : {frmAddText, frmTextFont, frmTextPosition})
        f->setEnabled(textWatermarkOn_);
    if (Loaded() && !loading_)
        edit_->SetTextWatermarkOn(textWatermarkOn_);
}

// Resets the text widgets to their defaults and lets their handlers store the values in edit_. The
// enable box is cleared last because those handlers only write while textWatermarkOn_ is set;
// clearing it first would leave the stored text, font, colour, size and styles unchanged.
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
    // X and Y are written directly as well: if the opacity slider already shows 100, setValue(100)
    // emits nothing and the slot does not run.
    edit_->SetTextX(0);
    edit_->SetTextY(0);
    sldTxtWatermarkAlpha->setValue(100);
    cbxTxtWatermarkEnable->setChecked(false);
}

// Re-reads the positions, opacity and size from edit_ with the slider signals cut; the text, font,
// colour and style buttons are not re-read here.
void VKMVideoEditorDlg::UpdateTxtWatermarkControls()
{
    ConnectTxtWatermarkSignals(false);
    ShowTxtWatermarkValues(true);
    const int sizeIndex = cbbxTxtWatermarkSize->findText(QString::number(edit_->GetTextFontSize()));
    // The box is moved only when edit_'s size is in the list and differs from the current entry,
    // so an unlisted size leaves the box as it is.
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
    // Fills the picture page from edit_ with the slider and path signals cut, so setting them does
    // not run slot_ImgWatermarkValueChanged. Left and width share the 0..frame width range, and
    // top and height the 0..frame height range, a negative size counting as 0.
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
    // Set while the path signal is cut, so loading does not store the path straight back through
    // textChanged.
    edtImgWatermarkPath->setText(edit_->GetPicWatermarkPath());
    ShowImgWatermarkValues(false);
    ConnectImgWatermarkSignals(true);
}

void VKMVideoEditorDlg::ConnectImgWatermarkSignals(bool on)
{
    // Besides the four sliders, the path edit's textChanged also feeds
    // slot_ImgWatermarkValueChanged, so a new path from the browse button is stored together with
    // the current geometry.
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
    // As on the text page, the slider carries the typed value to slot_ImgWatermarkValueChanged,
    // and the spin box, already at that value, emits nothing; the top, width and height handlers
    // below do the same.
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

// Writes the whole picture watermark from the page at once: position, size and path. It does not
// check imgWatermarkOn_.
void VKMVideoEditorDlg::slot_ImgWatermarkValueChanged()
{
    if (!Loaded() || loading_)
        return;
    const int x = sldImgWatermarkLeft->sliderPosition();
    const int y = sldImgWatermarkTop->sliderPosition();
    const int w = sldImgWatermarkWidth->sliderPosition();
    const int h = sldImgWatermarkHeight->sliderPosition();
    // X and Y are narrowed to int16_t and width and height to uint16_t for edit_'s setters.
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
    // The flag and the frame follow the box at all times; edit_ is told only once the dialog has
    // loaded and is not loading.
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
    // An empty name, or the path edit_ already holds, changes nothing.
    if (file.isEmpty() || file == edit_->GetPicWatermarkPath())
        return;
    // Setting the text fires textChanged, which runs slot_ImgWatermarkValueChanged through the
    // connection ConnectImgWatermarkSignals made and stores the new path in edit_.
    edtImgWatermarkPath->setText(file);
    // The chosen file's folder is kept with native separators, e.g. C:\Pics for C:/Pics/logo.png.
    lastBrowseDir_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMVideoEditorDlg::on_btnResetImgWatermark_clicked()
{
    if (!Loaded())
        return;
    // Clearing the path runs the slot through textChanged, which also writes the sliders' current
    // geometry; the writes below then overwrite it with 0, 0, 64 and 64. The path is also written
    // directly, because clearing an already empty edit emits no textChanged.
    edtImgWatermarkPath->clear();
    edit_->SetPicWatermarkPath(QString());
    edit_->SetPicWatermarkX(0);
    edit_->SetPicWatermarkY(0);
    edit_->SetPicWatermarkWidth(64);
    edit_->SetPicWatermarkHeight(64);
    cbxImgWatermarkEnable->setChecked(false);
}

// Re-reads geometry and path from edit_ with the signals cut; the path edit is set only when its
// text differs from the stored path.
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

// Pushes edit_'s picture X, Y, width and height into each slider and spin box pair.
void VKMVideoEditorDlg::ShowImgWatermarkValues(bool refresh)
{
    ShowSliderValues({{sldImgWatermarkLeft, edtImgWatermarkLeftShow, edit_->GetPicWatermarkX()},
                      {sldImgWatermarkTop, edtImgWatermarkTopShow, edit_->GetPicWatermarkY()},
                      {sldImgWatermarkWidth, edtImgWatermarkWidthShow, edit_->GetPicWatermarkWidth()},
                      {sldImgWatermarkHeight, edtImgWatermarkHeightShow, edit_->GetPicWatermarkHeight()}},
                     refresh, refresh);
}
