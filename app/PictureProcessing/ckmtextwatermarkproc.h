// CKMTextWatermarkProc: draws the text watermark on preview frames through
// a "VideoComposite" filter whose text layer renders font markup.
#pragma once

#include "dravik.h"

#include <QColor>
#include <QString>

#include <string>

class CKMTextWatermarkProc {
public:
    explicit CKMTextWatermarkProc(IAVManager* manager);
    ~CKMTextWatermarkProc();
    CKMTextWatermarkProc(const CKMTextWatermarkProc&) = delete;
    CKMTextWatermarkProc& operator=(const CKMTextWatermarkProc&) = delete;

    void SetEnabled(bool on) { enabled_ = on; }
    void SetX(int x) { x_ = x; }
    void SetY(int y) { y_ = y; }
    void SetFontSize(int size) { size_ = size; }
    void SetItalic(bool on) { italic_ = on; }
    void SetBold(bool on) { bold_ = on; }
    void SetUnderline(bool on) { underline_ = on; }
    void SetStrikeOut(bool on) { strikeOut_ = on; }
    void SetColor(QColor color) { color_ = color; }
    void SetText(QString text) { text_ = text.toUtf8().toStdString(); }
    void SetFontName(QString face) { face_ = face.toUtf8().toStdString(); }
    // Where the composited result goes (set by the player).
    void SetFrameOffset(int16_t x, int16_t y) { offsetX_ = x; offsetY_ = y; }
    void Reset();
    // Draws on the frame in place.
    void Apply(IAVFrame** frame);
    // The markup the text layer renders, with the text and face escaped.
    std::string BuildMarkup() const;

private:
    IAVManager* manager_;
    ISimpleHTMLRender* render_ = nullptr;
    IAVComposite* composite_ = nullptr;
    IAVVideoFilter* filter_ = nullptr;
    int32_t layer_ = -1;
    int16_t offsetX_ = 0, offsetY_ = 0;
    int x_ = 0, y_ = 0;
    int size_ = 32;
    std::string text_ = "Text";
    std::string face_ = "Times New Roman";
    QColor color_ = QColor(Qt::green);
    bool italic_ = false, bold_ = false, underline_ = false, strikeOut_ = false;
    bool enabled_ = false;
};
