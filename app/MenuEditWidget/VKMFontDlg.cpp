/*
 * Builds a frameless, translucent font panel in code and turns each control's change into a signal
 * for its owner. The style buttons forward their clicked state directly, while the size, colour
 * and family slots are connected by object name. setCurrentFont and setColor load values with
 * signals blocked, so loading never echoes back as a change. A left-button drag on the panel moves
 * it within its parent.
 */
#include "VKMFontDlg.h"

#include "colorlisteditor.h"

#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Makes a checkable 22x22 tool button that takes no focus, with its letter drawn in the button's
// font as altered by shape, for example bold for "B".
QToolButton* StyleButton(QWidget* parent, const char* name, const QString& letter, void (*shape)(QFont&))
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    // The button shows its own effect on a letter, drawn in the panel's font.
    QFont f = button->font();
    shape(f);
    button->setFont(f);
    button->setText(letter);
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

const QList<int>& VKMFontDlg::PointSizes()
{
    // Built once on the first call and shared afterwards; the size combo starts with these, and
    // setCurrentFont appends any other size it meets.
    static const QList<int> sizes = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 26,
                                     28, 30, 32, 36, 40, 44, 48, 54, 60, 66, 72};
    return sizes;
}

VKMFontDlg::VKMFontDlg(QWidget* parent)
    : QDialog(parent)
{
    SetupUi();
    // A child of the canvas, not a window of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(300);
    for (int size : PointSizes())
        cbxSize->addItem(QString::number(size));
    setAttribute(Qt::WA_TranslucentBackground, true);
    // clicked(bool) carries each button's new checked state straight to its signal.
    connect(btnBold, &QToolButton::clicked, this, &VKMFontDlg::signal_bold_changed);
    connect(btnItalic, &QToolButton::clicked, this, &VKMFontDlg::signal_Italic_changed);
    connect(btnUnderline, &QToolButton::clicked, this, &VKMFontDlg::signal_Underline_changed);
    connect(btnStrikeout, &QToolButton::clicked, this, &VKMFontDlg::signal_Strikeout_changed);
    connect(btnDefault, &QPushButton::clicked, this, &VKMFontDlg::signal_resetDefaultFont);
    connect(btnApply, &QPushButton::clicked, this, &VKMFontDlg::signal_applyFontToAll);
    // Without tracking, move events arrive only while a button is held, which is the only time
    // dragging_ can be true.
    setMouseTracking(false);
    RetranslateUi();
}

VKMFontDlg::~VKMFontDlg() = default;

void VKMFontDlg::SetupUi()
{
    setObjectName("VKMFontDlg");
    resize(388, 78);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    fontFrame = new QFrame(this);
    fontFrame->setObjectName("fontFrame");
    // The panel's own face: the window is translucent, the frame is not.
    fontFrame->setAutoFillBackground(true);
    fontFrame->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(fontFrame);
    // A vertical box despite its name. The first row holds family, size and colour; the second
    // holds the four style buttons, a stretch, then Default and Apply.
    auto* grid = new QVBoxLayout(fontFrame);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);

    auto* first = new QHBoxLayout;
    fontComboBox = new QFontComboBox(fontFrame);
    fontComboBox->setObjectName("fontComboBox");
    fontComboBox->setEditable(false);
    cbxSize = new QComboBox(fontFrame);
    cbxSize->setObjectName("cbxSize");
    cbxColor = new ColorListEditor(fontFrame);
    cbxColor->setObjectName("cbxColor");
    first->addWidget(fontComboBox, 1);
    first->addWidget(cbxSize);
    first->addWidget(cbxColor);
    grid->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(3);
    btnBold = StyleButton(fontFrame, "btnBold", "B", [](QFont& f) { f.setBold(true); });
    btnItalic = StyleButton(fontFrame, "btnItalic", "I", [](QFont& f) { f.setItalic(true); });
    btnUnderline = StyleButton(fontFrame, "btnUnderline", "U", [](QFont& f) { f.setUnderline(true); });
    btnStrikeout = StyleButton(fontFrame, "btnStrikeout", "S", [](QFont& f) { f.setStrikeOut(true); });
    btnDefault = new QPushButton(fontFrame);
    btnDefault->setObjectName("btnDefault");
    btnApply = new QPushButton(fontFrame);
    btnApply->setObjectName("btnApply");
    for (QWidget* w : {static_cast<QWidget*>(btnBold), static_cast<QWidget*>(btnItalic),
                       static_cast<QWidget*>(btnUnderline), static_cast<QWidget*>(btnStrikeout)})
        second->addWidget(w);
    second->addStretch(1);
    second->addWidget(btnDefault);
    second->addWidget(btnApply);
    grid->addLayout(second);

    // No child takes focus, so clicking the panel leaves keyboard focus where it was.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    // Must come after the object names are set, so that the on_cbxSize_, on_cbxColor_ and
    // on_fontComboBox_ slots bind to their widgets.
    QMetaObject::connectSlotsByName(this);
}

void VKMFontDlg::RetranslateUi()
{
    btnDefault->setText(tr("Default"));
    btnApply->setText(tr("Apply to all"));
    // The panel is 300 wide: the buttons may be narrower than a style's
    // usual minimum, never narrower than their words.
    for (QPushButton* b : {btnDefault, btnApply})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 14);
}

// Loading shows the text's font and writes nothing back: a family this
// system lacks is shown by its substitute, which must not reach the text.
void VKMFontDlg::setCurrentFont(const QFont& font)
{
    const QSignalBlocker blockFamily(fontComboBox);
    const QSignalBlocker blockSize(cbxSize);
    fontComboBox->setCurrentFont(font);
    const QString size = QString::number(font.pointSize());
    // A size missing from the list is appended and then selected; for example, 15 points adds "15"
    // after "72".
    int index = cbxSize->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        cbxSize->addItem(size);
        index = cbxSize->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    cbxSize->setCurrentIndex(index);
    // A weight above 50 counts as bold, and any style other than normal, italic or oblique, checks
    // Italic.
    btnBold->setChecked(font.weight() > 50);
    btnItalic->setChecked(font.style() != QFont::StyleNormal);
    btnUnderline->setChecked(font.underline());
    btnStrikeout->setChecked(font.strikeOut());
}

void VKMFontDlg::setColor(const QColor& colour)
{
    const QSignalBlocker block(cbxColor);
    cbxColor->setColor(colour);
}

void VKMFontDlg::on_cbxSize_currentIndexChanged(int)
{
    // The text is read as a base-10 integer; text that is not a number gives 0.
    emit signal_FontSizeChanged(cbxSize->currentText().toInt(nullptr, 10));
}

void VKMFontDlg::on_cbxColor_currentIndexChanged(int)
{
    // "More ..." carries no colour of its own; the colour chosen there
    // arrives as the entry it selects.
    const QColor colour = cbxColor->color();
    // An invalid colour emits nothing.
    if (colour.isValid())
        emit signal_TextColorChanged(colour);
}

void VKMFontDlg::on_fontComboBox_currentFontChanged(const QFont& font)
{
    emit signal_font_changed(font.family());
}

bool VKMFontDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        RetranslateUi();
    return QDialog::event(e);
}

void VKMFontDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        // The press point is kept in panel coordinates.
        pressX_ = e->pos().x();
        pressY_ = e->pos().y();
    }
    // Accepted, so the press does not pass on to the widget underneath.
    e->accept();
}

void VKMFontDlg::mouseMoveEvent(QMouseEvent* e)
{
    // Keeps the pressed point under the cursor. For example, a press at (10,5) followed by a move
    // to (40,25) shifts the panel by (30,20) in its parent.
    if (dragging_)
        move(mapToParent(e->pos() - QPoint(pressX_, pressY_)));
    e->accept();
}

void VKMFontDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        dragging_ = false;
    e->accept();
}
