// VEditorEffectPlayer: the video editor's "Output Preview". The frame player
// draws the edited picture into this widget's window as its second output;
// this widget only decides where, inside itself, that picture stands (the
// result rectangle), asking the frame player for the source size and crop.
#pragma once

#include "kmplayertypes.h"

#include <QFrame>
#include <QPoint>
#include <QRect>

class QVBoxLayout;

class VEditorEffectPlayer : public QFrame {
    Q_OBJECT
public:
    explicit VEditorEffectPlayer(QWidget* parent = nullptr);
    ~VEditorEffectPlayer() override;

    // Zoom mode word (0 keep, 0x40003, 0x100009, -1 whole widget).
    void SetZoomMode(const int& mode) { zoomMode_ = mode; }
    int GetZoomMode() const { return zoomMode_; }
    void SetOwnFlag(const bool& on) { ownFlag_ = on; }
    bool GetOwnFlag() const { return ownFlag_; }

    void LayoutResultRect();
    // Lays out, then this widget's native window.
    WId LayoutAndGetWindow();
    rect_t GetResultRectF() const { return resultRect_; }
    rect_t GetAreaRectF();
    // Inclusive integer edges.
    QRect GetResultRect() const;
    bool IsDragFlagSet() const { return false; }
    void SetWatermarkEditMode(const int& mode, bool textOn, bool imageOn);
    void SetDragEnabled(const bool& on);

signals:
    void signal_MouseMoveDragWatermark(QPoint pos, KMDragWatermarkType type, bool dragging);
    void signal_GetCropRect(rect_t& rect);
    void signal_GetFrameWidthAndHeight(double& width, double& height);
    void signal_EffectPlayerResied();

public slots:
    void slot_UpdataWatermarkLine(int, int, int, int, int, bool);
    void slot_PlayerStateUpdata(KMPlayerRunState state);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QVBoxLayout* verticalLayout_ = nullptr;
    bool ownFlag_ = false;
    int zoomMode_ = 0;
    rect_t resultRect_{0, 0, 0, 0};
    rect_t areaRect_{0, 0, 0, 0};
};
