// The authoring description: what the dvdauthor XML says, built from the
// engine project, the converted videos, the profile and the navigation.
#pragma once

#include "cmenumanager.h"
#include "conversion_results.h"
#include "disc_project.h"

#include <string>
#include <utility>
#include <vector>

class IProfile;
class IAudioSettings;
class IPictureSettings;

namespace AVBased {

enum TvStandard : uint8_t { TV_UNKNOWN = 0, TV_NTSC = 1, TV_PAL = 2 };

struct AudioDesc {
    std::string language;
    std::string format;
    std::string channels;
    std::string sampleRate;
};

struct VideoDesc {
    std::string format;
    std::string aspect;
    std::string widescreen;
    std::string resolution;
};

struct PgcDesc {
    std::string entry;
    std::string post;
    std::string pre;
    std::string video;
    std::string chapters;
    std::vector<std::pair<std::string, std::string>> buttons; // name, command
};

struct MenuDomain {
    std::string language;
    AudioDesc audio;
    VideoDesc video;
    std::vector<PgcDesc> pgcs;
};

struct TitleSet {
    MenuDomain menus;
    AudioDesc audio;
    VideoDesc video;
    std::vector<PgcDesc> pgcs;
};

class CAuthorDesc {
public:
    // Fills the description; throws 10021003 / 10021008 with the reason.
    void Build(const DiscProjectData* project, const ConversionResults& results, IProfile* profile,
               uint8_t tvStandard, const std::string& dest);
    void Clear();
    // The dvdauthor XML text; throws 10021008 when a required part is empty.
    std::string FormatXml() const;

    std::string dest;
    std::string firstPlay;
    MenuDomain vmgm;
    std::vector<TitleSet> titleSets;
    uint32_t menuMode = 2;
    uint8_t tvStandard = TV_UNKNOWN;
    IAudioSettings* audio = nullptr;
    IPictureSettings* picture = nullptr;
    CMenuManager navigation;

private:
    const std::string& UseLanguage(const char* given);
    AudioDesc MakeAudio();
    VideoDesc MakeVideo() const;
    std::string VideoOf(const char* seix) const;
    std::string PageVideoOf(uint8_t domain, int page, bool motion, const char* seix) const;
    void AddMenuPages(uint8_t domain, uint8_t count, const DiscMenuPGC* pages, std::vector<PgcDesc>* pgcs);
    void BuildVmgmMenus(const DiscProjectData& project);
    void BuildTitleSet(const DiscProjectData& project, uint16_t number);

    const ConversionResults* results_ = nullptr;
    std::string rememberedLanguage_;
    bool languageGiven_ = false;
};

// The TV standard named by the profile's video format: 1 NTSC, 2 PAL, 0
// neither. Throws 10021008 "War: Get DVD format failed" for a short text.
uint8_t ReadTvStandard(IProfile* profile);

// The ".seix" paths of every video the description of this project plays:
// main menu pages (and title menu pages where they are built) in modes 1
// and 2, and the title program chains.
// Each with the key its video is found under in the conversion results.
struct UsedSource {
    std::string key;  // the ".seix" for a title, MenuPageKey for a menu page
    std::string seix;
};
std::vector<UsedSource> UsedSources(const DiscProjectData& project);

} // namespace AVBased
