/*
 * Fills the base dialog's content frame with a top-aligned icon and a word-wrapped text with
 * clickable links, then picks the picture and the extra buttons by type. The bottom row is on,
 * with OK shown and Cancel hidden unless the type is Question. Each time the box is shown, it is
 * sized to its text before the base positions it. For OpenOutput, Default is relabelled "Open
 * Output" and emits openPath before closing.
 */
#include "XwMessageBox.h"

#include "VBoxFit.h"
#include "cappsetting.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

XwMessageBox::XwMessageBox(QWidget* parent, int iconType, const QString& text) : XwDialog(parent, true)
{
    setWindowTitle(tr("Dialog"));
    auto* column = new QVBoxLayout(contentFrame());
    column->setObjectName("verticalLayout");
    auto* frameMsg = new QFrame(contentFrame());
    frameMsg->setObjectName("frameMsg");
    auto* row = new QHBoxLayout(frameMsg);
    row->setObjectName("horizontalLayout_2");
    row->setSpacing(12);
    iconLabel_ = new QLabel(frameMsg);
    iconLabel_->setObjectName("icon_label");
    iconLabel_->setAlignment(Qt::AlignTop);
    textLabel_ = new QLabel(frameMsg);
    textLabel_->setObjectName("text_label");
    textLabel_->setWordWrap(true);
    textLabel_->setOpenExternalLinks(true);
    row->addWidget(iconLabel_);
    // Stretch 1 gives the scrolling text all of the row's width that the icon leaves.
    row->addWidget(VBoxFit::scrolling(textLabel_), 1);
    column->addWidget(frameMsg);
    // The text is the whole content, so the spacer's height goes to it.
    letContentFill();
    okButton()->show();
    cancelButton()->hide();
    textLabel_->setText(text);
    setIconType(iconType);
}

void XwMessageBox::setIconType(int type)
{
    // Indexed by IconType; OpenOutput reuses the information picture.
    static const char* const kFiles[] = {"messagebox-info.png", "messagebox-quest.png", "messagebox-warn.png",
                                         "messagebox-crit.png", "messagebox-info.png"};
    QPixmap pixmap(40, 39);
    // A missing picture shows nothing rather than undefined pixels.
    pixmap.fill(Qt::transparent);
    // Any other type keeps the transparent 40 by 39 pixmap and adds no button.
    if (type >= 0 && type <= 4)
        pixmap.load(CAppSetting::instance()->getSkinDir(false) + kFiles[type]);
    // Buttons are only shown here and never hidden, so a later call with another type keeps them
    // visible.
    if (type == Question)
        cancelButton()->show();
    if (type == OpenOutput)
        setResetButton(true, tr("Open Output"));
    iconLabel_->setPixmap(pixmap);
}

void XwMessageBox::showEvent(QShowEvent* e)
{
    // The form's width is the least; the height is what the text needs.
    // Sized first: the base centres the box by its size.
    VBoxFit::fit(this, QSize(kLeastWidth, 0));
    XwDialog::showEvent(e);
}

void XwMessageBox::on_reset()
{
    // Emitted before reject, so receivers connected directly run while the box is still open.
    emit openPath();
    reject();
}
