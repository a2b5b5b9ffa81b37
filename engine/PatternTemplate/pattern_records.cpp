/*
 * Frees the C-heap texts and counted arrays of a template record tree, walking down from
 * FreePatternInfo through menus, cartoons, elements and buttons to the leaf records. The inner
 * Free functions set each text to null after freeing it, and FreeList empties each array after
 * freeing its records, so freeing the same inner record again finds only null pointers. Everything
 * is released with free, so the records and texts must come from the C heap, as AllocRecords and
 * CopyText provide.
 */
#include "pattern_records.h"

#include <cstring>
#include <initializer_list>

namespace AVBased {

void FreeFont(CharFontInfo* font)
{
    // free on a null Font does nothing, so a zero-filled font is freed as well.
    free(font->Font);
    font->Font = nullptr;
}

void FreeBtnBasic(BtnBasicInfo* basic)
{
    free(basic->SelPath);
    free(basic->HltPath);
    free(basic->NorPath);
    basic->SelPath = basic->HltPath = basic->NorPath = nullptr;
}

void FreeBackPict(BackPictInfo* pict)
{
    // ReplaceText with null frees each text and leaves the field null.
    for (char** text : {&pict->BackPictPath, &pict->relSubPictMaskPath, &pict->relSubPictOverlayPath,
                        &pict->VideoFramePath, &pict->VideoMaskPath})
        ReplaceText(text, nullptr);
}

void FreeCharacter(CharacterInfo* character)
{
    ReplaceText(&character->Name, nullptr);
    FreeFont(&character->font);
}

void FreeCharacterBtn(CharacterBtnInfo* button)
{
    FreeBtnBasic(&button->basic);
    FreeBackPict(&button->backPict);
    FreeCharacter(&button->character);
}

void FreeSwitchBtn(SwitchBtn* button)
{
    FreeBtnBasic(&button->basic);
    FreeBackPict(&button->backPict);
}

void FreeSonVideoBtn(SonVideoBtn* button)
{
    FreeBtnBasic(&button->basic);
    FreeBackPict(&button->backPict);
}

void FreeDecorateVideo(DecorateVideoInfo* video)
{
    for (char** text : {&video->VideoEditPath, &video->VideoFramePath, &video->VideoMaskPath})
        ReplaceText(text, nullptr);
}

void FreeSonNode(SonNodeInfo* node)
{
    for (char** text : {&node->MaskPath, &node->FramePath, &node->PicturePath, &node->VideoFramePath,
                        &node->VideoMaskPath})
        ReplaceText(text, nullptr);
}

void FreeInstrucWord(InstrucWordInfo* word)
{
    FreeBackPict(&word->backPict);
    FreeFont(&word->font);
}

void FreeElement(ElementInfo* element)
{
    FreeList(&element->characterBtns, FreeCharacterBtn);
    FreeList(&element->switchBtns, FreeSwitchBtn);
    FreeList(&element->sonVideoBtns, FreeSonVideoBtn);
    FreeList(&element->backPicts, FreeBackPict);
    FreeList(&element->characters, FreeCharacter);
    FreeList(&element->decorateVideos, FreeDecorateVideo);
    // addCharacter is a single font, not a counted array.
    FreeFont(&element->addCharacter);
    FreeList(&element->instrucWords, FreeInstrucWord);
}

void FreeBackFile(BackFileInfo* file)
{
    for (char** text : {&file->OriginalPath, &file->MaskPath, &file->ShotPaht})
        ReplaceText(text, nullptr);
}

void FreeCartoon(CartoonInfo* cartoon)
{
    FreeBackFile(&cartoon->originalBack);
    FreeBackFile(&cartoon->stillBack);
    FreeElement(&cartoon->element);
}

void FreeMenu(MenuPatternInfo* menu)
{
    ReplaceText(&menu->EffectName, nullptr);
    ReplaceText(&menu->AudioPath, nullptr);
    FreeList(&menu->sonVideo4x3, FreeSonNode);
    FreeList(&menu->sonVideo16x9, FreeSonNode);
    // Both aspects are freed whichever was read, because a zero-filled slot holds only null
    // pointers.
    FreeCartoon(&menu->parallel4x3.cartoon);
    FreeCartoon(&menu->parallel16x9.cartoon);
    FreeCartoon(&menu->cartoon4x3);
    FreeCartoon(&menu->cartoon16x9);
}

void FreePatternInfo(DVDPatternInfo* info)
{
    // A null record is accepted and nothing is freed.
    if (!info)
        return;
    free(info->thumbnail1);
    free(info->thumbnail2);
    FreeMenu(&info->mainMenu);
    FreeMenu(&info->titleMenu);
    FreeMenu(&info->chapterMenu);
    FreeMenu(&info->instructionMenu);
    // The record itself is released last, after everything it points to; the caller's pointer must
    // not be used afterwards.
    free(info);
}

void FreeCommonButtons(CommonButtonsInfo* buttons)
{
    FreeList(&buttons->characterBtns, FreeCharacterBtn);
    FreeList(&buttons->switchBtns, FreeSwitchBtn);
    FreeList(&buttons->sonVideoBtns, FreeSonVideoBtn);
}

void FreePatternList(PatternIDList* list)
{
    // entries holds count SinglePatternID records, each owning four texts. The list is reset to
    // empty afterwards so it can be freed again or reused.
    if (list->entries) {
        for (uint32_t i = 0; i < list->count; ++i) {
            SinglePatternID& entry = list->entries[i];
            free(entry.name);
            free(entry.guid);
            free(entry.thumbnail1);
            free(entry.thumbnail2);
        }
        free(list->entries);
    }
    list->entries = nullptr;
    list->count = 0;
}

} // namespace AVBased
