/*
 * Builds one tree row from nested layouts: an expand button, a thumbnail label placed freely on a
 * background label, a name field sized to its text, a picture count, a duration and Import and
 * Edit buttons. The node type 0, 1 or 2 decides which parts show and which of three stored
 * backgrounds is drawn, and type 0 never reads or shows a thumbnail. Thumbnails are decoded at a
 * reduced size, cached by path, time and size, and refitted when the label resizes or the
 * unreadable mark changes. A file-wide pointer tracks the single hovered row, so Edit follows
 * hover or selection, and a name change leaves only through a signal on focus out.
 */
#include "VKMSourceDataItemWidget.h"

#include "ckmmenuthumbnail.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {
// Counts every read attempt, including a file that then fails to decode, because the count rises
// before the image is checked.
int g_thumbnailLoads = 0;
}

VKMSourceDataItemWidget::VKMSourceDataItemWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("VKMSourceDataItemWidget");
    resize(275, 50);
    setAutoFillBackground(false);
    setMouseTracking(true);

    auto* row = new QHBoxLayout(this);
    row->setObjectName("horizontalLayout_4");
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 2, 0);
    btnExpand_ = new QToolButton(this);
    btnExpand_->setObjectName("btnExpand");
    btnExpand_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    btnExpand_->setCheckable(true);
    btnExpand_->setArrowType(Qt::NoArrow);
    btnExpand_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(btnExpand_);

    auto* body = new QHBoxLayout;
    body->setObjectName("horizontalLayout_3");
    body->setSpacing(0);
    row->addLayout(body);
    lblThumbnailBG_ = new QLabel(this);
    lblThumbnailBG_->setObjectName("lblThumbnailBG");
    lblThumbnailBG_->setMinimumSize(0, 0);
    body->addWidget(lblThumbnailBG_);
    // A child of the background label and not part of any layout, so only setThumbnailPosX and
    // setThumbnailPosY place it, in that label's coordinates.
    lblThumbnail_ = new QLabel(lblThumbnailBG_);
    lblThumbnail_->setObjectName("lblThumbnail");
    lblThumbnail_->setScaledContents(true);
    lblThumbnail_->resize(64, 40);
    lblThumbnail_->hide();

    auto* column = new QVBoxLayout;
    column->setObjectName("verticalLayout");
    column->setSpacing(0);
    body->addLayout(column);
    auto* top = new QHBoxLayout;
    top->setObjectName("horizontalLayout_2");
    top->setSpacing(0);
    column->addLayout(top);
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName("edtName");
    edtName_->setFocusPolicy(Qt::ClickFocus);
    // As wide as its name, so that a slideshow's picture count follows it.
    edtName_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Refits on every keystroke, so the count label that follows in the row moves with the name.
    connect(edtName_, &QLineEdit::textChanged, this, &VKMSourceDataItemWidget::fitNameWidth);
    // The filter handles focus in and out for the name field, and resize for the thumbnail label.
    edtName_->installEventFilter(this);
    lblThumbnail_->installEventFilter(this);
    top->addWidget(edtName_);
    top->addSpacerItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    lblPicCount_ = new QLabel(this);
    lblPicCount_->setObjectName("lblPicCount");
    top->addWidget(lblPicCount_);
    top->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    frmUnderBG_ = new QFrame(this);
    frmUnderBG_->setObjectName("frmUnderBG");
    column->addWidget(frmUnderBG_);
    auto* bottom = new QHBoxLayout(frmUnderBG_);
    bottom->setObjectName("horizontalLayout");
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    lblDuration_ = new QLabel(frmUnderBG_);
    lblDuration_->setObjectName("lblDuration");
    bottom->addWidget(lblDuration_);
    bottom->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnImport_ = new QToolButton(frmUnderBG_);
    btnImport_->setObjectName("btnImport");
    btnImport_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnImport_->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(btnImport_);
    btnEdit_ = new QToolButton(frmUnderBG_);
    btnEdit_->setObjectName("btnEdit");
    btnEdit_->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(btnEdit_);

    connect(btnExpand_, &QToolButton::clicked, this, &VKMSourceDataItemWidget::signal_btnExpand_clicked);
    connect(btnImport_, &QToolButton::clicked, this, &VKMSourceDataItemWidget::signal_btnImport_clicked);
    connect(btnEdit_, &QToolButton::clicked, this, &VKMSourceDataItemWidget::signal_btnEdit_clicked);
    // Clearing focus on Enter sends the FocusOut event that eventFilter turns into a name change.
    connect(edtName_, &QLineEdit::editingFinished, this, &VKMSourceDataItemWidget::on_edtName_editingFinished);
    // Until the row sets its type, only the name shows.
    btnExpand_->hide();
    btnImport_->hide();
    btnEdit_->hide();
    lblPicCount_->hide();
    // Run last, because it writes to every widget created above.
    retranslate();
}

int VKMSourceDataItemWidget::thumbnailLoads() { return g_thumbnailLoads; }

void VKMSourceDataItemWidget::retranslate()
{
    btnExpand_->setText(QString());
    lblThumbnailBG_->setText(QString());
    btnImport_->setText(tr("  Add Files"));
    btnEdit_->setToolTip(tr("Edit"));
    btnEdit_->setText(QString());
    // Rows that are not slideshows and have no count keep their count text, which stays hidden for
    // them anyway.
    if (picCount_ > 0 || nodeType_ == 2)
        lblPicCount_->setText(tr("%1Pictures").arg(picCount_));
}

void VKMSourceDataItemWidget::setBackground(int type, const QPixmap& pixmap)
{
    // Stored for every type, so a later setNodeType can apply it, but drawn only for the current
    // type; a null pixmap shrinks the label to 0x0.
    bg_[type] = pixmap;
    if (nodeType_ == type) {
        lblThumbnailBG_->setPixmap(pixmap);
        lblThumbnailBG_->setFixedSize(pixmap.isNull() ? QSize(0, 0) : pixmap.size());
    }
}

void VKMSourceDataItemWidget::setThumbnailPosX(int x)
{
    thumbX_ = x;
    lblThumbnail_->move(thumbX_, thumbY_);
}

void VKMSourceDataItemWidget::setThumbnailPosY(int y)
{
    thumbY_ = y;
    lblThumbnail_->move(thumbX_, thumbY_);
}

void VKMSourceDataItemWidget::setNodeType(int type)
{
    nodeType_ = type;
    // An out-of-range type such as the initial -1 is still stored, so setThumbnail and
    // setBackground read it, but visibility is left as it was.
    if (type < 0 || type > 2)
        return;
    btnExpand_->setVisible(type == 0);
    btnImport_->setVisible(type == 0);
    lblPicCount_->setVisible(type == 2);
    // Edit needs a non-title row that is selected or hovered.
    showEditButton(type != 0 && (selected_ || hovered_));
    // Reapplies the background already stored for the new type, which the skin may have set before
    // the type was known.
    setBackground(type, bg_[type]);
    // A title shows only its background picture.
    lblThumbnail_->setVisible(type != 0 && !thumbnail_.isNull());
    if (type != 0 && !thumbnail_.isNull())
        showThumbnail();
}

void VKMSourceDataItemWidget::setName(const QString& name)
{
    edtName_->setText(name);
    // Puts the cursor at 0 so a long name shows its start.
    edtName_->setCursorPosition(0);
    // name_ is the last accepted name, which eventFilter restores when the field is emptied.
    name_ = name;
}

void VKMSourceDataItemWidget::fitNameWidth()
{
    const QMargins margins = edtName_->textMargins() + edtName_->contentsMargins();
    // An empty field is measured as one "M" so it never collapses.
    const int text = edtName_->fontMetrics().horizontalAdvance(edtName_->text().isEmpty() ? QString("M")
                                                                                           : edtName_->text());
    // Example: 100 px of text and 4 px of margins give 134, which lies inside the 60 to 320 clamp.
    edtName_->setFixedWidth(qBound(60, text + margins.left() + margins.right() + 30, 320));
}

void VKMSourceDataItemWidget::setDuration(const QString& text)
{
    duration_ = text;
    // While a mark shows, the duration is only kept; setUnreadable puts it back when the mark
    // clears.
    if (mark_.isEmpty())
        lblDuration_->setText(text);
}

void VKMSourceDataItemWidget::setUnreadable(const QStringList& files, bool missing)
{
    const QString mark = files.isEmpty() ? QString() : missing ? tr("Missing") : tr("Unreadable");
    const QString tip = files.isEmpty() ? QString()
                        : missing       ? tr("This file is gone:\n%1").arg(files.join("\n"))
                                        : tr("These files cannot be read: they are gone, or were replaced by files "
                                             "that do not open:\n%1")
                                              .arg(files.join("\n"));
    // The tooltip is updated even when the mark stays the same, so a changed file list still
    // appears.
    setToolTip(tip);
    // With the same mark, the label and thumbnail are already right.
    if (mark == mark_)
        return;
    mark_ = mark;
    lblDuration_->setText(mark_.isEmpty() ? duration_ : mark_);
    lblDuration_->setStyleSheet(mark_.isEmpty() ? QString() : QString("color: #e04040; font-weight: bold;"));
    // Redraws so the band is added or removed.
    if (!thumbnail_.isNull())
        showThumbnail();
}

void VKMSourceDataItemWidget::setPicCount(int count)
{
    picCount_ = count;
    // Unlike retranslate, this writes the text for any count, zero included.
    lblPicCount_->setText(tr("%1Pictures").arg(count));
}

void VKMSourceDataItemWidget::setThumbnail(const QString& path)
{
    // A title shows only its background picture: its thumbnail is not read.
    if (path.isEmpty() || nodeType_ == 0)
        return;
    // The same file, unchanged since it was read, is not decoded again: a
    // refresh after every imported file would otherwise read every row's
    // picture once more.
    const QFileInfo info(path);
    // A vanished file keeps whatever thumbnail was shown before.
    if (!info.exists())
        return;
    // All three must match; a file rewritten at the same path with a new time or size is read
    // again.
    if (path == thumbnailPath_ && info.lastModified() == thumbnailTime_ && info.size() == thumbnailSize_)
        return;
    QImageReader reader(path);
    // The label is small; decoding at its size keeps large pictures cheap.
    const QSize full = reader.size();
    // Example: a 64x40 label gives a 128x80 box, so a 4000x3000 photo is decoded at 106x80; a
    // label not yet wider than 16 px uses 160x120.
    const QSize box = lblThumbnail_->size().isValid() && lblThumbnail_->width() > 16 ? lblThumbnail_->size() * 2
                                                                                       : QSize(160, 120);
    // Pictures already inside the box are decoded at full size, never enlarged.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    ++g_thumbnailLoads;
    // A failed decode leaves the cache fields as they were, so the next call tries again.
    if (image.isNull())
        return;
    thumbnail_ = QPixmap::fromImage(image);
    thumbnailPath_ = path;
    thumbnailTime_ = info.lastModified();
    thumbnailSize_ = info.size();
    // For other types the pixmap is kept but the label stays hidden until setNodeType shows it.
    if (nodeType_ == 1 || nodeType_ == 2) {
        showThumbnail();
        lblThumbnail_->show();
    }
}

void VKMSourceDataItemWidget::showEditButton(bool show)
{
    // Titles and unset or out-of-range types never show Edit, whatever the caller asks.
    btnEdit_->setVisible(show && (nodeType_ == 1 || nodeType_ == 2));
}

void VKMSourceDataItemWidget::setSelected(bool selected)
{
    selected_ = selected;
    // When neither selected nor hovered, Edit is hidden directly; otherwise showEditButton still
    // filters by type.
    if (!selected && !hovered_)
        btnEdit_->hide();
    else
        showEditButton(true);
}

void VKMSourceDataItemWidget::setExpanded(bool expanded) { btnExpand_->setChecked(expanded); }

void VKMSourceDataItemWidget::focusNameEdit() { edtName_->setFocus(Qt::OtherFocusReason); }

void VKMSourceDataItemWidget::on_edtName_editingFinished() { edtName_->clearFocus(); }

bool VKMSourceDataItemWidget::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    else if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        QTimer::singleShot(0, this, &VKMSourceDataItemWidget::fitNameWidth);
    return QWidget::event(e);
}

void VKMSourceDataItemWidget::showThumbnail()
{
    // The label stretches what it holds to its own shape (the skin sets
    // it), so a portrait clip or a 4:3 photo is first fitted on black into
    // that shape: the row shows the picture as the disc does, never squeezed.
    const QSize shape = lblThumbnail_->size() * 2;
    QImage shown = CKMMenuThumbnail::InTitleFrame(thumbnail_.toImage(), shape);
    if (!mark_.isEmpty())
        CKMMenuThumbnail::MarkUnreadable(&shown, mark_);
    lblThumbnail_->setPixmap(QPixmap::fromImage(shown));
}

bool VKMSourceDataItemWidget::eventFilter(QObject* watched, QEvent* e)
{
    // A resize by the skin refits the stored picture to the new shape.
    if (watched == lblThumbnail_ && e->type() == QEvent::Resize && !thumbnail_.isNull())
        showThumbnail();
    // On focus out an unchanged name emits nothing, and name_ is not updated here: it changes only
    // through setName.
    if (watched == edtName_) {
        if (e->type() == QEvent::FocusIn) {
            // Deferred so that the click which gave focus is handled first and does not undo the
            // selection.
            QTimer::singleShot(0, edtName_, &QLineEdit::selectAll);
        } else if (e->type() == QEvent::FocusOut) {
            // An emptied field is no name: the old one comes back.
            if (edtName_->text().trimmed().isEmpty())
                setName(name_);
            else if (edtName_->text() != name_)
                emit signal_aboutToChangeName(edtName_->text());
        }
    }
    return QWidget::eventFilter(watched, e);
}

namespace {
// The one row under the mouse. A menu or dialog opened over a row takes the
// mouse without a leave, so a row that is entered takes the hover over.
QPointer<VKMSourceDataItemWidget> g_hovered;
} // namespace

void VKMSourceDataItemWidget::enterEvent(QEvent* e)
{
    QWidget::enterEvent(e);
    // The QPointer turns null if that row was destroyed, so a deleted row is never touched.
    if (g_hovered && g_hovered != this)
        g_hovered->setHovered(false);
    g_hovered = this;
    setHovered(true);
}

void VKMSourceDataItemWidget::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // The pointer is cleared only if it still names this row, since another row may already have
    // taken the hover.
    if (g_hovered == this)
        g_hovered = nullptr;
    setHovered(false);
}

void VKMSourceDataItemWidget::setHovered(bool hovered)
{
    hovered_ = hovered;
    // A selected row keeps Edit after the mouse leaves.
    showEditButton(hovered || selected_);
}

void VKMSourceDataItemWidget::clearHover()
{
    // Only the hover flag is reset, so a selected row still shows Edit.
    if (g_hovered)
        g_hovered->setHovered(false);
    g_hovered = nullptr;
}
