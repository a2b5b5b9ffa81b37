// The menu canvas's editing: selection, moves and resizes written back to
// the page's elements, texts added and removed, the font panel, button
// styles, the background, music and thumbnail dialogs, and the ratio.
#include "VKMMenuEditWidget.h"

#include "CUiSeam.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMBGMusicSettingDlg.h"
#include "VKMCustomThumbnailDlg.h"
#include "VKMFontDlg.h"
#include "VKMMenuBGItem.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VMenuEditToolBar.h"
#include "VRichMessageBox.h"
#include "kmmenucanvastools.h"

#include "base_exception.h"
#include "cappsetting.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenubutton.h"
#include "ckmmenuitem.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"

#include <QGraphicsView>

#include <algorithm>
#include <climits>

using namespace KMMenuCanvasTools;

// ------------------------------------------------------------------ editing

void VKMMenuEditWidget::slot_scene_selectionChanged()
{
    // Stays none unless the selection is an editable plain or thumbnail button; only a plain
    // button also reports its function.
    e_ButtonClass buttonClass = e_BtnClassNone;
    e_ButtonFunction function = static_cast<e_ButtonFunction>(0);
    if (VKMMenuPicItem* item = SelectedPicItem()) {
        // The templates' own flag for a style change names the folder their
        // art is read from, so it is not asked here: any editable plain or
        // thumbnail button may take another look.
        auto* button = dynamic_cast<CKMMenuButton*>(item->GetElement());
        if (button && button->IsEditable()) {
            if (button->GetButtonClass() == e_BtnClassThumbnail) {
                buttonClass = e_BtnClassThumbnail;
            } else if (button->GetButtonClass() == e_BtnClassPlain) {
                buttonClass = e_BtnClassPlain;
                function = static_cast<e_ButtonFunction>(button->GetButtonFunction());
            }
        }
    }
    // Emitted on every selection change, with none when nothing qualifies, so the receiver always
    // has the current state.
    emit signal_EnableBtnStyle(buttonClass, function);
}

void VKMMenuEditWidget::slot_ItemMoved()
{
    QObject* source = sender();
    if (auto* pic = qobject_cast<VKMMenuPicItem*>(source)) {
        CKMMenuVisibleElem* element = pic->GetElement();
        if (!element)
            return;
        const QPointF scenePos = pic->scenePos();
        // Scene positions are rounded to the whole pixels the elements keep.
        const QPoint at(qRound(scenePos.x()), qRound(scenePos.y()));
        // The written rectangle stays on the page: the disc's button
        // positions cannot go below zero or past the picture.
        const QPoint kept = KeepOnPage(at, element->GetRect().size());
        // On a correction, the item shifts by the difference and the method returns without
        // writing the element. For example, a drop at (-5, 10) kept at (0, 10) moves the item 5
        // right. Only a position that needs no correction is written.
        if (kept != at) {
            pic->setPos(pic->pos() + QPointF(kept - at));
            return;
        }
        element->MoveTo(at);
        // The template's frame round the picture goes with it.
        if (page_)
            if (CKMMenuVisibleElem* frame = page_->FollowWithFrame(element))
                ShowRect(frame);
        // The texts keep clear of where it now stands, as on the disc.
        FollowTextChange(nullptr);
    } else if (auto* textItem = qobject_cast<VKMMenuTextItem*>(source)) {
        auto* text = dynamic_cast<CKMMenuText*>(textItem->GetElement());
        if (!text || !textItem->IsMovable())
            return;
        const QPointF scenePos = textItem->scenePos();
        // The item stands at the text's corner, where the disc draws it.
        const QPoint at(qRound(scenePos.x()), qRound(scenePos.y()));
        // A free text is written directly; a text inside a button moves its parent instead.
        CKMMenuVisibleElem* parent = text->GetParentElem();
        if (!parent) {
            const QPoint kept = KeepOnPage(at, text->GetRect().size());
            if (kept != at) {
                textItem->setPos(textItem->pos() + QPointF(kept - at));
                return;
            }
            // A text's rectangle is its laid-out size, never scaled.
            text->SetRectAsIs(QRect(at, text->GetRect().size()));
        } else {
            // A button's text moves the whole button.
            const QPoint d = text->GetPosition() - at;
            // Example: a text at (100, 50) dragged to (110, 45) gives d = (-10, 5), so a parent at
            // (80, 40) goes to (90, 35).
            const QPoint target = parent->GetPosition() - d;
            const QPoint kept = KeepOnPage(target, parent->GetRect().size());
            if (kept != target) {
                textItem->setPos(textItem->pos() + QPointF(kept - target));
                return;
            }
            // Each of the parent's items gets the scene target converted into its own parent
            // coordinates through its pos-minus-scenePos offset.
            for (QGraphicsItem* item : ItemsOfElement(parent)) {
                const QPointF offset = item->pos() - item->scenePos();
                item->setPos(QPointF(target) + offset);
            }
        }
    }
    // Reached after an accepted move, or when the sender is neither item kind; the early returns
    // skip the repaint.
    scene_->update();
}

void VKMMenuEditWidget::slot_ItemDragResized(QRectF rect, QPointF position)
{
    auto* item = qobject_cast<VKMMenuPicItem*>(sender());
    if (!item || !item->GetElement())
        return;
    CKMMenuVisibleElem* element = item->GetElement();
    try {
        // Limits are the template rectangle times the element's scales. For example, 100 × 50 with
        // scales 0.5 to 2 allows widths 50 to 200 and heights 25 to 100. A template without area
        // sets no limit.
        const QRect templ = element->GetDefaultRect();
        const double w = rect.width(), h = rect.height();
        if (templ.width() > 0 && templ.height() > 0) {
            const double minW = templ.width() * element->GetMinScale(), maxW = templ.width() * element->GetMaxScale();
            const double minH = templ.height() * element->GetMinScale(), maxH = templ.height() * element->GetMaxScale();
            if (w < minW || w > maxW || h < minH || h > maxH)
                return;
        }
        // The handle's position is in the parent item's coordinates when the item has a parent, so
        // it is mapped to the scene first.
        const QPointF origin = item->parentItem() ? item->parentItem()->mapToScene(position) : position;
        const QRect proposed(qRound(origin.x()), qRound(origin.y()), qRound(w), qRound(h));
        // A size that would reach off the page is refused like one beyond
        // the limits: the disc's buttons must lie on the picture.
        if (!sceneRect_.toRect().contains(proposed))
            return;
        element->SetRect(proposed);
        // The item takes the rectangle as the element kept it after SetRect, and its position is
        // mapped back into its parent's coordinates.
        const QRect result = element->GetRect();
        item->SetRect(QRectF(0, 0, result.width(), result.height()));
        item->setPos(item->parentItem() ? item->parentItem()->mapFromScene(QPointF(result.topLeft()))
                                        : QPointF(result.topLeft()));
        // Thumbnail elements also get their picture area laid out again for the new size.
        if (element->GetElemType() == KM_ELEM_THUMBNAIL || element->GetElemType() == KM_ELEM_THUMBNAIL_BUTTON)
            SetupThumbnailArea(item, element);
        if (page_)
            if (CKMMenuVisibleElem* frame = page_->FollowWithFrame(element))
                ShowRect(frame);
        FollowTextChange(nullptr);
        item->UpdateHandles();
        scene_->update();
    }
    // Exceptions from the element calls end here and are reported under the canvas's log source.
    KALVO_CATCH_ALL(kSource)
}

void VKMMenuEditWidget::slot_AddText()
{
    // Only asks for a text; the item appears when slot_MenuTextAdded hears back for the page on
    // show.
    if (page_)
        emit signal_AddText(page_);
}

void VKMMenuEditWidget::slot_MenuTextAdded(CKMMenuItem* page, CKMMenuText* text)
{
    // A text added to any page other than the one shown makes no item.
    if (!page || page != page_ || !text)
        return;
    // The new item hangs under the background item and becomes the only selection.
    VKMMenuTextItem* item = AddTextItem(new VKMMenuTextItem(bgItem_), text);
    scene_->clearSelection();
    item->setSelected(true);
}

void VKMMenuEditWidget::slot_TextItem_contentsChanged()
{
    auto* item = qobject_cast<VKMMenuTextItem*>(sender());
    if (!item)
        return;
    auto* text = dynamic_cast<CKMMenuText*>(item->GetElement());
    if (!text)
        return;
    // A button's label takes its frame with it; an emptied one is refused
    // (the item gets the kept label back when the editing ends).
    if (auto* button = dynamic_cast<CKMMenuTextButton*>(text->GetParentElem()))
        button->SetLabel(item->toPlainText());
    else
        text->SetText(item->toPlainText());
    // Refits the page's texts to the new content and moves an open font panel off the grown text.
    FollowTextChange(item);
}

void VKMMenuEditWidget::slot_RemoveTextItem()
{
    auto* item = qobject_cast<VKMMenuTextItem*>(sender());
    if (!item)
        return;
    auto* text = dynamic_cast<CKMMenuText*>(item->GetElement());
    // Only free texts can be removed; a button's label has a parent element and stays.
    if (!text || text->GetParentElem())
        return;
    HideFontPanel();
    // The item forgets its element and drops its connections to this widget before the signal, so
    // nothing here touches the text the receiver removes.
    item->SetElement(nullptr);
    disconnect(item, nullptr, this, nullptr);
    emit signal_RemoveText(page_, text);
    scene_->removeItem(item);
    // The item's own key handler is still on the stack.
    item->deleteLater();
}

// -------------------------------------------------------------- font panel

QRect VKMMenuEditWidget::TextBoxOnCanvas(VKMMenuTextItem* item) const
{
    const QRect box = view_->mapFromScene(item->mapToScene(item->boundingRect())).boundingRect();
    // Adds the viewport's offset inside this widget, so the box is in the same coordinates as the
    // font panel's geometry.
    return box.translated(view_->viewport()->mapTo(const_cast<VKMMenuEditWidget*>(this), QPoint(0, 0)));
}

QPoint VKMMenuEditWidget::GetFontPanelPos(VKMMenuTextItem* item) const
{
    const int pw = fontDlg_->width(), ph = fontDlg_->height();
    const int W = width(), H = height();
    const QRect box = TextBoxOnCanvas(item);
    // Keeps the panel on the canvas, pinning it to 0 when the canvas is smaller than the panel.
    // For example, W 400 and pw 150 allow x from 0 to 250.
    auto clamped = [&](QPoint at) {
        at.setX(W >= pw ? std::clamp(at.x(), 0, W - pw) : 0);
        at.setY(H >= ph ? std::clamp(at.y(), 0, H - ph) : 0);
        return at;
    };
    // Right of the text, below it, above it, left of it: the first place
    // where the whole panel fits on the canvas.
    const QPoint places[] = {{box.right() + 1, std::max(0, box.top())},
                             {W - pw, box.bottom() + 1},
                             {W - pw, box.top() - ph},
                             {box.left() - pw, std::max(0, box.top())}};
    const QRect canvas = rect();
    for (const QPoint& at : places)
        if (canvas.contains(QRect(at, QSize(pw, ph))))
            return at;
    // None is free (a small canvas): where the panel hides the least of the
    // text being edited.
    QPoint best = clamped(places[0]);
    // Only a strictly smaller hidden area wins, so on a tie the earlier place in the list is kept.
    int hidden = INT_MAX;
    for (const QPoint& place : places) {
        const QPoint at = clamped(place);
        const QRect over = QRect(at, QSize(pw, ph)).intersected(box);
        const int area = over.isEmpty() ? 0 : over.width() * over.height();
        if (area < hidden) {
            hidden = area;
            best = at;
        }
    }
    return best;
}

// Refits every text of the shown page through FitTextsToPage and brings each shown item's font,
// wrap width and position in line with it. It then redraws the heading rules, and finally moves
// the font panel only if the panel now overlaps the item's box; a null item skips the panel.
void VKMMenuEditWidget::FollowTextChange(VKMMenuTextItem* item)
{
    if (page_) {
        // A text keeps its room as it grows: a heading smaller, then
        // wrapped, above what stands below it, a free text or a label
        // wrapped inside the page; the same in the page the disc is made
        // from and on the canvas.
        for (CKMMenuText* text : page_->FitTextsToPage())
            if (VKMMenuTextItem* shown = FindTextItem(text)) {
                const QFont font = FontOf(text);
                // Each property is set only when it differs, so an unchanged item keeps its
                // layout.
                if (shown->font() != font) {
                    shown->setFont(font);
                    // Line heights kept for the former size go with it.
                    CKMMenuText::KeepBaseline(shown->document(), font);
                }
                // A width of -1 tells the item not to wrap; a positive width from the text wraps
                // at that width.
                const qreal width = text->GetTextWidth() > 0 ? text->GetTextWidth() : -1;
                if (shown->textWidth() != width)
                    shown->setTextWidth(width);
                const QPointF corner(text->GetPosition());
                // The item moves by the gap between the text's position and its scene position,
                // which also holds under a parent item.
                if (shown->scenePos() != corner)
                    shown->setPos(shown->pos() + corner - shown->scenePos());
            }
        // The heading's rule under its last line and as long as its lines.
        for (CKMMenuVisibleElem* rule : page_->KeepRulesUnderHeadings())
            ShowRect(rule);
    }
    // The text grows as it is typed or restyled: the panel moves off it.
    if (item && fontDlg_->isVisible() && fontDlg_->geometry().intersects(TextBoxOnCanvas(item)))
        fontDlg_->move(GetFontPanelPos(item));
}

void VKMMenuEditWidget::slot_ShowFontDialog(bool show)
{
    // Hiding needs no sender; showing needs the text item that asked.
    if (!show) {
        HideFontPanel();
        return;
    }
    auto* item = qobject_cast<VKMMenuTextItem*>(sender());
    // A second request while the panel is open is ignored, so the panel stays where it is.
    if (!item || fontDlg_->isVisible())
        return;
    // Sized first, since GetFontPanelPos uses the panel's width and height.
    fontDlg_->adjustSize();
    fontDlg_->move(GetFontPanelPos(item));
    fontDlg_->setCurrentFont(item->font());
    fontDlg_->setColor(item->defaultTextColor());
    fontDlg_->show();
    fontDlg_->raise();
    // Focus returns to the text item so typing goes on with the panel open.
    scene_->setFocusItem(item);
}

void VKMMenuEditWidget::ApplyTextFont(VKMMenuTextItem* item, const CKMMenuText* text)
{
    const QFont font = FontOf(text);
    item->setFont(font);
    item->setDefaultTextColor(text->GetColor());
}

namespace {
template <typename Change>
void ChangeSelectedText(VKMMenuTextItem* item, Change change)
{
    // change gets a copy of the item's font plus the element, edits both, and the item then takes
    // the font back.
    if (!item)
        return;
    auto* text = dynamic_cast<CKMMenuText*>(item->GetElement());
    if (!text)
        return;
    QFont font = item->font();
    change(font, text);
    item->setFont(font);
}
} // namespace

void VKMMenuEditWidget::slot_font_changed(QString family)
{
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        f.setFamily(family);
        t->SetFontFamily(family);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_bold_changed(bool on)
{
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        // 75 and 50 are QFont's bold and normal weights.
        f.setWeight(on ? 75 : 50);
        t->SetBold(on);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_Italic_changed(bool on)
{
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        f.setItalic(on);
        t->SetItalic(on);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_Underline_changed(bool on)
{
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        f.setUnderline(on);
        t->SetUnderline(on);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_Strikeout_changed(bool on)
{
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        f.setStrikeOut(on);
        t->SetStrikeOut(on);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_FontSizeChanged(int size)
{
    // Sizes of zero or less are ignored.
    if (size <= 0)
        return;
    ChangeSelectedText(SelectedTextItem(), [&](QFont& f, CKMMenuText* t) {
        f.setPointSize(size);
        t->SetFontSize(size);
    });
    FollowTextChange(SelectedTextItem());
}

void VKMMenuEditWidget::slot_TextColorChanged(QColor colour)
{
    VKMMenuTextItem* item = SelectedTextItem();
    // With no item or an invalid colour, nothing changes. A colour leaves the layout as it is, so
    // FollowTextChange is not needed.
    if (!item || !colour.isValid())
        return;
    if (auto* text = dynamic_cast<CKMMenuText*>(item->GetElement())) {
        item->setDefaultTextColor(colour);
        text->SetColor(colour);
    }
}

void VKMMenuEditWidget::slot_resetDefaultFont()
{
    VKMMenuTextItem* item = SelectedTextItem();
    if (!item)
        return;
    if (auto* text = dynamic_cast<CKMMenuText*>(item->GetElement())) {
        // The element resets first and the item copies its font and colour; an open panel is
        // refreshed to match.
        text->ResetDefaultFont();
        ApplyTextFont(item, text);
        if (fontDlg_->isVisible()) {
            fontDlg_->setCurrentFont(item->font());
            fontDlg_->setColor(item->defaultTextColor());
        }
        FollowTextChange(item);
    }
}

void VKMMenuEditWidget::ApplyFontToAllTexts(const CKMMenuText* source)
{
    if (!page_ || !source)
        return;
    auto copy = [source](CKMMenuText* to) {
        // The source itself is skipped; every other free text and each text button's label take
        // its family, size, styles and colour.
        if (to == source)
            return;
        to->SetFontFamily(source->GetFontFamily());
        to->SetFontSize(source->GetFontSize());
        to->SetBold(source->IsBold());
        to->SetItalic(source->IsItalic());
        to->SetUnderline(source->IsUnderline());
        to->SetStrikeOut(source->IsStrikeOut());
        to->SetColor(source->GetColor());
    };
    for (CKMMenuVisibleElem* element : page_->GetElements(KM_ELEM_TEXT))
        copy(static_cast<CKMMenuText*>(element));
    for (CKMMenuVisibleElem* element : page_->GetElements(KM_ELEM_TEXT_BUTTON))
        copy(static_cast<CKMMenuTextButton*>(element)->GetText());
}

void VKMMenuEditWidget::slot_applyFontToAll()
{
    VKMMenuTextItem* selected = SelectedTextItem();
    auto* source = selected ? dynamic_cast<CKMMenuText*>(selected->GetElement()) : nullptr;
    if (!source)
        return;
    ApplyFontToAllTexts(source);
    // Every text item on the scene then re-reads its element, since ApplyFontToAllTexts changes
    // only the elements.
    for (QGraphicsItem* item : scene_->items())
        if (auto* textItem = dynamic_cast<VKMMenuTextItem*>(item))
            if (auto* text = dynamic_cast<CKMMenuText*>(textItem->GetElement()))
                ApplyTextFont(textItem, text);
    FollowTextChange(selected);
}

// ----------------------------------------------------------- button styles

void VKMMenuEditWidget::slot_changeSwitchBtnStyle(SwitchBtn* style)
{
    VKMMenuPicItem* item = SelectedPicItem();
    auto* button = item ? dynamic_cast<CKMMenuButton*>(item->GetElement()) : nullptr;
    // Only plain buttons take a switch style; thumbnail buttons go through
    // slot_changeThumbnailBtnStyle.
    if (!button || !style || button->GetButtonClass() != e_BtnClassPlain)
        return;
    emit signal_changeSwitchButtonBG(button, style);
    // The signal's receiver changes the button; its picture is read afterwards, and the item hides
    // when that file is missing.
    item->SetImagePath(ButtonPicture(button));
    item->setVisible(FileExists(item->GetImagePath()));
    item->update();
}

void VKMMenuEditWidget::slot_changeThumbnailBtnStyle(SonVideoBtn* style)
{
    VKMMenuPicItem* item = SelectedPicItem();
    auto* button = item ? dynamic_cast<CKMMenuThumbnailButton*>(item->GetElement()) : nullptr;
    if (!button || !style)
        return;
    try {
        emit signal_changeThumbnailButtonBG(button, style);
        item->SetImagePath(ButtonPicture(button));
        item->setVisible(FileExists(item->GetImagePath()));
        // A thumbnail style also lays out the picture area again and reloads the still.
        SetupThumbnailArea(item, button);
        item->ReloadThumbnail();
        item->update();
    }
    KALVO_CATCH_ALL(kSource)
}

// ----------------------------------------------------------------- dialogs

void VKMMenuEditWidget::slot_EditBGMusic()
{
    if (!musicDlg_ || !page_)
        return;
    musicDlg_->SetBGMusic(page_->GetBGMusic());
    // The dialog starts from the page's music, and CUiSeam::execDialog runs its exec. Only
    // Accepted applies the result.
    if (CUiSeam::execDialog(musicDlg_, [this] { return musicDlg_->exec(); }) == QDialog::Accepted)
        ApplyBGMusic(musicDlg_->GetBGMusic(), musicDlg_->IsApplyToAll());
}

void VKMMenuEditWidget::slot_EditBGFrame()
{
    if (!frameDlg_ || !page_)
        return;
    frameDlg_->SetBGFrame(page_->GetBGFrame());
    // As with music: the page's frame goes in, and the result is applied only on Accepted.
    if (CUiSeam::execDialog(frameDlg_, [this] { return frameDlg_->exec(); }) == QDialog::Accepted)
        ApplyBGFrame(frameDlg_->GetBGFrame(), frameDlg_->IsApplyToAll());
}

void VKMMenuEditWidget::slot_CustomizeThumbnail()
{
    CKMMenuThumbnail* thumbnail = SelectedThumbnail();
    if (!thumbnailDlg_ || !thumbnail)
        return;
    // The default choice plays the title itself, as the disc shows it.
    emit signal_ComposeTitleOf(thumbnail->GetVideoPath());
    // The dialog learns whether the disc is 16:9 before it reads the thumbnail.
    thumbnailDlg_->SetWideDisc(ratio_ == DVD_RATIO_16_9);
    thumbnailDlg_->SetThumbnail(thumbnail);
    if (CUiSeam::execDialog(thumbnailDlg_, [this] { return thumbnailDlg_->exec(); }) == QDialog::Accepted)
        ApplyThumbnail(thumbnailDlg_->GetThumbnail(), thumbnailDlg_->IsApplyToAll());
}

void VKMMenuEditWidget::ApplyBGMusic(CKMMenuBGMusic* edited, bool applyToAll)
{
    if (!page_ || !edited)
        return;
    // Apply-to-all is left to the signal's receiver; otherwise the edited music is assigned over
    // the page's own.
    if (applyToAll)
        emit signal_MenuMusicApplyToAll(edited);
    else
        *page_->GetBGMusic() = *edited;
}

void VKMMenuEditWidget::ApplyBGFrame(CKMMenuBGFrame* edited, bool applyToAll)
{
    if (!page_ || !edited)
        return;
    if (applyToAll)
        emit signal_MenuBGFrameApplyToAll(edited);
    else
        page_->GetBGFrame()->SetBGInfo(edited);
    // Reloaded in both cases from the current page's frame.
    bgItem_->LoadImage(page_->GetBGFrame()->GetImagePath());
    view_->update();
    scene_->update();
}

void VKMMenuEditWidget::ApplyThumbnail(CKMMenuThumbnail* edited, bool applyToAll)
{
    VKMMenuPicItem* item = SelectedPicItem();
    // The target is the selected item's thumbnail, whether that item is a thumbnail or a thumbnail
    // button.
    CKMMenuThumbnail* thumbnail = item ? ThumbnailOf(item->GetElement()) : nullptr;
    if (!thumbnail || !edited)
        return;
    if (applyToAll)
        emit signal_ThumbnailApplyToAll(edited);
    else
        thumbnail->CopySettingsFrom(edited);
    // The still may keep its path and change its picture: read it again.
    item->SetThumbnailPath(ThumbnailStill(thumbnail));
    item->ReloadThumbnail();
    // Only a plain thumbnail hides when neither its picture nor its still exists; a thumbnail
    // button keeps its visibility.
    if (item->GetElement()->GetElemType() == KM_ELEM_THUMBNAIL)
        item->setVisible(FileExists(item->GetImagePath()) || FileExists(item->GetThumbnailPath()));
    view_->update();
    scene_->update();
}

// --------------------------------------------------------- tool bar queries

void VKMMenuEditWidget::slot_queryEnableAddText(bool& enable)
{
    // These answer the tool bar's poll: nothing is enabled without a shown page and enabled menus.
    enable = page_ && menusEnabled_;
}

void VKMMenuEditWidget::slot_queryEnableBGMusic(bool& enable)
{
    enable = page_ && menusEnabled_;
}

void VKMMenuEditWidget::slot_queryEnableBGFrame(bool& enable)
{
    // The background also needs an editable frame.
    enable = page_ && menusEnabled_ && page_->GetBGFrame()->IsEditable();
}

void VKMMenuEditWidget::slot_queryEnableCustomBGThumbnail(bool& enable)
{
    // A thumbnail can be customised only on a non-chapter page, with a thumbnail selected.
    enable = page_ && menusEnabled_ && page_->GetPageType() != KM_PAGE_CHAPTER && SelectedThumbnail() != nullptr;
}

// ------------------------------------------------------------------- ratio

void VKMMenuEditWidget::slot_ChangeDVDRatio(DVDFrameRatio ratio)
{
    CAppSetting* settings = CAppSetting::instance();
    // The question goes through the two settings flags, with No as its default button.
    const bool confirmed = VRichMessageBox::questionWithOption(
        settings->confirmSwitchDVDRatio, settings->showSwitchDVDRatioMsg,
        tr("Change the aspect ratio,the custom menu item will be restored to default values, are you sure to "
           "continue?"),
        QDialogButtonBox::Yes, QDialogButtonBox::No, VRichMessageBox::Warning, QDialogButtonBox::No, this);
    if (!confirmed) {
        // Refused: the tool bar's button and its own ratio go back to the current value, since the
        // click had already changed both.
        toolBar_->SetRatio(ratio_);
        return;
    }
    // The manager rebuilds every page: drop the items of the old one first,
    // the structure tree hands the new page over.
    HideFontPanel();
    ClearScene();
    page_ = nullptr;
    emit signal_ChangeDVDRatio(ratio);
    // The widget's ratio and the bar follow only after the signal has been handled.
    ratio_ = ratio;
    toolBar_->SetRatio(ratio);
    // With menus off, the canvas shows the no-menu scene instead of a page.
    if (!menusEnabled_)
        ShowNoMenuScene();
    FitView();
}
