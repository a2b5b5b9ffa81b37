#include "button_library_reader.h"

#include "element_reader.h"
#include "list_reader.h"

#include "kalvo_log.h"

#include <cstring>

namespace AVBased {

namespace {

template <class Button>
void ReadLibraryButton(const TiXmlElement* node, const PatternFolders& folders, Button* button)
{
    ReadStep("can not read basic button property", [&] {
        ReadBtnBasicProperty(RequiredChild(node, "BtnBasicProperty"), &button->basic);
    });
    MakePathField(&button->basic.HltPath, folders.current);
    MakePathField(&button->basic.SelPath, folders.current);
    MakePathField(&button->basic.NorPath, folders.current);
    ReadStep("can not read back picture prperty", [&] {
        ReadBackPictProperty(RequiredChild(node, "BackPictProperty"), folders, &button->backPict);
    });
}

template <class List, class Button>
void ReadSection(const TiXmlElement* root, const char* name, const PatternFolders& folders, List* out)
{
    const TiXmlElement* list = root->FirstChildElement(name);
    if (!list)
        return;
    ReadList<List, Button>(list, "Node", IntAttr(list, "count"), out,
                           [&](const TiXmlElement* node, Button* button) { ReadLibraryButton(node, folders, button); });
}

// A new block holding the records of `list` followed by those of `extra`;
// null when `extra` is empty. Neither list changes.
template <class List, class Record>
Record* JoinedRecords(const List& list, const List& extra)
{
    if (extra.count <= 0)
        return nullptr;
    size_t total = static_cast<size_t>(list.count) + static_cast<size_t>(extra.count);
    Record* joined = AllocRecords<Record>(total);
    if (list.count > 0)
        memcpy(joined, list.items, sizeof(Record) * static_cast<size_t>(list.count));
    memcpy(joined + list.count, extra.items, sizeof(Record) * static_cast<size_t>(extra.count));
    return joined;
}

// Hands the records of `extra` over to `list` in the joined block.
template <class List, class Record>
void Attach(List* list, List* extra, Record* joined)
{
    if (!joined)
        return;
    free(list->items);
    free(extra->items);
    list->items = joined;
    list->count += extra->count;
    extra->items = nullptr;
    extra->count = 0;
}

} // namespace

bool ReadButtonLibrary(const std::string& folder, CommonButtonsInfo* buttons)
{
    TiXmlDocument document;
    std::string why;
    if (!LoadXml(&document, folder + "Btn.xml", &why)) {
        KALVO_LOG(KALVO_LOG_WARNING, "button library left out: %s", why.c_str());
        return false;
    }
    // Every picture of a library lies in its own folder, whatever bEditSet
    // says: the library is shared by all templates.
    PatternFolders folders{folder, folder};
    CommonButtonsInfo read{};
    try {
        const TiXmlElement* root = RequiredChild(&document, "CommonButton");
        ReadSection<SonVideoBtnList, SonVideoBtn>(root, "SonVideoButton", folders, &read.sonVideoBtns);
        ReadSection<SwitchBtnList, SwitchBtn>(root, "SwitchButton", folders, &read.switchBtns);
        // Both blocks are made before either is attached, so a failed
        // allocation leaves `buttons` as it was.
        SonVideoBtn* sonVideo =
            JoinedRecords<SonVideoBtnList, SonVideoBtn>(buttons->sonVideoBtns, read.sonVideoBtns);
        SwitchBtn* switches = nullptr;
        try {
            switches = JoinedRecords<SwitchBtnList, SwitchBtn>(buttons->switchBtns, read.switchBtns);
        } catch (...) {
            free(sonVideo);
            throw;
        }
        Attach(&buttons->sonVideoBtns, &read.sonVideoBtns, sonVideo);
        Attach(&buttons->switchBtns, &read.switchBtns, switches);
    } catch (...) {
        FreeCommonButtons(&read);
        throw;
    }
    return true;
}

} // namespace AVBased
