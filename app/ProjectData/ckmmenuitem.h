// CKMMenuItem: one page of the DVD menu (main menu, title page, chapter page
// or remark menu): background, music, elements, content nodes, its motion
// sources, and the timelines and highlight pictures made from them.
#pragma once

#include "ckmmenuanimation.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenumovie.h"
#include "ckmmenuvisibleelem.h"
#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CKMMenuThumbnail;

class CKMMenuText;
class CKMMenuTextButton;
struct KMOverlayRecord;

enum KMMenuPageType { KM_PAGE_MAIN = 0, KM_PAGE_TITLE = 1, KM_PAGE_CHAPTER = 2, KM_PAGE_REMARK = 3 };

// The stretches [start, end) in ms of each title timeline where a file that
// cannot be read stands in as black.
using CKMUnreadableSpans = QHash<QString, QList<QPair<qint64, qint64>>>;

class CKMMenuItem {
public:
    CKMMenuItem(int32_t pageType, IAVManager* manager);
    CKMMenuItem(const CKMMenuItem&) = delete;
    CKMMenuItem& operator=(const CKMMenuItem&) = delete;
    ~CKMMenuItem();

    int32_t GetPageType() const { return type_; }
    void SetWideRatio(int32_t wide) { wide_ = wide; }
    int32_t GetWideRatio() const { return wide_; }
    int GetCanvasHeight() const { return wide_ ? 404 : 540; }
    bool IsIntroEnabled() const { return introEnabled_; }
    void SetIntroEnabled(bool on);
    void SetIntroMode(int32_t mode) { introMode_ = mode; }
    int32_t GetIntroMode() const { return introMode_; }
    void SetIntroPicturePath(const QString& path) { introPicture_ = path; }
    void SetIntroVideoPath(const QString& path) { introVideo_ = path; }
    void SetIntroBGType(int32_t type) { introBGType_ = type; }
    void SetIntroLength(const CBaseTime& t) { introLength_ = t; }
    CBaseTime GetIntroLength() const { return introLength_; }
    void SetLoopLength(const CBaseTime& t) { loopLength_ = t; }
    CBaseTime GetLoopLength() const { return loopLength_; }
    void SetIntroValue(int32_t v) { values_[0] = v; }
    int32_t GetCapacity() const { return capacity_; }
    void SetCapacity(int32_t capacity) { capacity_ = capacity; }
    QString GetTitleName() const { return name_; }
    void SetTitleName(const QString& name) { name_ = name; }
    void SetTemplateText(const QString& text) { templateText_ = text; }
    CKMMenuBGFrame* GetBGFrame() { return bg_.get(); }
    CKMMenuBGMusic* GetBGMusic() { return music_.get(); }
    CKMMenuAnimation* GetIntroSource() { return intro_.get(); }
    CKMMenuMovie* GetLoopSource() { return loop_.get(); }
    QString GetHighlightLayer1Path() const { return layers_[0].Path(); }
    QString GetHighlightLayer2Path() const { return layers_[1].Path(); }
    QString GetHighlightLayer3Path() const { return layers_[2].Path(); }
    QString GetBGTimelinePath() const { return bgTimeline_.Path(); }
    QString GetIntroTimelinePath() const { return introTimeline_.Path(); }
    QString GetLoopTimelinePath() const { return loopTimeline_.Path(); }

    // The loop length, plus the intro length when the page has an intro mode.
    CBaseTime GetDuration() const;

    void AddElement(CKMMenuVisibleElem* element);
    bool RemoveElement(CKMMenuVisibleElem* element);
    std::vector<CKMMenuVisibleElem*> GetElements(int32_t mask) const;
    std::vector<CKMMenuText*> GetTextElements() const;
    // Also puts the buttons in the order the remote walks them: the titles'
    // or chapters' buttons in the order of their nodes, then the others
    // (the navigation), however the page was filled.
    void RestackLayers();
    // Keeps each text in its room, the same for the canvas and the disc:
    // a heading (a free text with a template rule under it) takes the
    // largest size down to a legible one, then wraps, at which it covers no
    // other item of the page, its rule under its last line and the texts
    // that stand under the rule moved down with it; another free text wraps
    // inside the page (see CKMMenuText::FitToPage), and a button's label
    // keeps its room as FitLabels says. Gives them all.
    std::vector<CKMMenuText*> FitTextsToPage();
    // Each text button's label, as a heading, takes the largest size down
    // to a legible one, then smaller, wrapped at the page's width or short
    // of an item on its right, at which its button (grown to hold the
    // lines, the disc's highlight) stays on the page and covers no other
    // item. Gives the text buttons.
    std::vector<CKMMenuVisibleElem*> FitLabels();
    // The template rules under the headings, placed by FitTextsToPage.
    std::vector<CKMMenuVisibleElem*> KeepRulesUnderHeadings();
    // A button added to a page whose buttons the user moved or enlarged
    // takes the place nearest its template's where it overlaps no other
    // button (nor a free text, where such a place exists); gives whether
    // it moved.
    bool KeepClearOfButtons(CKMMenuVisibleElem* button);
    // The template's frame of a picture (a decoration picture laid round
    // it), or null.
    CKMMenuVisibleElem* FrameOf(const CKMMenuVisibleElem* picture) const;
    // Lays the picture's frame round it again, as the template laid it;
    // gives the frame, or null when it has none.
    CKMMenuVisibleElem* FollowWithFrame(const CKMMenuVisibleElem* picture);
    // The buttons that reach past the page's picture, as "name (x, y to
    // x, y)", each its label or its kind.
    QStringList ButtonsOffPage() const;

    void AddContentNode(CKMMenuContentNode* node) { nodes_.push_back(node); }
    int32_t GetContentNodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    CKMMenuContentNode* GetContentNodeAt(int32_t index) const;
    int32_t IndexOfContentNode(const CKMMenuContentNode* node) const;
    CKMMenuContentNode* FindContentNode(const CKMMenuVisibleElem* button) const;
    CKMMenuContentNode* FindContentNodeByName(const QString& name) const;
    bool RemoveContentNodeAt(int32_t index);

    // Writes the background, loop and (with an intro) intro timelines. A
    // thumbnail whose picture comes from a stretch of a title timeline
    // where a file is gone or no longer opens (`unplayable`: the title
    // timelines, each with its stretches in ms) shows its picture marked.
    void BuildPlayTimeline(const CKMUnreadableSpans& unplayable = CKMUnreadableSpans());
    // Writes the three highlight pictures at width x height.
    void RenderHighlightLayers(int width, int height);

    static CKMMenuItem* FindPageByName(const std::vector<CKMMenuItem*>& pages, const QString& name);
    static int32_t PageCount(const std::vector<CKMMenuItem*>& pages) { return static_cast<int32_t>(pages.size()); }
    static CKMMenuItem* PageAt(const std::vector<CKMMenuItem*>& pages, int32_t index);

private:
    CKMMenuVisibleElem* RuleUnder(const CKMMenuText* text) const;
    std::vector<CKMMenuText*> TextsUnderRule(const CKMMenuVisibleElem* rule) const;
    void FitHeading(CKMMenuText* heading, CKMMenuVisibleElem* rule);
    void FitLabel(CKMMenuTextButton* button);
    int32_t BuildBGTimeline(IAVSource* importer, ISimpleEditTimeLine* timeline);
    void AddOverlays(ISimpleEditTimeLine* timeline, bool moving);
    void AddOverlay(ISimpleEditTimeLine* timeline, CKMMenuVisibleElem* element, bool moving);
    void PadToTitleFrame(const QString& video, KMClipDescriptor* clip);
    // What a thumbnail shows on the disc: its picture, its video, or the
    // part of the video from its clip start as a timeline of its own.
    QString ThumbnailSource(const CKMMenuThumbnail* thumbnail);
    // The thumbnail's picture, dimmed and marked as missing, as a new file.
    QString MissingThumbnail(const CKMMenuThumbnail* thumbnail);
    int32_t IntroMs() const;

    int32_t type_;
    int32_t wide_ = 0;
    bool introEnabled_ = false;
    std::unique_ptr<CKMMenuAnimation> intro_;
    std::unique_ptr<CKMMenuMovie> loop_;
    int32_t introMode_ = 0;
    QString introPicture_;
    int32_t introBGType_ = 0;
    QString introVideo_;
    CKMItemTempFile introTimeline_{".seix"};
    CKMItemTempFile loopTimeline_{".seix"};
    IAVManager* manager_;
    CBaseTime introLength_{3.0};
    CBaseTime loopLength_{30.0};
    int32_t values_[2] = {255, 255};
    CBaseTime spare_;
    std::vector<CKMMenuVisibleElem*> elements_;
    std::unique_ptr<CKMMenuBGFrame> bg_;
    std::unique_ptr<CKMMenuBGMusic> music_;
    std::vector<CKMMenuContentNode*> nodes_;
    int32_t capacity_ = 0;
    int32_t nextLayer_ = 0;
    QString name_;
    QString templateText_;
    CKMItemTempFile layers_[3] = {CKMItemTempFile(".png"), CKMItemTempFile(".png"), CKMItemTempFile(".png")};
    std::vector<std::unique_ptr<CKMItemTempFile>> thumbnailClips_;
    CKMUnreadableSpans unplayable_; // during BuildPlayTimeline only
    CKMItemTempFile bgTimeline_{".seix"};
};
