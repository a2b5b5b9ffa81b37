// CKMVideoItem: one imported video file with its movies and streams, the
// user's stream choice and edit settings, a thumbnail, a preview play
// source, and the edit timeline (".seix") those settings become.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "ikmframezoominfo.h"
#include "ikmplaysourceitem.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"
#include "ikmvideoeditinfo.h"
#include "kmfilestamp.h"

#include <QColor>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CKMVideoItem : public IKMPlaySourceItem,
                     public IKMVideoEditInfo,
                     public IKMSourceMetaItem,
                     public IKMSourceItem,
                     public IKMFrameZoomInfo {
public:
    CKMVideoItem();
    CKMVideoItem(const CKMVideoItem& other);
    CKMVideoItem& operator=(const CKMVideoItem&) = delete;

    // IKMDataItem
    QString GetThumbnailPath() override { return thumbnail_.Path(); }
    uint32_t GetHeight() override { return height_; }
    uint32_t GetWidth() override { return width_; }
    uint32_t GetDisplayHeight() override { return displayHeight_; }
    uint32_t GetDisplayWidth() override { return displayWidth_; }
    void* QueryInterface(const char* id) override;
    CBaseTime* GetDuration() override { return &duration_; }

    // IKMPlaySourceItem
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override;
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }

    virtual ~CKMVideoItem();
    virtual bool SetThumbnail(QString path);
    virtual bool IsSourceInterlaced() { return sourceInterlaced_; }
    virtual bool OpenSource();
    virtual void CloseSource();
    virtual void ReloadMovieInfo();

    // True when the file is no longer the one read (its size or time
    // differ): it was replaced, and its length and picture may be others.
    bool IsSourceChanged() const;
    // The file is gone, or a new reading of it failed (replaced by one that
    // no longer opens): the windows that play its title name it and show
    // black in its place, for its edited length; no output takes it.
    bool CannotBeRead() const;
    void MarkUnreadable();
    // A new reading of a file (movie information and snapshot), apart from
    // any project item so that it may run on any thread; null when the file
    // does not open as a video (the pending error says why).
    static std::unique_ptr<CKMVideoItem> ReadFile(IAVManager* manager, const QString& path);
    // What a new reading changed of a file the project holds.
    struct ReadingChange {
        bool length = false;     // other length
        bool shape = false;      // other frame size
        bool trimFitted = false; // the user's trim was moved to lie within the new length
        bool cropFitted = false; // the user's crop was cut at the new edges
        CBaseTime oldLength;
        uint32_t oldWidth = 0, oldHeight = 0;
    };
    // Takes a reading of this item's file: its movies, frame size, length
    // and snapshot. The edits stay: trims that covered the whole file cover
    // the new one, others are kept within it; a crop of the whole picture
    // covers the new one, another is kept within it.
    ReadingChange TakeReading(const CKMVideoItem& reading);
    virtual bool SetMovieInfo(const KMMovieInfo* const* movies, uint32_t count);
    virtual int32_t GetMovieCount() { return static_cast<int32_t>(movies_.size()); }
    virtual const KMMovieInfo* GetMovie(int32_t index);
    virtual int32_t GetCurrentMovieIndex() { return currentMovie_; }
    virtual const KMMovieInfo* GetCurrentMovie();
    virtual const KMMediaStreamInfo* GetStream(int32_t type, int32_t position);
    virtual int32_t GetStreamCount(int32_t type);
    virtual int32_t GetSelectedStreamId(int32_t type);
    virtual const KMMediaStreamInfo* GetSelectedStream(int32_t type);
    virtual bool SelectStream(int32_t type, int32_t position);

    IAVSource* GetImporter() { return importer_; }
    int32_t GetSelectedVideoStreamId();
    int32_t GetSelectedAudioStreamId();
    int32_t GetCurrentMovieId();
    QString GetTimelinePath() { return timeline_.Path(); }
    bool HasSameEdits(const CKMVideoItem& other) const;
    void CopyFrom(const CKMVideoItem& other);
    void BuildTimeline(bool applyEdits, bool wideOutput);
    // Horizontal and vertical padding that shows the cropped picture in
    // its zoom mode on a 4:3 or (wide) 16:9 picture.
    void ComputeZoomPadding(bool wideOutput, int32_t* horizontal, int32_t* vertical) const;

    // IKMVideoEditInfo
    CBaseTime* GetTrimStart() override { return &trimStart_; }
    void SetTrimStart(const CBaseTime& t, bool unchecked) override;
    CBaseTime* GetTrimEnd() override { return &trimEnd_; }
    void SetTrimEnd(const CBaseTime& t, bool unchecked) override;
    KMCropRect GetCropRect() override;
    void SetCropRect(float x1, float y1, float x2, float y2) override;
    void SetCropRectF(const KMCropRect* r) override;
    bool IsMirror() override { return mirror_; }
    void SetMirror(bool v) override { mirror_ = v; }
    bool IsVertical() override { return vertical_; }
    void SetVertical(bool v) override { vertical_ = v; }
    bool IsPicWatermarkOn() override { return picOn_; }
    void SetPicWatermarkOn(bool v) override { picOn_ = v; }
    QString GetPicWatermarkPath() override { return picPath_; }
    void SetPicWatermarkPath(const QString& v) override { picPath_ = v; }
    int16_t GetPicWatermarkX() override { return static_cast<int16_t>(picX_); }
    void SetPicWatermarkX(int16_t v) override { picX_ = v; }
    int16_t GetPicWatermarkY() override { return static_cast<int16_t>(picY_); }
    void SetPicWatermarkY(int16_t v) override { picY_ = v; }
    uint16_t GetPicWatermarkWidth() override { return static_cast<uint16_t>(picW_); }
    void SetPicWatermarkWidth(uint16_t v) override { picW_ = v; }
    uint16_t GetPicWatermarkHeight() override { return static_cast<uint16_t>(picH_); }
    void SetPicWatermarkHeight(uint16_t v) override { picH_ = v; }
    bool IsTextWatermarkOn() override { return textOn_; }
    void SetTextWatermarkOn(bool v) override { textOn_ = v; }
    QString GetWatermarkText() override { return text_; }
    void SetWatermarkText(const QString& v) override { text_ = v; }
    int16_t GetTextX() override { return static_cast<int16_t>(textX_); }
    void SetTextX(int16_t v) override { textX_ = v; }
    int16_t GetTextY() override { return static_cast<int16_t>(textY_); }
    void SetTextY(int16_t v) override { textY_ = v; }
    int32_t GetTextFontSize() override { return fontSize_; }
    void SetTextFontSize(int32_t v) override { fontSize_ = v; }
    void SetTextColor(QColor v) override { textColor_ = v; }
    QColor GetTextColor() override { return textColor_; }
    bool IsTextItalic() override { return italic_; }
    void SetTextItalic(bool v) override { italic_ = v; }
    bool IsTextBold() override { return bold_; }
    void SetTextBold(bool v) override { bold_ = v; }
    bool IsTextUnderline() override { return underline_; }
    void SetTextUnderline(bool v) override { underline_ = v; }
    bool IsTextStrikeOut() override { return strikeOut_; }
    void SetTextStrikeOut(bool v) override { strikeOut_ = v; }
    QString GetTextFontFamily() override { return fontFamily_; }
    void SetTextFontFamily(const QString& v) override { fontFamily_ = v; }
    QString GetAudioFilePath() override { return audioPath_; }
    void SetAudioFilePath(const QString& v) override { audioPath_ = v; }
    bool IsAudioFileOn() override { return audioOn_; }
    void SetAudioFileOn(bool v) override { audioOn_ = v; }
    bool GetAudioFileFlag() override { return audioLoop_; }
    void SetAudioFileFlag(bool v) override { audioLoop_ = v; }
    int32_t GetBrightness() override { return brightness_; }
    void SetBrightness(int32_t v) override { brightness_ = v; }
    int32_t GetContrast() override { return contrast_; }
    void SetContrast(int32_t v) override { contrast_ = v; }
    int32_t GetSaturation() override { return saturation_; }
    void SetSaturation(int32_t v) override { saturation_ = v; }
    int32_t GetFilterIndex() override { return filterIndex_; }
    void SetFilterIndex(int32_t v) override { filterIndex_ = v; }
    bool IsDeinterlace() override { return deinterlace_; }
    void SetDeinterlace(bool v) override { deinterlace_ = v; }
    double GetAudioVolume() override { return volume_; }
    void SetAudioVolume(double v) override { volume_ = v; }

    // IKMSourceMetaItem
    void SetFilePath(const QString& path) override { filePath_ = path; }
    QString GetFilePath() override { return filePath_; }

    // IKMSourceItem
    void Destroy() override { delete this; }
    IKMSourceItem* Clone() override;
    int32_t GetSourceType() override { return 1; }
    void SetName(const QString& name) override { name_ = name; }
    QString GetName() override { return name_; }
    int32_t GetChildCount() override { return 1; }

    // IKMFrameZoomInfo
    int32_t GetZoomMode() override { return zoomMode_; }
    void SetZoomMode(int32_t mode) override { zoomMode_ = mode; }

    // The named filter of a filter index, or null.
    static const char* GetFilterName(int32_t index);

private:
    void FreeMovies();
    void CopyMoviesFrom(const CKMVideoItem& other);
    void CopyEditsFrom(const CKMVideoItem& other);
    void CopyThumbnailFile(const CKMVideoItem& other);
    QString TimelineKey(bool applyEdits, bool wideOutput);
    // A trim point clamped to the length and to the other point.
    CBaseTime CheckedTrim(const CBaseTime& t, bool start) const;
    void UpdateDuration();
    void UpdateFrameSize();
    const std::vector<int32_t>* StreamList(int32_t movie, int32_t type) const;
    int32_t* Selection(int32_t type);
    int32_t SelectedId(int32_t type);
    // What reading the file tells: length, frame size, movie and streams
    // chosen, and the file's size and time.
    void CopyReadingOf(const CKMVideoItem& o);

    CBaseTime duration_;
    QString name_;
    QString filePath_;
    CBaseTime trimStart_;
    CBaseTime trimEnd_;
    CBaseTime trimmedLength_;
    float crop_[4] = {0, 0, 0, 0};
    int32_t zoomMode_ = 0;
    bool mirror_ = false;
    bool vertical_ = false;
    bool picOn_ = false;
    QString picPath_;
    int32_t picX_ = 0, picY_ = 0;
    uint32_t picW_ = 64, picH_ = 64;
    bool textOn_ = false;
    QString text_ = "Text";
    int32_t textX_ = 0, textY_ = 0;
    int32_t fontSize_ = 32;
    QColor textColor_ = QColor(0, 255, 0, 255);
    QString fontFamily_ = "Times New Roman";
    bool italic_ = false, bold_ = false, underline_ = false, strikeOut_ = false;
    QString audioPath_;
    bool audioOn_ = false;
    bool audioLoop_ = true;
    int32_t brightness_ = 0, contrast_ = 0, saturation_ = 0;
    int32_t filterIndex_ = 0;
    bool sourceInterlaced_ = false;
    bool deinterlace_ = false;
    double volume_ = 1.0;
    IAVManager* manager_ = nullptr;
    IAVSource* importer_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    std::string importerName_;
    bool changed_ = false;
    uint32_t width_ = 0, height_ = 0, displayWidth_ = 0, displayHeight_ = 0;
    CKMItemTempFile thumbnail_{".png"};
    std::vector<KMMovieInfo*> movies_;
    // Per movie: stream positions of audio, video and subtitle streams.
    std::vector<std::vector<int32_t>> streamLists_[3];
    int32_t currentMovie_ = -1;
    int32_t selectedAudio_ = -1, selectedVideo_ = -1, selectedSubtitle_ = -1;
    int32_t builtVideoId_ = -1, builtAudioId_ = -1;
    CKMItemTempFile timeline_{".seix"};
    KMFileStamp sourceStamp_;
    // A new reading of the changed file failed; a reading taken clears it.
    bool unreadable_ = false;
    // What the saved timeline was built from: an unchanged item is not
    // written again (every save is flushed to disk).
    QString builtKey_;
};
