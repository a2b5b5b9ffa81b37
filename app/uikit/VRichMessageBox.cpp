/*
 * Builds a skinned message box from an icon, a caption in a scrolling area, a rich text, an option
 * check box and a button row. The parts are shown according to a bit mask. When shown, it grows to
 * fit its texts and places itself over the parent's window. runModal plays the chime for its icon
 * kind and then runs the dialog through CUiSeam. questionWithOption uses the check box to remember
 * an answer and skip later asks.
 */
#include "VRichMessageBox.h"

#include "cappsetting.h"
#include "CUiSeam.h"
#include "VBoxFit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

VRichMessageBox::VRichMessageBox(QWidget* parent, QDialogButtonBox::StandardButtons buttons, int iconKind,
                                 int visibleParts)
    : VBaseDialog(parent, kDialogFlags)
{
    auto* outer = new QVBoxLayout;
    outer->setObjectName("verticalLayout_2");
    outer->setSpacing(6);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    // As much room under the title bar as beside the text.
    row->setContentsMargins(9, 9, 9, 0);
    lblIcon_ = new QLabel(clientArea());
    lblIcon_->setObjectName("lblIcon");
    lblIcon_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    lblIcon_->setMinimumSize(0, 0);
    lblIcon_->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout;
    column->setObjectName("verticalLayout");
    column->setSpacing(2);
    lblCaption_ = new QLabel(clientArea());
    lblCaption_->setObjectName("lblCaption");
    lblCaption_->setWordWrap(true);
    lblCaption_->setOpenExternalLinks(true);
    captionArea_ = VBoxFit::scrolling(lblCaption_);
    edtRich_ = new QTextBrowser(clientArea());
    edtRich_->setObjectName("edtRich");
    edtRich_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    edtRich_->setMinimumSize(0, 0);
    // Links do not navigate in place. anchorClicked reaches on_edtRich_anchorClicked, which opens
    // them on the desktop.
    edtRich_->setOpenLinks(false);
    edtRich_->setOpenExternalLinks(false);
    cbxOption_ = new QCheckBox(clientArea());
    cbxOption_->setObjectName("cbxOption");
    column->addWidget(captionArea_);
    column->addWidget(edtRich_);
    column->addWidget(cbxOption_);
    row->addWidget(lblIcon_);
    row->addLayout(column);
    frmButtons_ = new QFrame(clientArea());
    frmButtons_->setObjectName("frmButtons");
    frmButtons_->setFrameShape(QFrame::NoFrame);
    frmButtons_->setFrameShadow(QFrame::Plain);
    auto* buttonsRow = new QHBoxLayout(frmButtons_);
    buttonsRow->setObjectName("horizontalLayout_2");
    buttonsRow->setSpacing(6);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox_ = new QDialogButtonBox(frmButtons_);
    buttonBox_->setObjectName("buttonBox");
    buttonsRow->addWidget(buttonBox_);
    outer->addLayout(row);
    outer->addWidget(frmButtons_);
    setClientLayout(outer);
    // Binds on_cbxOption_stateChanged and on_edtRich_anchorClicked by the object names "cbxOption"
    // and "edtRich"; renaming either child breaks that link.
    QMetaObject::connectSlotsByName(this);

    setStandardButtons(buttons);
    setMinMaxButtonsHidden(true);
    setIcon(iconKind);
    setVisibleParts(visibleParts);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox_, &QDialogButtonBox::clicked, this, &VRichMessageBox::slot_BoxButton_clicked);
    // These set the least size; showEvent may make the box larger.
    setMsgBoxHeight(135);
    setMsgBoxWidth(350);
    setWindowTitle(CAppSetting::instance()->getProductFullName());
}

VRichMessageBox::~VRichMessageBox() = default;

void VRichMessageBox::setIcon(int kind)
{
    iconKind_ = kind;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion};
    // Any kind outside 1 to 4 shows no icon, and the zero size keeps the label from taking room in
    // the row.
    if (kind < 1 || kind > 4) {
        lblIcon_->setPixmap(QPixmap());
        lblIcon_->setFixedSize(0, 0);
        return;
    }
    // The label is 10 pixels larger than the icon. Kind 2 takes kIcons[1], the warning icon.
    lblIcon_->setFixedSize(size + 10, size + 10);
    lblIcon_->setPixmap(style()->standardIcon(kIcons[kind - 1], nullptr, this).pixmap(size, size));
}

void VRichMessageBox::setVisibleParts(int mask)
{
    // For example, Caption | Option (5) shows the caption and the check box and hides the rich
    // text.
    captionArea_->setVisible(mask & Caption);
    edtRich_->setVisible(mask & RichText);
    cbxOption_->setVisible(mask & Option);
}

void VRichMessageBox::setText(const QString& text) { lblCaption_->setText(text); }

void VRichMessageBox::setRichText(const QString& html) { edtRich_->setHtml(html); }

void VRichMessageBox::setDefaultButton(QDialogButtonBox::StandardButton which)
{
    if (QPushButton* b = buttonBox_->button(which))
        b->setDefault(true);
}

void VRichMessageBox::setStandardButtons(QDialogButtonBox::StandardButtons buttons)
{
    // The linked buttons belong to the former set, so the list is emptied when the set changes.
    if (buttons != buttonBox_->standardButtons())
        optionLinked_.clear();
    buttonBox_->setStandardButtons(buttons);
}

void VRichMessageBox::setMsgBoxWidth(int width)
{
    msgBoxWidth_ = width;
    setFixedWidth(width);
}

void VRichMessageBox::setMsgBoxHeight(int height)
{
    msgBoxHeight_ = height;
    setFixedHeight(height);
}

int VRichMessageBox::btnBoxMinHeight() const { return buttonBox_->minimumHeight(); }

void VRichMessageBox::setBtnBoxMinHeight(int height) { buttonBox_->setMinimumHeight(height); }

QString VRichMessageBox::soundOf(int kind)
{
    // Information and Question share one chime, and NoIcon has none.
    switch (kind) {
    case Information:
    case Question:
        return "notify.wav";
    case Warning:
        return "warning.wav";
    case Critical:
        return "error.wav";
    default:
        return QString();
    }
}

int VRichMessageBox::runModal()
{
    const QString sound = soundOf(iconKind_);
    if (!sound.isEmpty())
        CUiSeam::playSound(sound);
    // Every run, including calls through exec(), plays the chime before the dialog opens.
    return CUiSeam::execDialog(this, [this] { return QDialog::exec(); });
}

int VRichMessageBox::exec() { return runModal(); }

void VRichMessageBox::slot_BoxButton_clicked(QAbstractButton* button)
{
    // Stays NoButton when the box closes without a button, such as by Escape.
    clicked_ = buttonBox_->standardButton(button);
}

void VRichMessageBox::on_cbxOption_stateChanged(int state)
{
    // While the option is checked, each linked button is disabled, so that answer cannot be stored
    // as the permanent choice.
    for (QAbstractButton* b : optionLinked_)
        b->setEnabled(state != Qt::Checked);
}

void VRichMessageBox::on_edtRich_anchorClicked(const QUrl& url) { QDesktopServices::openUrl(url); }

void VRichMessageBox::showEvent(QShowEvent* e)
{
    // Brings the linked buttons into line with the check box before the box appears.
    on_cbxOption_stateChanged(cbxOption_->checkState());
    // The skin's size is the least; the texts may need more. Sized first:
    // the base centres the box by its size, and focuses the question's
    // default button.
    VBoxFit::fit(this, QSize(msgBoxWidth_, msgBoxHeight_));
    // Read before the base showEvent, so that only a place chosen earlier by a move blocks
    // centring.
    const bool placed = testAttribute(Qt::WA_Moved);
    VBaseDialog::showEvent(e);
    if (!e->spontaneous() && !placed && parentWidget())
        keepOver(parentWidget()->window());
}

void VRichMessageBox::keepOver(const QWidget* window)
{
    // In the middle of the window it asks for and inside it, as far as it
    // fits, and on the screen. Qt's own placing allows for a window
    // manager's frame, which this frameless box does not have, and clamps
    // to the screen only.
    const QRect area = window->frameGeometry();
    const QSize size = frameGeometry().size();
    // For example, a window spanning (100,100) to (899,699) has its centre at (499,399); a 350×135
    // box then starts at (324,332).
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // A box larger than the window skips the clamp on that axis and stays centred.
    if (size.width() <= area.width())
        at.setX(qBound(area.left(), at.x(), area.right() + 1 - size.width()));
    if (size.height() <= area.height())
        at.setY(qBound(area.top(), at.y(), area.bottom() + 1 - size.height()));
    // The screen clamp applies last. Where the box is larger than the screen, qMax keeps its left
    // or top edge on the screen.
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qMax(room.left(), qMin(at.x(), room.right() + 1 - size.width())));
        at.setY(qMax(room.top(), qMin(at.y(), room.bottom() + 1 - size.height())));
    }
    move(at);
    setAttribute(Qt::WA_Moved, false); // not a place the user chose
}

void VRichMessageBox::information(const QString& text, QDialogButtonBox::StandardButton button, int visibleParts,
                                  QWidget* parent)
{
    // The single button is also made the default.
    VRichMessageBox box(parent, button, Information, visibleParts);
    box.setDefaultButton(button);
    box.setText(text);
    box.runModal();
}

bool VRichMessageBox::questionWithOption(bool& answer, bool& showAgain, const QString& text,
                                         QDialogButtonBox::StandardButtons buttons,
                                         QDialogButtonBox::StandardButton defaultButton, int iconKind,
                                         QDialogButtonBox::StandardButton linkedButton, QWidget* parent)
{
    // Once the user has asked not to be shown the question again, the stored answer is returned
    // without showing anything.
    if (!showAgain)
        return answer;
    // The default button is added to the set, so setDefaultButton always finds it.
    VRichMessageBox box(parent, buttons | defaultButton, iconKind, Caption | Option);
    box.setDefaultButton(defaultButton);
    box.setText(text);
    box.cbxOption_->setText(tr("Do not show this message again."));
    if (linkedButton != QDialogButtonBox::NoButton)
        if (QPushButton* b = box.buttonBox_->button(linkedButton))
            box.optionLinked_.append(b);
    answer = box.runModal() == QDialog::Accepted;
    // The choice not to ask again is kept only when a button closed the box.
    if (box.clicked_ != QDialogButtonBox::NoButton)
        showAgain = !box.cbxOption_->isChecked();
    return answer;
}
