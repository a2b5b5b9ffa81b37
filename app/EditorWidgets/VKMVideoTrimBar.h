// A play-position slider that also shows and edits a trim range: two
// handles over a horizontal scroll bar. The look comes from style-sheet
// properties (images, colours and vertical offsets); the editors link the
// base slider's valueChanged(int) and sliderMoved(int) themselves.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QScrollBar>

class QStyleOptionSlider;

class VKMVideoTrimBar : public QScrollBar {
    Q_OBJECT
    Q_PROPERTY(QString videoTrimStart READ videoTrimStart WRITE setVideoTrimStart)
    Q_PROPERTY(QString videoTrimEnd READ videoTrimEnd WRITE setVideoTrimEnd)
    Q_PROPERTY(QString videoTrimGone READ videoTrimGone WRITE setVideoTrimGone)
    Q_PROPERTY(QString videoTrimBg READ videoTrimBg WRITE setVideoTrimBg)
    Q_PROPERTY(QString videoTrimThumb READ videoTrimThumb WRITE setVideoTrimThumb)
    Q_PROPERTY(QString videoTrimSlider READ videoTrimSlider WRITE setVideoTrimSlider)
    Q_PROPERTY(QColor videoLineColor READ videoLineColor WRITE setVideoLineColor)
    Q_PROPERTY(QColor videoTrimBarColor READ videoTrimBarColor WRITE setVideoTrimBarColor)
    Q_PROPERTY(int videoTrimPos READ videoTrimPos WRITE setVideoTrimPos)
    Q_PROPERTY(int videoTrimBgPos READ videoTrimBgPos WRITE setVideoTrimBgPos)
    Q_PROPERTY(int videoTrimLinePos READ videoTrimLinePos WRITE setVideoTrimLinePos)
    Q_PROPERTY(int videoTrimLineHeight READ videoTrimLineHeight WRITE setVideoTrimLineHeight)
    Q_PROPERTY(int videoTrimThumbPos READ videoTrimThumbPos WRITE setVideoTrimThumbPos)
public:
    explicit VKMVideoTrimBar(QWidget* parent = nullptr);

    // Sets the slider position (the value follows on release, tracking is off).
    void SetPosition(int value);
    // Whether the handles can be grabbed and are drawn.
    void SetTrimEnabled(bool on);
    bool IsTrimEnabled() const { return trimMode_; }
    // Whether the play position jumps to the start (end) handle when its drag
    // is released.
    void SetHandlesVisible(bool start, bool end);
    // Fractions of the slider range, each held against the other.
    void SetTrimStart(double fraction);
    void SetTrimEnd(double fraction);
    double GetTrimStartRatio() const;
    double GetTrimEndRatio() const;
    bool IsStartHandlePressed() const { return startHeld_; }
    bool IsEndHandlePressed() const { return endHeld_; }
    // The slider thumb's width over the groove's width.
    double GetPixelRatio() const;

    // Where the handles stand now (for tests and hover hints).
    QRect StartHandleRect() const;
    QRect EndHandleRect() const;
    // The x of the groove point of a fraction, and the slider value under x.
    int PointOfFraction(double fraction) const;
    int ValueAtPoint(int x) const;

    QString videoTrimStart() const { return startPath_; }
    void setVideoTrimStart(const QString& path);
    QString videoTrimEnd() const { return endPath_; }
    void setVideoTrimEnd(const QString& path);
    QString videoTrimGone() const { return gonePath_; }
    void setVideoTrimGone(const QString& path);
    QString videoTrimBg() const { return bgPath_; }
    void setVideoTrimBg(const QString& path);
    QString videoTrimThumb() const { return thumbPath_; }
    void setVideoTrimThumb(const QString& path);
    QString videoTrimSlider() const { return sliderPath_; }
    void setVideoTrimSlider(const QString& path);
    QColor videoLineColor() const { return lineColor_; }
    void setVideoLineColor(const QColor& c);
    QColor videoTrimBarColor() const { return barColor_; }
    void setVideoTrimBarColor(const QColor& c);
    int videoTrimPos() const { return trimPos_; }
    void setVideoTrimPos(int y);
    int videoTrimBgPos() const { return bgPos_; }
    void setVideoTrimBgPos(int y);
    int videoTrimLinePos() const { return linePos_; }
    void setVideoTrimLinePos(int y);
    int videoTrimLineHeight() const { return lineHeight_; }
    void setVideoTrimLineHeight(int h);
    int videoTrimThumbPos() const { return thumbPos_; }
    void setVideoTrimThumbPos(int y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QStyleOptionSlider StyleOption() const;
    QRect GrooveRect() const;
    QRect ThumbRect() const;
    QSize HandleSize() const;
    void PlaceHandles();
    // One step of a handle drag to x; on release the play position follows.
    void DragHandle(int x, bool released);

    QString startPath_, endPath_, gonePath_, bgPath_, thumbPath_, sliderPath_;
    QColor lineColor_;
    QColor barColor_;
    int trimPos_ = 0;
    int bgPos_ = 0;
    int linePos_ = 0;
    int lineHeight_ = 0;
    int thumbPos_ = 0;
    double startFraction_ = 0.0;
    double endFraction_ = 1.0;
    QRect startRect_;
    QRect endRect_;
    QRect groove_;
    bool startHeld_ = false;
    bool endHeld_ = false;
    bool trimMode_ = true;
    bool followStart_ = true;
    bool followEnd_ = true;
    QPixmap startPix_, endPix_, gonePix_, bgPix_, thumbPix_, sliderPix_;
};
