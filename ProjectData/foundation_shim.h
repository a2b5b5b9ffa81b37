// TEMPORARY: stands in for the program foundation until it is merged.
#pragma once

#include "dravik.h"

#include <QColor>
#include <QMetaType>
#include <QString>

#include <cmath>
#include <cstdint>
#include <string>

class CBaseTime {
public:
    CBaseTime() = default;
    CBaseTime(double s) : s_(s) {}
    virtual ~CBaseTime() = default;
    CBaseTime(const CBaseTime&) = default;
    CBaseTime& operator=(const CBaseTime&) = default;
    CBaseTime& operator=(double s) { s_ = s; return *this; }
    bool operator==(double o) const { return std::fabs(s_ - o) < 1e-5; }
    bool operator==(const CBaseTime& o) const { return *this == o.s_; }
    bool operator!=(double o) const { return !(*this == o); }
    bool operator!=(const CBaseTime& o) const { return !(*this == o); }
    CBaseTime operator+(double o) const { return s_ + o; }
    CBaseTime operator+(const CBaseTime& o) const { return s_ + o.s_; }
    CBaseTime operator-(double o) const { return s_ - o; }
    CBaseTime operator-(const CBaseTime& o) const { return s_ - o.s_; }
    bool operator<(double o) const { return o > s_ && *this != o; }
    bool operator<(const CBaseTime& o) const { return *this < o.s_; }
    bool operator<=(double o) const { return o > s_ || *this == o; }
    bool operator<=(const CBaseTime& o) const { return *this <= o.s_; }
    bool operator>(double o) const { return o < s_ && *this != o; }
    bool operator>(const CBaseTime& o) const { return *this > o.s_; }
    bool operator>=(double o) const { return o < s_ || *this == o; }
    bool operator>=(const CBaseTime& o) const { return *this >= o.s_; }
    CBaseTime& operator+=(double o) { s_ += o; return *this; }
    CBaseTime& operator+=(const CBaseTime& o) { s_ += o.s_; return *this; }
    CBaseTime& operator-=(double o) { s_ -= o; return *this; }
    CBaseTime& operator-=(const CBaseTime& o) { s_ -= o.s_; return *this; }
    double GetSeconds() const { return s_; }
    int32_t GetMilliseconds() const { return static_cast<int32_t>(s_ * 1000.0); }

private:
    double s_ = 0.0;
};
Q_DECLARE_METATYPE(CBaseTime)

class IKMDataItem {
public:
    virtual QString GetThumbnailPath() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetDisplayHeight() = 0;
    virtual uint32_t GetDisplayWidth() = 0;
    virtual void* QueryInterface(const char* id) = 0;
    virtual CBaseTime* GetDuration() = 0;
protected:
    ~IKMDataItem() = default;
};

class IKMPlaySourceItem : public IKMDataItem {
public:
    virtual IAVPlaySource* GetPlaySource() = 0;
    virtual void ReleasePlaySource() = 0;
    virtual bool IsPlaySourceDirty() = 0;
    virtual bool OpenPlaySource() = 0;
    virtual void SetAVManager(IAVManager* manager) = 0;
protected:
    ~IKMPlaySourceItem() = default;
};

class IKMSourceItem : public IKMDataItem {
public:
    virtual void Destroy() = 0;
    virtual IKMSourceItem* Clone() = 0;
    virtual int32_t GetSourceType() = 0;
    virtual void SetName(const QString& name) = 0;
    virtual QString GetName() = 0;
    virtual int32_t GetChildCount() = 0;
protected:
    ~IKMSourceItem() = default;
};

class IKMSourceMetaItem {
public:
    virtual void SetFilePath(const QString& path) = 0;
    virtual QString GetFilePath() = 0;
protected:
    ~IKMSourceMetaItem() = default;
};
Q_DECLARE_METATYPE(IKMSourceMetaItem*)

class IKMFrameZoomInfo {
public:
    virtual int32_t GetZoomMode() = 0;
    virtual void SetZoomMode(int32_t mode) = 0;
protected:
    ~IKMFrameZoomInfo() = default;
};

struct KMCropRect {
    float x1;
    float y1;
    float x2;
    float y2;
};

class IKMVideoEditInfo {
public:
    virtual CBaseTime* GetTrimStart() = 0;
    virtual void SetTrimStart(const CBaseTime& t, bool unchecked) = 0;
    virtual CBaseTime* GetTrimEnd() = 0;
    virtual void SetTrimEnd(const CBaseTime& t, bool unchecked) = 0;
    virtual KMCropRect GetCropRect() = 0;
    virtual void SetCropRect(float x1, float y1, float x2, float y2) = 0;
    virtual void SetCropRectF(const KMCropRect* r) = 0;
    virtual bool IsMirror() = 0;
    virtual void SetMirror(bool) = 0;
    virtual bool IsVertical() = 0;
    virtual void SetVertical(bool) = 0;
    virtual bool IsPicWatermarkOn() = 0;
    virtual void SetPicWatermarkOn(bool) = 0;
    virtual QString GetPicWatermarkPath() = 0;
    virtual void SetPicWatermarkPath(const QString&) = 0;
    virtual int16_t GetPicWatermarkX() = 0;
    virtual void SetPicWatermarkX(int16_t) = 0;
    virtual int16_t GetPicWatermarkY() = 0;
    virtual void SetPicWatermarkY(int16_t) = 0;
    virtual uint16_t GetPicWatermarkWidth() = 0;
    virtual void SetPicWatermarkWidth(uint16_t) = 0;
    virtual uint16_t GetPicWatermarkHeight() = 0;
    virtual void SetPicWatermarkHeight(uint16_t) = 0;
    virtual bool IsTextWatermarkOn() = 0;
    virtual void SetTextWatermarkOn(bool) = 0;
    virtual QString GetWatermarkText() = 0;
    virtual void SetWatermarkText(const QString&) = 0;
    virtual int16_t GetTextX() = 0;
    virtual void SetTextX(int16_t) = 0;
    virtual int16_t GetTextY() = 0;
    virtual void SetTextY(int16_t) = 0;
    virtual int32_t GetTextFontSize() = 0;
    virtual void SetTextFontSize(int32_t) = 0;
    virtual void SetTextColor(QColor) = 0;
    virtual QColor GetTextColor() = 0;
    virtual bool IsTextItalic() = 0;
    virtual void SetTextItalic(bool) = 0;
    virtual bool IsTextBold() = 0;
    virtual void SetTextBold(bool) = 0;
    virtual bool IsTextUnderline() = 0;
    virtual void SetTextUnderline(bool) = 0;
    virtual bool IsTextStrikeOut() = 0;
    virtual void SetTextStrikeOut(bool) = 0;
    virtual QString GetTextFontFamily() = 0;
    virtual void SetTextFontFamily(const QString&) = 0;
    virtual QString GetAudioFilePath() = 0;
    virtual void SetAudioFilePath(const QString&) = 0;
    virtual bool IsAudioFileOn() = 0;
    virtual void SetAudioFileOn(bool) = 0;
    virtual bool GetAudioFileFlag() = 0;
    virtual void SetAudioFileFlag(bool) = 0;
    virtual int32_t GetBrightness() = 0;
    virtual void SetBrightness(int32_t) = 0;
    virtual int32_t GetContrast() = 0;
    virtual void SetContrast(int32_t) = 0;
    virtual int32_t GetSaturation() = 0;
    virtual void SetSaturation(int32_t) = 0;
    virtual int32_t GetFilterIndex() = 0;
    virtual void SetFilterIndex(int32_t) = 0;
    virtual bool IsDeinterlace() = 0;
    virtual void SetDeinterlace(bool) = 0;
    virtual double GetAudioVolume() = 0;
    virtual void SetAudioVolume(double) = 0;
protected:
    ~IKMVideoEditInfo() = default;
};

class CKMItemTempFile {
public:
    explicit CKMItemTempFile(const char* suffix);
    CKMItemTempFile(const CKMItemTempFile& other);
    CKMItemTempFile& operator=(const CKMItemTempFile&) = delete;
    ~CKMItemTempFile();
    const QString& Path() const { return path_; }
    void Replace(const QString& path);
private:
    std::string suffix_;
    QString path_;
};

std::string MakeFontMarkup(int size, uint8_t a, uint8_t r, uint8_t g, uint8_t b, const std::string& face, bool italic,
                           bool bold, bool underline, bool strike, const std::string& text);
bool IsScrambledVob(const char* path);
void KMCopyMovieInfo(KMMovieInfo* dst, const KMMovieInfo* src);
void KMClearMovieInfo(KMMovieInfo* info);
namespace shim {
bool CanCarryPath(const std::string& path);
}
