/*
 * Scans a templates root two folder levels deep and keeps an index entry for each template folder
 * that holds a Pattern.xml file. GetPatternList copies that index into a list built once per scan,
 * LoadPattern fills and caches the full record of one template found by its guid, and
 * LoadCommonButtons appends the button libraries under Common/Button/ once. A rescan frees the
 * list, every cached record and the buttons, so pointers handed out earlier die with it.
 * m_currentFolder holds the template or library folder only while it is read, and the readers
 * resolve relative paths against it through PatternFolders. Each public call catches its failures
 * with KALVO_CATCH_ALL and then returns 0, null or the list as it stands.
 */
#include "cqxdvdpattern.h"

#include "base_exception.h"
#include "button_library_reader.h"
#include "menu_reader.h"
#include "pattern_records.h"
#include "sysutils.h"
#include "xml_values.h"

#include <algorithm>
#include <sys/stat.h>

namespace AVBased {

namespace {

// Sets the reader's current folder for the length of one reading step.
class CurrentFolderScope {
public:
    // Clears rather than restores on exit, so m_currentFolder is empty again after every scoped
    // step, even one that throws; no scope here is opened inside another.
    CurrentFolderScope(std::string& field, const std::string& folder) : m_field(field) { m_field = folder; }
    ~CurrentFolderScope() { m_field.clear(); }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::string& m_field;
};

// Full names of the sub-folders of `folder`, sorted by name so that the
// order of templates and button sets does not depend on the file system.
// Throws when the folder cannot be searched or holds nothing.
std::vector<std::string> ListFolders(const std::string& folder, const char* pattern)
{
    // The end of a listing leaves an error behind; keep what was reported before.
    std::vector<std::string> folders;
    {
        KalvoBased::PendingErrorKeeper keep;
        // The do-while checks the first record before find_next is called, so the first match
        // counts too; only directories are kept and plain files matching the pattern are skipped.
        KalvoBased::find_record* record = KalvoBased::find_first(folder.c_str(), pattern);
        do {
            if (record->attributes & KalvoBased::FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(KalvoBased::find_get_file_name(record));
        } while (KalvoBased::find_next(record));
        KalvoBased::find_close(record);
    }
    // std::sort compares bytes, so for example "B" comes before "a" and "10" before "9".
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    // True only for an existing regular file: a directory named Pattern.xml, or a path stat cannot
    // reach, gives false.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both arrays and MenuOf are indexed directly by the menu kind in the order main, title, chapter,
// instruction; FillPattern walks kMainMenu to kInstructionMenu through all three, so their orders
// must agree.
const char* const kMenuNames[] = {"main menu", "title menu", "chapter menu", "instruction menu"};
const char* const kMenuFailures[] = {"can not read main menu prop", "can not read title menu",
                                     "can not read chapter menu", "can not read instruction menu"};

MenuPatternInfo* MenuOf(DVDPatternInfo* info, int kind)
{
    // kind must be 0 to 3; the array has no other slots.
    MenuPatternInfo* menus[] = {&info->mainMenu, &info->titleMenu, &info->chapterMenu, &info->instructionMenu};
    return menus[kind];
}

} // namespace

CQXDvdPattern::CQXDvdPattern() = default;

CQXDvdPattern::~CQXDvdPattern()
{
    FreeAll();
}

void CQXDvdPattern::FreeAll()
{
    // After this, every pointer returned by LoadPattern, GetPatternList or LoadCommonButtons is
    // invalid, and the cleared flag makes the next LoadCommonButtons scan again.
    m_index.clear();
    for (auto& cached : m_cache)
        FreePatternInfo(cached.second);
    m_cache.clear();
    FreePatternList(&m_patternList);
    FreeCommonButtons(&m_commonButtons);
    // Zeroing after the free gives the next library read empty lists with a count of 0 to append
    // to.
    m_commonButtons = CommonButtonsInfo{};
    m_commonButtonsLoaded = 0;
}

uint8_t CQXDvdPattern::SetTemplateFolder(const char* folder)
{
    try {
        // An empty text would name the file-system root.
        if (!folder || !*folder)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kPatternSource);
        std::string root = KalvoBased::include_trailing_backslash(folder);
        // The same root is skipped only when its scan found templates; a root that gave an empty
        // index is scanned again.
        if (root == m_rootFolder && !m_index.empty())
            return 1;
        // Everything is freed before the new root is searched, so a failing scan leaves an empty
        // reader rather than the old templates.
        FreeAll();
        m_rootFolder = root;

        std::vector<std::string> groups = ListFolders(m_rootFolder, "*.*");
        for (const std::string& group : groups) {
            // Each group has its own catch: a group that cannot be listed or holds no sub-folder
            // is reported and skipped, and the remaining groups are still scanned.
            try {
                for (const std::string& candidate : ListFolders(group, "*.*")) {
                    std::string templateFolder = KalvoBased::include_trailing_backslash(candidate);
                    // A folder without a Pattern.xml file is not a template and is passed over
                    // without a report.
                    if (IsFile(templateFolder + "Pattern.xml"))
                        ReadIndexEntry(templateFolder);
                }
            }
            KALVO_CATCH_ALL(kPatternSource)
        }
        return 1;
    }
    KALVO_CATCH_ALL(kPatternSource)
    return 0;
}

void CQXDvdPattern::ReadIndexEntry(const std::string& folder)
{
    try {
        CurrentFolderScope scope(m_currentFolder, folder);
        PatternIndexEntry entry;
        entry.rootFolder = m_rootFolder;
        entry.templateFolder = folder;
        // The entry is appended only after ReadPatternIndex returns; a template whose index fails
        // is reported and left out while the scan goes on.
        ReadPatternIndex(folder, &entry);
        m_index.push_back(std::move(entry));
    }
    KALVO_CATCH_ALL(kPatternSource)
}

PatternIDList* CQXDvdPattern::GetPatternList()
{
    try {
        // Built once per scan: while the list is non-empty later calls return it unchanged, and an
        // empty index gives the empty list.
        if (m_patternList.count != 0 || m_index.empty())
            return &m_patternList;
        // Built in a local first, so a failed copy frees only the local, leaves m_patternList
        // empty and lets the next call try again.
        PatternIDList list{static_cast<uint32_t>(m_index.size()), AllocRecords<SinglePatternID>(m_index.size())};
        try {
            for (size_t i = 0; i < m_index.size(); ++i) {
                const PatternIndexEntry& entry = m_index[i];
                list.entries[i].name = CopyText(entry.name);
                list.entries[i].guid = CopyText(entry.guid);
                list.entries[i].thumbnail1 = CopyText(entry.thumbnail1);
                list.entries[i].thumbnail2 = CopyText(entry.thumbnail2);
            }
        } catch (...) {
            FreePatternList(&list);
            throw;
        }
        m_patternList = list;
    }
    KALVO_CATCH_ALL(kPatternSource)
    return &m_patternList;
}

void CQXDvdPattern::FillPattern(const PatternIndexEntry& entry, DVDPatternInfo* info)
{
    info->thumbnail1 = CopyText(entry.thumbnail1);
    info->thumbnail2 = CopyText(entry.thumbnail2);
    info->openCartoonPermission = entry.open_cartoon_permission;
    PatternFolders folders{m_rootFolder, m_currentFolder};
    // For each menu the 4:3 file is read before the 16:9 one into the same menu record; the
    // colours below are copied only after all four menus have read.
    for (int kind = kMainMenu; kind <= kInstructionMenu; ++kind) {
        const MenuPropertyInfo& property = entry.menus[kind];
        MenuPatternInfo* menu = MenuOf(info, kind);
        std::string failure4x3 = KalvoBased::StringFormat("can not read %s 4:3 info", kMenuNames[kind]);
        std::string failure16x9 = KalvoBased::StringFormat("can not read %s 16:9 info", kMenuNames[kind]);
        ReadStep(kMenuFailures[kind], [&] {
            // The index value is set first, but ReadMenuFile sets bParallel again from each file's
            // BasicInfo, so the flag of the last file whose BasicInfo reads stands.
            menu->bParallel = property.parallel_permission;
            ReadStep(failure4x3.c_str(),
                     [&] { ReadMenuFile(kind, kAspect4x3, property.desc4x3, folders, menu); });
            ReadStep(failure16x9.c_str(),
                     [&] { ReadMenuFile(kind, kAspect16x9, property.desc16x9, folders, menu); });
        });
    }
    info->Color_R = entry.Color_R;
    info->Color_G = entry.Color_G;
    info->Color_B = entry.Color_B;
    info->Color_A = entry.Color_A;
}

DVDPatternInfo* CQXDvdPattern::LoadPattern(const char* id)
{
    try {
        if (!id)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kPatternSource);
        // A cached id returns the very record loaded before, without rereading its files.
        auto cached = m_cache.find(id);
        if (cached != m_cache.end())
            return cached->second;
        // Two templates with one id: the first one found is the one loaded.
        auto entry = std::find_if(m_index.begin(), m_index.end(),
                                  [&](const PatternIndexEntry& e) { return e.guid == id; });
        if (entry == m_index.end())
            KALVO_THROW(KALVO_ERR_FAILED, KalvoBased::StringFormat("can not find pattern id: %s", id),
                        kPatternSource);

        CurrentFolderScope scope(m_currentFolder, entry->templateFolder);
        // On a failure below, the original error is reported, the partly filled record is freed
        // and not cached, and a general error goes to the outer catch, so the call returns null
        // and a later call reads the files again.
        DVDPatternInfo* info = AllocRecords<DVDPatternInfo>(1);
        try {
            FillPattern(*entry, info);
            // Cached only after a complete fill; the map owns the record until FreeAll.
            m_cache.emplace(id, info);
        } catch (...) {
            KalvoBased::ReportCurrentException(__LINE__, kPatternSource);
            FreePatternInfo(info);
            KALVO_THROW(KALVO_ERR_FAILED, KalvoBased::StringFormat("analysis pattern error:%s", id),
                        kPatternSource);
        }
        return info;
    }
    KALVO_CATCH_ALL(kPatternSource)
    return nullptr;
}

CommonButtonsInfo* CQXDvdPattern::LoadCommonButtons()
{
    try {
        if (m_commonButtonsLoaded)
            return &m_commonButtons;
        // Set before the scan, so a failed scan is not retried: later calls return the buttons as
        // they stand, perhaps empty, until FreeAll clears the flag.
        m_commonButtonsLoaded = 1;
        // Before any scan the root is empty: the search is relative to the current folder.
        std::vector<std::string> sets = ListFolders(m_rootFolder + "Common/Button/", "*");
        for (const std::string& set : sets) {
            try {
                std::string folder = KalvoBased::include_trailing_backslash(set);
                CurrentFolderScope scope(m_currentFolder, folder);
                // ReadButtonLibrary appends and leaves the buttons unchanged when it throws, so a
                // bad set is reported and skipped while the sets read before it stay.
                ReadButtonLibrary(folder, &m_commonButtons);
            }
            KALVO_CATCH_ALL(kPatternSource)
        }
        return &m_commonButtons;
    }
    KALVO_CATCH_ALL(kPatternSource)
    m_currentFolder.clear();
    return nullptr;
}

} // namespace AVBased
