/*
 * Builds CKMMenuMgr's menu pages from the current DVD template: page type 0 is the main menu, 1 a
 * title page, 2 a chapter page and 3 the remark page. Each page type maps to one menu record of
 * the template, and its layout is chosen by the disc ratio and by whether the page comes first in
 * its series. SetupPage lays down the intro, background, template decorations and music. The fill
 * and place helpers then add thumbnail buttons with their content nodes and one switch or text
 * button per function. FillTitlePage calls back into the manager for chapter series and for edits
 * carried over by title.
 */
#include "ckmmenupagebuilder.h"

#include "base_exception.h"
#include "ckmchapteritem.h"
#include "ckmmenudecorationpic.h"
#include "ckmmenudecorationvideo.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenutextpic.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmtitleitem.h"
#include "fitimagetoframe.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {
// Source tag passed to KALVO_THROW when AddFreeText gets a null page.
const char kSource[] = "ProjectMgr/ckmmenumgr";

// A null template string becomes an empty QString instead of being handed to fromUtf8.
QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Template rectangles have exclusive right and bottom edges.
QRect FromPattern(const PatternRect& r)
{
    // For example, left 10 and right 110 give a QRect whose right() is 109, so its width is 100.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The appearance of one template element; kind decides whether moveIn, show or fixed is read, and
// the other two are ignored.
struct Appearance {
    int32_t kind;
    int32_t inTime;
    int32_t endTime;
    const MoveInInfo* moveIn;
    const GraduallyShowInfo* show;
    QRect fixed;
};

// Kind 1 copies the template's motion record and kind 2 its fade record; each pointer is
// dereferenced only in its own branch. Every other kind puts the fixed rect into all of the
// element's rects.
void ApplyAppearance(CKMMenuVisibleElem* element, const Appearance& a)
{
    element->SetAlphaMode(a.kind);
    element->SetFirstMotionFrame(a.inTime);
    element->SetLastMotionFrame(a.endTime);
    if (a.kind == 1) {
        const MoveInInfo& m = *a.moveIn;
        CKMMenuVisibleElem::MotionRecord r{m.start.left, m.start.top, m.start.right, m.start.bottom,
                                           m.end.left, m.end.top, m.end.right, m.end.bottom,
                                           static_cast<int32_t>(m.v1), static_cast<int32_t>(m.v2),
                                           static_cast<int32_t>(m.v3), static_cast<int32_t>(m.v4),
                                           m.MEP1k, m.MEP2k, m.MEP3k, m.MEP4k,
                                           m.MEP1b, m.MEP2b, m.MEP3b, m.MEP4b, 0, 0, 0, 0};
        element->SetMotionEffect(r);
    } else if (a.kind == 2) {
        const GraduallyShowInfo& s = *a.show;
        element->SetFadeEffect({s.rect.left, s.rect.top, s.rect.right, s.rect.bottom, s.STransparent,
                                s.ETransparent, s.step});
    } else {
        element->SetAllRects(a.fixed);
    }
}

// Template flags are bytes, and any non-zero value turns the matching setting on; bEditScal drives
// the second flag.
void ApplyFlags(CKMMenuVisibleElem* element, uint8_t scal, uint8_t move, uint8_t sel, uint8_t set)
{
    element->SetSecondFlag(scal != 0);
    element->SetMovable(move != 0);
    element->SetSelectable(sel != 0);
    element->SetStyleChangeable(set != 0);
}

// With appearance 3 the picture's own template position wins; otherwise the caller's fallback (a
// button's rect, or the picture's position) is used.
void ApplyPicture(CKMMenuVisibleElem* element, const BackPictInfo& p, const QRect& fallback)
{
    ApplyFlags(element, p.bEditScal, p.bEditMove, p.bEditSel, p.bEditSet);
    QRect fixed = p.eAppearance == 3 ? FromPattern(p.position) : fallback;
    ApplyAppearance(element, {p.eAppearance, p.InTime, p.EndTime, &p.moveIn, &p.graduallyShow, fixed});
}

// Each colour channel is masked to 0..255, so an out-of-range value wraps; for example 300 becomes
// 44. SaveDefaultFont comes after every setting above, so what it keeps includes all of them.
void ApplyFont(CKMMenuText* text, const CharFontInfo& font)
{
    text->SetFontFamily(Utf8(font.Font));
    text->SetColor(QColor(font.R & 255, font.G & 255, font.B & 255, font.A & 255));
    text->SetFontSize(font.Size);
    text->SetBold(font.Bold != 0);
    text->SetItalic(font.Incline != 0);
    text->SetUnderline(font.UnderLine != 0);
    text->SetStrikeOut(font.StrikeOut != 0);
    text->SaveDefaultFont();
}

// Looked up in the "CKMMenuMgr" context, so translations are shared with the manager rather than
// kept under the builder.
QString Translated(const char* text)
{
    return QCoreApplication::translate("CKMMenuMgr", text);
}

// Activated takes SelPath, selected takes HltPath and normal takes NorPath; the style's text gets
// the background picture path, and the template's button colour is applied last.
void SetButtonStates(CKMMenuButton* button, const BtnBasicInfo& basic, const BackPictInfo& picture,
                     const QColor& colour)
{
    CKMButtonStateStyle* style = button->GetStateStyle();
    style->SetText(Utf8(picture.BackPictPath));
    style->GetActivated()->SetImagePath(Utf8(basic.SelPath));
    style->GetSelected()->SetImagePath(Utf8(basic.HltPath));
    style->GetNormal()->SetImagePath(Utf8(basic.NorPath));
    style->ApplyColor(colour);
}
} // namespace

// Null without a template or for a type outside 0..3; callers that dereference the result rely on
// one of these holding.
const MenuPatternInfo* CKMMenuPageBuilder::Menu(int32_t pageType) const
{
    const DVDPatternInfo* p = mgr_->GetPattern();
    if (!p)
        return nullptr;
    switch (pageType) {
    case 0: return &p->mainMenu;
    case 1: return &p->titleMenu;
    case 2: return &p->chapterMenu;
    case 3: return &p->instructionMenu;
    default: return nullptr;
    }
}

// Only when the menu sets bParallel do pages after the first use the parallel layout; otherwise
// the whole series shares the first page's layout. The ratio picks the 16:9 or 4:3 variant in both
// cases.
const CartoonInfo* CKMMenuPageBuilder::Layout(int32_t pageType, bool firstPage) const
{
    const MenuPatternInfo* menu = Menu(pageType);
    if (!menu)
        return nullptr;
    bool wide = mgr_->GetDVDRatio() == DVD_RATIO_16_9;
    if (!firstPage && menu->bParallel)
        return wide ? &menu->parallel16x9.cartoon : &menu->parallel4x3.cartoon;
    return wide ? &menu->cartoon16x9 : &menu->cartoon4x3;
}

// A negative template count is clamped to 0, and a missing layout also gives 0.
int32_t CKMMenuPageBuilder::Capacity(int32_t pageType, bool firstPage) const
{
    const CartoonInfo* layout = Layout(pageType, firstPage);
    return layout ? std::max(0, layout->element.sonVideoBtns.count) : 0;
}

// Without a template this returns an invalid QColor.
QColor CKMMenuPageBuilder::ButtonColor() const
{
    const DVDPatternInfo* p = mgr_->GetPattern();
    return p ? QColor(p->Color_R & 255, p->Color_G & 255, p->Color_B & 255, p->Color_A & 255) : QColor();
}

// Kind is set to 0 before the media type, so RefreshFollowingBG's check passes for mode 2, where
// the background follows a title. Other modes take the template's files; a duration in
// milliseconds becomes seconds (5000 gives 5.0), and mode 4 gets zero length. The mask, the
// permission and SaveCopy apply to every mode.
void CKMMenuPageBuilder::SetBackground(CKMMenuItem* page, const CartoonInfo* layout, CKMTitleItem* title)
{
    CKMMenuBGFrame* bg = page->GetBGFrame();
    const BackFileInfo& back = layout->stillBack;
    int32_t mode = back.eFileMode;
    bg->SetKind(0);
    bg->SetMediaType(mode);
    if (mode == 2) {
        RefreshFollowingBG(page, title);
    } else {
        bg->SetSourcePath(Utf8(back.OriginalPath));
        bg->SetImagePath(Utf8(back.ShotPaht));
        double length = mode == 4 ? 0.0 : back.Duration / 1000.0;
        bg->SetVideoLength(length);
        bg->SetClipStart(0.0);
        bg->SetClipEnd(length);
    }
    bg->SetSecondPath(Utf8(back.MaskPath));
    bg->SetEditable(back.bPermission != 0);
    bg->SaveCopy();
}

// Leaves any background that is not kind 0 with media type 2 untouched, so it can be called for
// any page.
void CKMMenuPageBuilder::RefreshFollowingBG(CKMMenuItem* page, CKMTitleItem* title)
{
    CKMMenuBGFrame* bg = page->GetBGFrame();
    if (bg->GetKind() != 0 || bg->GetMediaType() != 2)
        return;
    if (!title) {
        // Nothing to follow yet: the background stays without a source.
        bg->SetSourcePath(QString());
        bg->SetImagePath(QString());
        bg->SetClipStart(0.0);
        bg->SetClipEnd(0.0);
        return;
    }
    bg->SetSourcePath(title->GetTimelinePath());
    int height = page->GetCanvasHeight();
    // The title's thumbnail is fitted into the background's still-picture file at width 720 and
    // the page's canvas height; the image path switches to that file only when fitting succeeds.
    if (FitImageToFrame(title->GetThumbnailPath(), bg->GetStillPicturePath(), 720, height))
        bg->SetImagePath(bg->GetStillPicturePath());
    CBaseTime length = *title->GetDuration();
    bg->SetVideoLength(length);
    bg->SetClipStart(0.0);
    // The clip is capped at 30 seconds: a 45 s title plays 0..30, a 12 s title plays 0..12.
    bg->SetClipEnd(length > 30.0 ? CBaseTime(30.0) : length);
}

// Template decorations are added in a fixed order: pictures, then videos, then texts, then
// instruction-word pictures.
void CKMMenuPageBuilder::AddLayoutElements(CKMMenuItem* page, const CartoonInfo* layout)
{
    const ElementInfo& e = layout->element;
    for (int32_t i = 0; i < e.backPicts.count; ++i) {
        const BackPictInfo& p = e.backPicts.items[i];
        auto* picture = new CKMMenuDecorationPic;
        picture->SetImagePath(Utf8(p.BackPictPath));
        ApplyPicture(picture, p, FromPattern(p.position));
        page->AddElement(picture);
    }
    for (int32_t i = 0; i < e.decorateVideos.count; ++i) {
        const DecorateVideoInfo& v = e.decorateVideos.items[i];
        auto* video = new CKMMenuDecorationVideo;
        video->SetVideoPath(Utf8(v.VideoEditPath));
        video->SetSecondPath(Utf8(v.VideoMaskPath));
        video->SetThirdPath(Utf8(v.VideoFramePath));
        video->SetVideoLength(v.Duration / 1000.0);
        ApplyFlags(video, v.bEditScal, v.bEditMove, v.bEditSel, v.bEditSet);
        ApplyAppearance(video, {v.eAppearance, v.InTime, v.EndTime, &v.moveIn, &v.graduallyShow,
                                FromPattern(v.position)});
        page->AddElement(video);
    }
    for (int32_t i = 0; i < e.characters.count; ++i) {
        const CharacterInfo& c = e.characters.items[i];
        auto* text = new CKMMenuText;
        text->SetText(Utf8(c.Name));
        ApplyFont(text, c.font);
        ApplyFlags(text, c.bEditScal, c.bEditMove, c.bEditSel, c.bEditSet);
        // The size comes from the laid-out text, so the font has to be applied first.
        QSize size = text->LaidOutSize();
        ApplyAppearance(text, {c.eAppearance, c.InTime, c.EndTime, &c.moveIn, &c.graduallyShow,
                               QRect(c.positionX, c.positionY, size.width(), size.height())});
        page->AddElement(text);
    }
    for (int32_t i = 0; i < e.instrucWords.count; ++i) {
        const InstrucWordInfo& w = e.instrucWords.items[i];
        auto* picture = new CKMMenuTextPic;
        picture->SetImagePath(Utf8(w.backPict.BackPictPath));
        CKMMenuText* text = picture->GetTextElem();
        text->SetText(Translated("Input text here"));
        ApplyFont(text, w.font);
        text->SetTextWidth(w.xd);
        // The text's place inside the picture, before the picture is laid out.
        text->SetDefaultRect(w.x0, w.y0, w.x0 + std::max(1, w.xd) - 1, w.y0 + std::max(1, w.yd) - 1);
        ApplyPicture(picture, w.backPict, FromPattern(w.backPict.position));
        page->AddElement(picture);
    }
}

void CKMMenuPageBuilder::SetupPage(CKMMenuItem* page, int32_t pageType, const CartoonInfo* layout,
                                   CKMTitleItem* bgTitle, bool withIntro)
{
    // menu and layout are dereferenced without checks; callers reach this only with a template
    // present and a valid page type.
    const MenuPatternInfo* menu = Menu(pageType);
    page->SetWideRatio(mgr_->GetDVDRatio());
    page->SetTemplateText(Utf8(menu->EffectName));
    const BackFileInfo& intro = layout->originalBack;
    // A layout without an intro picture or video plays without intro, even
    // where the template allows one.
    const bool introBackground = !Utf8(intro.ShotPaht).isEmpty() || !Utf8(intro.OriginalPath).isEmpty();
    // An intro needs all three: the caller asking for one (first pages only), template permission,
    // and an intro file.
    if (withIntro && mgr_->GetPattern()->openCartoonPermission && introBackground) {
        page->SetIntroEnabled(true);
        page->SetIntroMode(1);
        page->SetIntroPicturePath(Utf8(intro.ShotPaht));
        page->SetIntroVideoPath(Utf8(intro.OriginalPath));
        page->SetIntroBGType(intro.eFileMode);
        // A zero or negative duration leaves the page's intro length as it was.
        if (intro.Duration > 0)
            page->SetIntroLength(intro.Duration / 1000.0);
    } else {
        page->SetIntroMode(0);
    }
    SetBackground(page, layout, bgTitle);
    AddLayoutElements(page, layout);
    // Fitting and rule stacking run after the decorations are added, so they see the template's
    // texts.
    page->FitTextsToPage();
    page->KeepRulesUnderHeadings();
    page->GetBGMusic()->SetFilePath(Utf8(menu->AudioPath));
    page->GetBGMusic()->SetEnabled(true);
    // "Default" in the music dialog brings back the template's music.
    page->GetBGMusic()->SaveCopy();
}

// Makes only title, chapter or remark pages, and only with a template. index 0 marks the series'
// first page, which picks its layout and is the only page offered an intro.
CKMMenuItem* CKMMenuPageBuilder::CreatePage(int32_t kind, CKMTitleItem* title, int32_t index)
{
    if (kind < 1 || kind > 3 || !mgr_->GetPattern())
        return nullptr;
    const CartoonInfo* layout = Layout(kind, index == 0);
    auto page = std::make_unique<CKMMenuItem>(kind, mgr_->GetAVManager());
    page->SetCapacity(std::max(0, layout->element.sonVideoBtns.count));
    CKMTitleItem* bgTitle = title;
    // Chapter pages follow the title passed in. Title pages follow the listed title at the sum of
    // the existing title pages' capacities, which is the first title the new page will show; with
    // two pages of capacity 6 that is titles[12]. The remark page follows the first listed title,
    // and the new page is not yet in titlePages_.
    if (kind != 2) {
        std::vector<CKMTitleItem*> titles = mgr_->ListedTitles();
        size_t at = 0;
        if (kind == 1)
            for (CKMMenuItem* existing : mgr_->titlePages_)
                at += static_cast<size_t>(existing->GetCapacity());
        bgTitle = at < titles.size() ? titles[at] : nullptr;
    }
    SetupPage(page.get(), kind, layout, bgTitle, index == 0);
    page->SetTitleName(mgr_->PageTypeName(kind));
    // The caller takes ownership of the page.
    return page.release();
}

CKMMenuItem* CKMMenuPageBuilder::BuildMainMenu()
{
    if (!mgr_->GetPattern())
        return nullptr;
    auto page = std::make_unique<CKMMenuItem>(0, mgr_->GetAVManager());
    page->SetTitleName(mgr_->PageTypeName(0));
    std::vector<CKMTitleItem*> titles = mgr_->ListedTitles();
    // The main page's background follows the first listed title, or has no source when there are
    // none.
    SetupPage(page.get(), 0, Layout(0, true), titles.empty() ? nullptr : titles.front(), true);
    RefreshMainThumbnails(page.get());
    PlaceMainMenuTextButtons(page.get(), mgr_->IsRemarkMenuEnabled());
    page->RestackLayers();
    return page.release();
}

CKMMenuItem* CKMMenuPageBuilder::BuildRemarkMenu()
{
    CKMMenuItem* page = CreatePage(3, nullptr, 0);
    if (!page)
        return nullptr;
    page->SetTitleName(mgr_->PageTypeName(3));
    // Only the last back-button record of the remark layout is used, searching from the end.
    const SwitchBtnList& switches = Layout(3, true)->element.switchBtns;
    for (int32_t i = switches.count - 1; i >= 0; --i)
        if (switches.items[i].basic.eBtnFunction == e_BtnBack) {
            page->AddElement(MakeSwitchButton(&switches.items[i]));
            break;
        }
    page->RestackLayers();
    // The main menu gets its remark button once the remark page exists.
    if (mgr_->GetMainMenu())
        PlaceMainMenuTextButtons(mgr_->GetMainMenu(), true);
    return page;
}

void CKMMenuPageBuilder::Restyle(CKMMenuButton* button, const BtnBasicInfo& basic, const BackPictInfo& picture)
{
    SetButtonStates(button, basic, picture, ButtonColor());
}

CKMMenuTextButton* CKMMenuPageBuilder::MakeTextButton(const CharacterBtnInfo* record)
{
    auto* button = new CKMMenuTextButton;
    button->SetButtonFunction(record->basic.eBtnFunction);
    SetButtonStates(button, record->basic, record->backPict, ButtonColor());
    CKMMenuText* text = button->GetText();
    // Play All is labelled "Play", Remark Menu "Remark", and any other function "Scene", each
    // translated.
    const char* label = record->basic.eBtnFunction == e_BtnPlayAll      ? "Play"
                        : record->basic.eBtnFunction == e_BtnRemarkMenu ? "Remark"
                                                                        : "Scene";
    text->SetText(Translated(label));
    ApplyFont(text, record->character.font);
    text->SetEditable(true);
    const CharacterInfo& c = record->character;
    ApplyFlags(text, c.bEditScal, c.bEditMove, c.bEditSel, c.bEditSet);
    QRect outer = FromPattern(record->basic.rect);
    QSize size = text->LaidOutSize();
    // With appearance 3 the text keeps its own template position; otherwise it sits at the button
    // rect's top-left.
    int x = c.eAppearance == 3 ? c.positionX : outer.left();
    int y = c.eAppearance == 3 ? c.positionY : outer.top();
    ApplyAppearance(text, {c.eAppearance, c.InTime, c.EndTime, &c.moveIn, &c.graduallyShow,
                           QRect(x, y, size.width(), size.height())});
    ApplyPicture(button, record->backPict, outer);
    return button;
}

CKMMenuButton* CKMMenuPageBuilder::MakeSwitchButton(const SwitchBtn* record)
{
    auto* button = new CKMMenuButton;
    button->SetButtonFunction(record->basic.eBtnFunction);
    SetButtonStates(button, record->basic, record->backPict, ButtonColor());
    ApplyPicture(button, record->backPict, FromPattern(record->basic.rect));
    return button;
}

CKMMenuThumbnailButton* CKMMenuPageBuilder::MakeThumbnailButton(const SonVideoBtn* record, CKMTitleItem* title,
                                                                CKMChapterItem* chapter)
{
    auto* button = new CKMMenuThumbnailButton;
    button->SetButtonFunction(record->basic.eBtnFunction);
    SetButtonStates(button, record->basic, record->backPict, ButtonColor());
    // The button's rect comes from its basic rect, or from the picture position when the
    // appearance is 3.
    QRect outer = FromPattern(record->basic.rect);
    if (record->backPict.eAppearance == 3)
        outer = FromPattern(record->backPict.position);
    CKMMenuThumbnail* thumbnail = button->GetThumbnail();
    CKMMenuThumbnail::Adjustment adjustment;
    adjustment.path = Utf8(record->backPict.relSubPictMaskPath);
    QRect inner = outer;
    // The sub-picture is stored as fractions of the button: on a 200x100 button, a rel rect at
    // 20,10 sized 160x80 gives 0.1, 0.1, 0.8, 0.8. The zero-size check avoids dividing by zero,
    // and inner moves rel into page coordinates.
    if (record->backPict.bReleSubPict && outer.width() > 0 && outer.height() > 0) {
        QRect rel = FromPattern(record->backPict.relSubPictRect);
        adjustment.x = static_cast<double>(rel.left()) / outer.width();
        adjustment.y = static_cast<double>(rel.top()) / outer.height();
        adjustment.w = static_cast<double>(rel.width()) / outer.width();
        adjustment.h = static_cast<double>(rel.height()) / outer.height();
        inner = rel.translated(outer.topLeft());
    }
    thumbnail->SetAdjustment(adjustment);
    thumbnail->SetAllRects(inner);
    // Chapter buttons (source kind 2) start at the chapter's start time and title buttons (kind 1)
    // at 0, and both end at the title's duration; without a title no source is set.
    if (title) {
        thumbnail->SetSourceKind(chapter ? 2 : 1);
        thumbnail->SetPicturePath(chapter ? chapter->GetThumbnailPath() : title->GetThumbnailPath());
        thumbnail->SetVideoPath(title->GetTimelinePath());
        CBaseTime start = chapter ? chapter->GetStartTime() : CBaseTime(0.0);
        CBaseTime end = *title->GetDuration();
        thumbnail->SetClipEnd(end);
        thumbnail->SetClipStart(start);
        thumbnail->SetVideoTime(start);
    }
    thumbnail->SaveSettings();
    ApplyPicture(button, record->backPict, outer);
    return button;
}

namespace {
// Keeps one button of a function on the page when it is wanted, made from
// the last record of that function, and removes it when it is not.
template <typename List, typename Make>
void PlaceButton(CKMMenuItem* page, int32_t mask, int32_t function, bool wanted, const List& records, Make make)
{
    // If several buttons match, the last one in element order is the one kept or removed; the cast
    // assumes the mask yields only buttons.
    CKMMenuButton* existing = nullptr;
    for (CKMMenuVisibleElem* element : page->GetElements(mask))
        if (static_cast<CKMMenuButton*>(element)->GetButtonFunction() == function)
            existing = static_cast<CKMMenuButton*>(element);
    if (wanted && !existing) {
        // Records are scanned from the end, so the last record of the function is used; if none
        // has it, nothing is added.
        for (int32_t i = records.count - 1; i >= 0; --i)
            if (records.items[i].basic.eBtnFunction == function) {
                page->AddElement(make(&records.items[i]));
                break;
            }
    } else if (!wanted && existing) {
        page->RemoveElement(existing);
        delete existing;
    }
}
} // namespace

void CKMMenuPageBuilder::PlaceMainMenuTextButtons(CKMMenuItem* mainMenu, bool remark)
{
    // Play All and Title Menu are always wanted; Remark Menu is wanted only when remark is true.
    const CharacterBtnList& records = Layout(0, true)->element.characterBtns;
    for (int32_t function : {e_BtnPlayAll, e_BtnTitleMenu, e_BtnRemarkMenu})
        PlaceButton(mainMenu, KM_ELEM_TEXT_BUTTON, function, function != e_BtnRemarkMenu || remark, records,
                    [this](const CharacterBtnInfo* r) { return MakeTextButton(r); });
}

void CKMMenuPageBuilder::PlaceSwitchButtons(CKMMenuItem* page, int32_t index, int32_t count)
{
    const CartoonInfo* layout = Layout(page->GetPageType(), index == 0);
    if (!layout)
        return;
    for (int32_t function : {e_BtnBack, e_BtnNextPage, e_BtnPreviousPage, e_BtnMainMenu}) {
        // Back is always present, Next everywhere but the last page, Previous and Main Menu
        // everywhere but the first. With count 3: page 0 has Back and Next, page 1 all four, page
        // 2 Back, Previous and Main Menu.
        bool wanted = function == e_BtnBack || (function == e_BtnNextPage && index < count - 1) ||
                      ((function == e_BtnPreviousPage || function == e_BtnMainMenu) && index > 0);
        PlaceButton(page, KM_ELEM_BUTTON, function, wanted, layout->element.switchBtns,
                    [this](const SwitchBtn* r) { return MakeSwitchButton(r); });
    }
}

void CKMMenuPageBuilder::RemoveButtonsFrom(CKMMenuItem* page, int32_t firstNode)
{
    // Nodes go from the end down to firstNode, and a button is deleted only when the page reports
    // that it removed it.
    for (int32_t i = page->GetContentNodeCount() - 1; i >= firstNode; --i) {
        CKMMenuVisibleElem* button = page->GetContentNodeAt(i)->GetButton();
        page->RemoveContentNodeAt(i);
        if (button && page->RemoveElement(button))
            delete button;
    }
}

void CKMMenuPageBuilder::FillTitlePage(CKMMenuItem* page, int32_t index, const std::vector<CKMTitleItem*>& titles,
                                       int32_t start)
{
    const CartoonInfo* layout = Layout(1, index == 0);
    // Capacity is limited to the template's button count, so items[i] below stays in range.
    int32_t capacity = std::min(page->GetCapacity(), layout->element.sonVideoBtns.count);
    std::vector<CKMTitleItem*> wanted;
    for (int32_t i = start; i < start + capacity && i < static_cast<int32_t>(titles.size()); ++i)
        wanted.push_back(titles[static_cast<size_t>(i)]);
    int32_t keep = 0;
    // Only the leading nodes that already show the wanted titles, in order, are kept. With nodes
    // A,B,C and wanted A,B,D, keep is 2: C is removed and D is added.
    while (keep < page->GetContentNodeCount() && keep < static_cast<int32_t>(wanted.size()) &&
           page->GetContentNodeAt(keep)->GetTitle() == wanted[static_cast<size_t>(keep)])
        ++keep;
    RemoveButtonsFrom(page, keep);
    // Kept nodes take the titles' current names, which covers titles that were renamed.
    for (int32_t i = 0; i < keep; ++i)
        page->GetContentNodeAt(i)->SetName(wanted[static_cast<size_t>(i)]->GetName());
    for (int32_t i = keep; i < static_cast<int32_t>(wanted.size()); ++i) {
        CKMTitleItem* title = wanted[static_cast<size_t>(i)];
        CKMMenuThumbnailButton* button = MakeThumbnailButton(&layout->element.sonVideoBtns.items[i], title, nullptr);
        page->AddElement(button);
        auto* node = new CKMMenuContentNode(0, title);
        node->SetButton(button);
        node->SetName(title->GetName());
        page->AddContentNode(node);
        // A title that moved keeps what the user gave its button and pages.
        const CKMMenuPageEdits* carried = mgr_->CarriedFor(title);
        mgr_->BuildChapterSeries(node, carried);
        if (carried)
            carried->GiveButton(node);
        // Its template place may lie under a button the user enlarged.
        page->KeepClearOfButtons(button);
    }
    page->RestackLayers();
}

void CKMMenuPageBuilder::FillChapterPage(CKMMenuItem* page, int32_t index, CKMTitleItem* title, int32_t start)
{
    const CartoonInfo* layout = Layout(2, index == 0);
    int32_t capacity = std::min(page->GetCapacity(), layout->element.sonVideoBtns.count);
    // Chapter pages are rebuilt from scratch each time; start is the index of the first chapter
    // shown on this page.
    RemoveButtonsFrom(page, 0);
    for (int32_t i = 0; i < capacity && start + i < title->GetChapterCount(); ++i) {
        CKMChapterItem* chapter = title->GetChapterAt(start + i);
        CKMMenuThumbnailButton* button = MakeThumbnailButton(&layout->element.sonVideoBtns.items[i], title, chapter);
        page->AddElement(button);
        auto* node = new CKMMenuContentNode(1, title, chapter);
        node->SetButton(button);
        node->SetName(chapter->GetName());
        page->AddContentNode(node);
    }
    page->RestackLayers();
}

void CKMMenuPageBuilder::RefreshMainThumbnails(CKMMenuItem* mainMenu)
{
    const MenuPatternInfo* menu = Menu(0);
    if (!menu || !mainMenu)
        return;
    // Thumbnails are matched to the template's nodes by position. Existing ones are reused so user
    // edits survive, and missing ones are made from the template. Titles beyond the template's
    // node count are not shown.
    const SonNodeList& nodes = mgr_->GetDVDRatio() == DVD_RATIO_16_9 ? menu->sonVideo16x9 : menu->sonVideo4x3;
    std::vector<CKMTitleItem*> titles = mgr_->ListedTitles();
    std::vector<CKMMenuVisibleElem*> existing = mainMenu->GetElements(KM_ELEM_THUMBNAIL);
    for (int32_t i = 0; i < nodes.count; ++i) {
        const SonNodeInfo& record = nodes.items[i];
        CKMMenuThumbnail* thumbnail;
        if (static_cast<size_t>(i) < existing.size()) {
            thumbnail = static_cast<CKMMenuThumbnail*>(existing[static_cast<size_t>(i)]);
        } else {
            thumbnail = new CKMMenuThumbnail;
            thumbnail->SetSourceKind(0);
            ApplyFlags(thumbnail, record.bEditScal, record.bEditMove, record.bEditSel, record.bEditSet);
            QRect rect = FromPattern(record.eAppearance == 3 ? record.position : record.rect);
            ApplyAppearance(thumbnail, {record.eAppearance, record.InTime, record.EndTime, &record.moveIn,
                                        &record.graduallyShow, rect});
            CKMMenuThumbnail::Adjustment adjustment;
            adjustment.path = Utf8(record.MaskPath);
            thumbnail->SetAdjustment(adjustment);
            thumbnail->SetFramePath(Utf8(record.FramePath));
            mainMenu->AddElement(thumbnail);
        }
        if (static_cast<size_t>(i) < titles.size()) {
            CKMTitleItem* title = titles[static_cast<size_t>(i)];
            thumbnail->SetPicturePath(title->GetThumbnailPath());
            thumbnail->SetVideoPath(title->GetTimelinePath());
            CBaseTime end = *title->GetDuration();
            thumbnail->SetClipStart(0.0);
            thumbnail->SetClipEnd(end > 30.0 ? CBaseTime(30.0) : end);
            thumbnail->SetTitleText(title->GetName());
        } else {
            thumbnail->SetPicturePath(QString());
            thumbnail->SetVideoPath(QString());
        }
        thumbnail->SaveSettings();
    }
    mainMenu->RestackLayers();
}

CKMMenuText* CKMMenuPageBuilder::AddFreeText(CKMMenuItem* page, bool firstPage)
{
    if (!page)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    const CartoonInfo* layout = Layout(page->GetPageType(), firstPage);
    auto* text = new CKMMenuText;
    text->SetText("Text");
    if (layout)
        ApplyFont(text, layout->element.addCharacter);
    text->SetMovable(true);
    text->SetSelectable(true);
    text->SetEditable(true);
    text->SetAlphaMode(3);
    // Alpha mode 3 takes the fixed-rect path, here a 40x40 box at 20,20, since the QPoint corners
    // are inclusive.
    text->SetAllRects(QRect(QPoint(20, 20), QPoint(59, 59)));
    page->AddElement(text);
    return text;
}
