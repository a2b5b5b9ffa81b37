// CQXDvdPattern: the menu-template reader. Scans a templates root for
// <group>/<template>/"Pattern.xml", lists the templates, loads one by its id
// into records (once; later calls return the same record) and loads the
// shared buttons of "Common/Button/". One caller thread at a time; records
// handed out must not be read while another call rescans.
#pragma once

#include "dvdpattern.h"
#include "pattern_index_reader.h"

#include <map>
#include <string>
#include <vector>

namespace AVBased {

class CQXDvdPattern final : public IDVDPattern {
public:
    CQXDvdPattern();
    ~CQXDvdPattern();
    CQXDvdPattern(const CQXDvdPattern&) = delete;
    CQXDvdPattern& operator=(const CQXDvdPattern&) = delete;

    DVDPatternInfo* LoadPattern(const char* id) override;
    uint8_t SetTemplateFolder(const char* folder) override;
    PatternIDList* GetPatternList() override;
    CommonButtonsInfo* LoadCommonButtons() override;

private:
    void FreeAll();
    void ReadIndexEntry(const std::string& folder);
    void FillPattern(const PatternIndexEntry& entry, DVDPatternInfo* info);

    PatternIDList m_patternList{};
    std::vector<PatternIndexEntry> m_index;
    std::map<std::string, DVDPatternInfo*> m_cache;
    CommonButtonsInfo m_commonButtons{};
    uint8_t m_commonButtonsLoaded = 0;
    std::string m_rootFolder;    // ends in a separator once set
    std::string m_currentFolder; // the folder being read during a call; empty between calls
};

} // namespace AVBased
