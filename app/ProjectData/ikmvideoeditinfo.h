// IKMVideoEditInfo: get/set pairs over a video's edit settings (trim, crop,
// flips, watermarks, replacement audio, colour, filter, deinterlace, volume).
// The operations keep their fixed order; note SetTextColor before
// GetTextColor. Setters neither dirty the play source nor rebuild the
// timeline: callers rebuild.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// Only used through pointers and references here, so a forward declaration is enough.
class CBaseTime;

// Crop rectangle in pixels of the video frame.
struct KMCropRect {
    // Left edge. The snapshot grabber mirrors x1 and x2 against the frame width as W - x2 and W -
    // x1 when the mirror flag is on.
    float x1;
    // Top edge. It is mirrored against the frame height together with y2 when the vertical flip is
    // on.
    float y1;
    float x2;
    float y2;
};

// Getters with these names are what the snapshot grabber reads to rebuild an edited frame. It
// reads the colour values, filter, deinterlace and flips for the effects, then the text settings,
// then the picture settings, then the crop.
class IKMVideoEditInfo {
public:
    // The item keeps the returned time. The grabber reads GetMilliseconds from it as the position
    // it seeks to before taking a frame.
    virtual CBaseTime* GetTrimStart() = 0;                                   // 0
    virtual void SetTrimStart(const CBaseTime& time, bool unchecked) = 0;    // 1
    virtual CBaseTime* GetTrimEnd() = 0;                                     // 2
    virtual void SetTrimEnd(const CBaseTime& time, bool unchecked) = 0;      // 3
    // Returned by value, so a caller can flip or scale its copy without changing the item.
    virtual KMCropRect GetCropRect() = 0;                                    // 4
    virtual void SetCropRect(float x1, float y1, float x2, float y2) = 0;    // 5
    virtual void SetCropRectF(const KMCropRect* rect) = 0;                   // 6
    // Left-right mirror. It also changes where the crop lands, since the grabber mirrors the crop
    // rectangle with the picture.
    virtual bool IsMirror() = 0;                                             // 7
    virtual void SetMirror(bool on) = 0;                                     // 8
    // Top-bottom flip. The crop rectangle is mirrored with it in the same way.
    virtual bool IsVertical() = 0;                                           // 9
    virtual void SetVertical(bool on) = 0;                                   // 10
    virtual bool IsPicWatermarkOn() = 0;                                     // 11
    virtual void SetPicWatermarkOn(bool on) = 0;                             // 12
    virtual QString GetPicWatermarkPath() = 0;                               // 13
    virtual void SetPicWatermarkPath(const QString& path) = 0;               // 14
    // Signed, so the type allows positions left of or above the picture. The grabber adds the
    // crop's top-left corner to it.
    virtual int16_t GetPicWatermarkX() = 0;                                  // 15
    virtual void SetPicWatermarkX(int16_t x) = 0;                            // 16
    virtual int16_t GetPicWatermarkY() = 0;                                  // 17
    virtual void SetPicWatermarkY(int16_t y) = 0;                            // 18
    // Unsigned 16-bit. Together with the height it forms the box the watermark image is fitted
    // into, placed at 0,0 before the X and Y offsets.
    virtual uint16_t GetPicWatermarkWidth() = 0;                             // 19
    virtual void SetPicWatermarkWidth(uint16_t width) = 0;                   // 20
    virtual uint16_t GetPicWatermarkHeight() = 0;                            // 21
    virtual void SetPicWatermarkHeight(uint16_t height) = 0;                 // 22
    virtual bool IsTextWatermarkOn() = 0;                                    // 23
    virtual void SetTextWatermarkOn(bool on) = 0;                            // 24
    virtual QString GetWatermarkText() = 0;                                  // 25
    virtual void SetWatermarkText(const QString& text) = 0;                  // 26
    // Same crop offset rule as the picture watermark position.
    virtual int16_t GetTextX() = 0;                                          // 27
    virtual void SetTextX(int16_t x) = 0;                                    // 28
    virtual int16_t GetTextY() = 0;                                          // 29
    virtual void SetTextY(int16_t y) = 0;                                    // 30
    virtual int32_t GetTextFontSize() = 0;                                   // 31
    virtual void SetTextFontSize(int32_t size) = 0;                          // 32
    virtual void SetTextColor(QColor color) = 0;                             // 33
    virtual QColor GetTextColor() = 0;                                       // 34
    virtual bool IsTextItalic() = 0;                                         // 35
    virtual void SetTextItalic(bool on) = 0;                                 // 36
    virtual bool IsTextBold() = 0;                                           // 37
    virtual void SetTextBold(bool on) = 0;                                   // 38
    virtual bool IsTextUnderline() = 0;                                      // 39
    virtual void SetTextUnderline(bool on) = 0;                              // 40
    virtual bool IsTextStrikeOut() = 0;                                      // 41
    virtual void SetTextStrikeOut(bool on) = 0;                              // 42
    virtual QString GetTextFontFamily() = 0;                                 // 43
    virtual void SetTextFontFamily(const QString& family) = 0;               // 44
    virtual QString GetAudioFilePath() = 0;                                  // 45: replacement audio
    virtual void SetAudioFilePath(const QString& path) = 0;                  // 46
    virtual bool IsAudioFileOn() = 0;                                        // 47
    virtual void SetAudioFileOn(bool on) = 0;                                // 48
    virtual bool GetAudioFileFlag() = 0;                                     // 49: loop it
    virtual void SetAudioFileFlag(bool loop) = 0;                            // 50
    // Passed unchanged to the effect context, as are contrast and saturation, so their ranges are
    // those the effect context accepts.
    virtual int32_t GetBrightness() = 0;                                     // 51
    virtual void SetBrightness(int32_t value) = 0;                           // 52
    virtual int32_t GetContrast() = 0;                                       // 53
    virtual void SetContrast(int32_t value) = 0;                             // 54
    virtual int32_t GetSaturation() = 0;                                     // 55
    virtual void SetSaturation(int32_t value) = 0;                           // 56
    // Handed to the effect context as its effect type.
    virtual int32_t GetFilterIndex() = 0;                                    // 57
    virtual void SetFilterIndex(int32_t index) = 0;                          // 58
    virtual bool IsDeinterlace() = 0;                                        // 59
    virtual void SetDeinterlace(bool on) = 0;                                // 60
    virtual double GetAudioVolume() = 0;                                     // 61: 1.0 is 100 %
    virtual void SetAudioVolume(double volume) = 0;                          // 62

protected:
    // Protected and non-virtual, so a pointer to this view cannot be used to delete the item.
    ~IKMVideoEditInfo() = default;
};
