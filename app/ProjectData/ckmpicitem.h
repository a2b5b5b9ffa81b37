// CKMPicItem: one picture of a slideshow: the file, its stored (scaled)
// copy, rotation, fit rectangle, display and transition times, transition
// kind and caption, and its own ".seix" timeline.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "ikmsourcemetaitem.h"
#include "kmfilestamp.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class CKMPicItem : public IKMSourceMetaItem {
public:
    CKMPicItem();
    CKMPicItem(const CKMPicItem& other);
    CKMPicItem& operator=(const CKMPicItem&) = delete;
    virtual ~CKMPicItem();

    void SetFilePath(const QString& path) override { filePath_ = path; }
    QString GetFilePath() override { return filePath_; }

    QString GetThumbnailPath() const { return stored_.Path(); }
    QString GetTimelinePath() const { return timeline_.Path(); }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    void SetDuration(const CBaseTime& t) { displayDuration_ = t; }
    CBaseTime* GetDuration() { return &displayDuration_; }
    void SetTransitionDuration(const CBaseTime& t) { transitionDuration_ = t; }
    CBaseTime* GetTransitionDuration() { return &transitionDuration_; }
    QString GetText() const { return text_; }
    void SetText(QString text) { text_ = text; }
    int16_t GetTextX() const { return textX_; }
    void SetTextX(int16_t x) { textX_ = x; }
    int16_t GetTextY() const { return textY_; }
    void SetTextY(int16_t y) { textY_ = y; }
    int32_t GetFontSize() const { return fontSize_; }
    void SetFontSize(int32_t size) { fontSize_ = size; }
    QColor GetTextColor() const { return textColor_; }
    void SetTextColor(QColor c) { textColor_ = c; }
    bool IsTextItalic() const { return italic_; }
    void SetTextItalic(bool v) { italic_ = v; }
    bool IsTextBold() const { return bold_; }
    void SetTextBold(bool v) { bold_ = v; }
    bool IsTextUnderline() const { return underline_; }
    void SetTextUnderline(bool v) { underline_ = v; }
    bool IsTextStrikeOut() const { return strikeOut_; }
    void SetTextStrikeOut(bool v) { strikeOut_ = v; }
    // The caption's font, its size in picture pixels as the disc draws it
    // (the family's own size when none is set).
    QFont GetCaptionFont() const;
    // The box a caption's lines take from its corner as the disc draws
    // them: every line, each as tall as its tallest letters, those a
    // fallback font gives (CJK in a Latin face) included. The editor's
    // caption is this box, so what it keeps inside the picture is what the
    // disc keeps.
    static QRect CaptionBox(const QFont& font, const QString& text);
    QString GetFontFamily() const { return fontFamily_; }
    void SetFontFamily(QString family) { fontFamily_ = family; }
    QRect GetFrameRect() const { return frameRect_; }
    void SetFrameRect(const QRect& r) { frameRect_ = r; }
    QRect GetImageRect() const { return imageRect_; }
    int32_t GetTransitionType() const { return transitionType_; }
    void SetTransitionType(int32_t type) { transitionType_ = type; }
    // The transition's effect name, or null for a kind outside the table.
    static const char* GetTransitionName(int32_t type);
    int32_t GetRotation() const { return rotation_; }
    void SetRotation(int32_t angle);
    // The stored picture's size as it is shown, turned: its sides swapped
    // by a quarter turn. The editor fits this shape into the frame, and the
    // turned timeline renders this shape whole, so the disc and the preview
    // show what the editor does.
    QSize TurnedSize() const;
    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    IAVManager* GetAVManager() const { return manager_; }

    void FitImageRect();
    // The caption on a canvas of another size than the frame (the wide
    // title's): the picture fitted there as the disc fits it, and the
    // caption as the editor draws it, scaled with the picture, written as a
    // transparent picture (GetCaptionPicturePath) whose top-left corner
    // goes to `at`. Drawn there at the smaller size instead, its hinted
    // strokes would not be the editor's, and a whole-pixel place would move
    // it off the picture's fractional one. As in the editor, the caption
    // ends at the picture's edge. False without a caption or a picture to
    // fit, or when the file cannot be written.
    bool WriteCaptionOnCanvas(double width, double height, QPoint* at);
    // Whether the caption, where it stands, lies wholly on the picture.
    bool CaptionInsidePicture() const;
    // Puts the caption's corner at (x, y) of the picture, moved the least
    // that keeps its whole box on the picture; a caption wider or taller
    // than the picture sticks to the left or top edge. A drag places it so.
    void PlaceCaption(int x, int y);
    // The same for the caption where it stands, after anything that moved
    // or resized its box: a turn, another frame, a new text, size or font.
    void KeepCaptionInside() { PlaceCaption(textX_, textY_); }
    QString GetCaptionPicturePath() const { return caption_.Path(); }
    QImage GetThumbnailImage();
    bool LoadPicture();
    // True when the file is no longer the one read (replaced since).
    bool IsSourceChanged() const { return sourceStamp_.ChangedOn(filePath_); }
    // Takes a new reading of the file (LoadPicture of another item, which
    // may run on any thread): its stored copy and size; the fit follows.
    // True when the stored picture is another than before.
    bool TakeReading(const CKMPicItem& reading);
    // The file is gone, or was replaced by one that does not open: its
    // stored copy is the old picture, which no output or preview shows.
    bool CannotBeRead() const;
    void MarkUnreadable();
    // Marks this picture as a window shows it (`image`) when the file cannot
    // be read, with the word its source row shows: the stored copy is the
    // old picture, not what the file holds.
    void MarkWhenUnreadable(QImage* image) const;
    void BuildTimeline();

private:
    QString filePath_;
    CKMItemTempFile stored_{".png"};
    CBaseTime displayDuration_ = 4.0;
    CBaseTime transitionDuration_ = 2.0;
    QString text_;
    int16_t textX_ = 0, textY_ = 0;
    int32_t fontSize_ = 24;
    QColor textColor_ = QColor(0, 255, 0, 255);
    bool italic_ = false, bold_ = false, underline_ = false, strikeOut_ = false;
    QString fontFamily_ = "Arial";
    int32_t transitionType_ = 1;
    int32_t rotation_ = 0;
    QRect frameRect_;
    QRect imageRect_;
    int32_t width_ = 0, height_ = 0;
    KMFileStamp sourceStamp_;
    bool unreadable_ = false;
    CKMItemTempFile timeline_{".seix"};
    CKMItemTempFile rotationTimeline_{".seix"};
    CKMItemTempFile caption_{".png"};
    IAVManager* manager_ = nullptr;
    // What the saved timeline was built from (see CKMVideoItem).
    QString builtKey_;
};
