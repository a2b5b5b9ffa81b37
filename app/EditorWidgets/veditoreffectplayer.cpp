/*
 * Works out where the edited picture should stand inside this black-backed frame. LayoutResultRect
 * asks its listeners, through reference-out signals, for the source frame size and the crop
 * rectangle. It picks a base aspect from zoomMode_, scales that base to fit the widget and centres
 * it, storing the result in resultRect_. LayoutAndGetWindow runs that layout before it returns the
 * native window, and the getters return the area and the result as float or inclusive integer
 * rectangles. Registering the three metatypes lets those types travel through queued signal
 * connections.
 */
#include "veditoreffectplayer.h"

#include <QMouseEvent>
#include <QSize>
#include <QVBoxLayout>

#include <cmath>

VEditorEffectPlayer::VEditorEffectPlayer(QWidget* parent) : QFrame(parent, Qt::WindowFlags())
{
    qRegisterMetaType<rect_t>("rect_t");
    qRegisterMetaType<KMPlayerRunState>("KMPlayerRunState");
    qRegisterMetaType<KMDragWatermarkType>("KMDragWatermarkType");
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VEditorEffectPlayer"));
    resize(459, 323);
    setFrameShadow(QFrame::Raised);
    setLineWidth(0);
    verticalLayout_ = new QVBoxLayout(this);
    verticalLayout_->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout_->setSpacing(0);
    verticalLayout_->setContentsMargins(0, 0, 0, 0);
    QMetaObject::connectSlotsByName(this);
    // The frame player's second output paints this window through the video
    // driver's surface; until then it shows black.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

VEditorEffectPlayer::~VEditorEffectPlayer() = default;

void VEditorEffectPlayer::LayoutResultRect()
{
    const int W = width();
    const int H = height();
    double w = 0, h = 0;
    // The connected slot fills w and h through the references. If nothing answers, both stay 0, so
    // ratio is 0 and the picture takes the whole widget.
    emit signal_GetFrameWidthAndHeight(w, h);
    const double ratio = h != 0 ? w / h : 0.0;
    QSize base(W, H);
    // With no usable frame ratio, every zoom mode is skipped and base stays at the widget size.
    if (ratio >= 0.00001) {
        if (zoomMode_ == -1) {
            base = QSize(W, H);
        } else if (zoomMode_ == 0x00040003) {
            base = QSize(4, 3);
        } else if (zoomMode_ == 0x00100009) {
            base = QSize(16, 9);
        } else {
            rect_t crop{0, 0, 0, 0};
            emit signal_GetCropRect(crop);
            // A crop of zero height counts as no crop, so the full frame size is used as the base.
            if (crop.bottom - crop.top == 0)
                base = QSize(static_cast<int>(std::trunc(w)), static_cast<int>(std::trunc(h)));
            else
                base = QSize(static_cast<int>(std::trunc(crop.right - crop.left)),
                             static_cast<int>(std::trunc(crop.bottom - crop.top)));
        }
    }
    // Example: a 459x323 widget in 16:9 mode fits to 459x258. left is 0 and top is (323-258)*0.5 =
    // 32.5, so the picture is centred vertically.
    base.scale(W, H, Qt::KeepAspectRatio);
    const float left = static_cast<float>((W - base.width()) * 0.5);
    const float top = static_cast<float>((H - base.height()) * 0.5);
    resultRect_ = {left, top, left + base.width(), top + base.height()};
}

WId VEditorEffectPlayer::LayoutAndGetWindow()
{
    LayoutResultRect();
    return winId();
}

rect_t VEditorEffectPlayer::GetAreaRectF()
{
    const QRect g = geometry();
    // QRect's right() and bottom() are inclusive, hence the +1. The area starts at 0,0 because it
    // is in the widget's own coordinates.
    areaRect_ = {0, 0, static_cast<float>(g.right() - g.left() + 1), static_cast<float>(g.bottom() - g.top() + 1)};
    return areaRect_;
}

QRect VEditorEffectPlayer::GetResultRect() const
{
    const int left = static_cast<int>(resultRect_.left);
    const int top = static_cast<int>(resultRect_.top);
    // Truncates, then subtracts 1 because QRect(QPoint, QPoint) is inclusive. Example: top 32.5
    // with height 258 gives top 32 and bottom 289.
    const int right = left + static_cast<int>(resultRect_.right - resultRect_.left) - 1;
    const int bottom = top + static_cast<int>(resultRect_.bottom - resultRect_.top) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void VEditorEffectPlayer::SetWatermarkEditMode(const int&, bool, bool) {}

void VEditorEffectPlayer::SetDragEnabled(const bool&) {}

void VEditorEffectPlayer::slot_UpdataWatermarkLine(int, int, int, int, int, bool) {}

void VEditorEffectPlayer::slot_PlayerStateUpdata(KMPlayerRunState) {}

void VEditorEffectPlayer::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
}

void VEditorEffectPlayer::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
}

void VEditorEffectPlayer::mouseMoveEvent(QMouseEvent* e)
{
    QFrame::mouseMoveEvent(e);
}
