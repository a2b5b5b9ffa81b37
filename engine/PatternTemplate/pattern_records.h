// Freeing of the template records. Every record is zero-filled before it is
// read, so a record that failed half-way is freed like a complete one.
#pragma once

#include "dvdpattern.h"

#include <cstdlib>
#include <new>

namespace AVBased {

void FreeFont(CharFontInfo* font);
void FreeBtnBasic(BtnBasicInfo* basic);
void FreeBackPict(BackPictInfo* pict);
void FreeCharacter(CharacterInfo* character);
void FreeCharacterBtn(CharacterBtnInfo* button);
void FreeSwitchBtn(SwitchBtn* button);
void FreeSonVideoBtn(SonVideoBtn* button);
void FreeDecorateVideo(DecorateVideoInfo* video);
void FreeSonNode(SonNodeInfo* node);
void FreeInstrucWord(InstrucWordInfo* word);
void FreeElement(ElementInfo* element);
void FreeBackFile(BackFileInfo* file);
void FreeCartoon(CartoonInfo* cartoon);
void FreeMenu(MenuPatternInfo* menu);
// Frees what the record holds and then the record itself.
void FreePatternInfo(DVDPatternInfo* info);
// Frees the arrays and leaves the record empty.
void FreeCommonButtons(CommonButtonsInfo* buttons);
void FreePatternList(PatternIDList* list);

// Frees every record of a counted array, then the array; leaves it empty.
template <class List, class Record>
void FreeList(List* list, void (*freeRecord)(Record*))
{
    if (list->items) {
        for (int32_t i = 0; i < list->count; ++i)
            freeRecord(&list->items[i]);
        free(list->items);
    }
    list->items = nullptr;
    list->count = 0;
}

// Replaces a C-heap text, freeing the old one.
inline void ReplaceText(char** field, char* value)
{
    free(*field);
    *field = value;
}

// A zero-filled block of `count` records on the C heap; throws std::bad_alloc.
template <class Record>
Record* AllocRecords(size_t count)
{
    void* block = calloc(count, sizeof(Record));
    if (!block)
        throw std::bad_alloc();
    return static_cast<Record*>(block);
}

} // namespace AVBased
