/*
 * Reads a template's "Pattern.xml" into a PatternIndexEntry. It loads the file and requires a
 * "DVDPattern" root. It fills the shared colour, name and thumbnail fields from the "Common"
 * child, then fills entry->menus from each "MenuProperty" child whose menu_type is 0 to 3. Each
 * part runs inside ReadStep, so an inner failure surfaces with that part's text, and every file
 * name is resolved against the template folder by JoinPath.
 */
#include "pattern_index_reader.h"

#include "base_exception.h"
#include "xml_values.h"

#include <tinyxml.h>

namespace AVBased {

namespace {

// A missing attribute gives an empty string, since a std::string cannot be built from a null
// pointer.
std::string TextOf(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? text : "";
}

void ReadCommon(const TiXmlElement* common, const std::string& folder, PatternIndexEntry* entry)
{
    entry->open_cartoon_permission = FlagAttr(common, "open_cartoon_permission");
    entry->son_video_full = FlagAttr(common, "son_video_full");
    entry->name = TextOf(common, "name");
    entry->guid = TextOf(common, "guid");
    entry->Color_R = IntAttr(common, "Color_R", 255);
    entry->Color_G = IntAttr(common, "Color_G", 255);
    entry->Color_B = IntAttr(common, "Color_B", 255);
    entry->Color_A = IntAttr(common, "Color_A", 255);
    // The attribute may be null; JoinPath then returns an empty path.
    entry->thumbnail1 = JoinPath(folder, common->Attribute("thumbnail1"));
    entry->thumbnail2 = JoinPath(folder, common->Attribute("thumbnail2"));
}

void ReadMenuProperty(const TiXmlElement* element, const std::string& folder, MenuPropertyInfo* menu)
{
    menu->open_cartoon_existance = FlagAttr(element, "open_cartoon_existance");
    menu->parallel_permission = FlagAttr(element, "parallel_permission");
    // Throws when there is no ScreenPropotion child at all. Children without a propotion are
    // skipped, values other than 0 and 1 are ignored, and a later child of the same proportion
    // overwrites an earlier one.
    RequiredChild(element, "ScreenPropotion");
    for (const TiXmlElement* screen = element->FirstChildElement("ScreenPropotion"); screen;
         screen = screen->NextSiblingElement("ScreenPropotion")) {
        if (!HasAttr(screen, "propotion"))
            continue;
        int32_t proportion = IntAttr(screen, "propotion");
        if (proportion == 0)
            menu->desc4x3 = JoinPath(folder, screen->Attribute("descUrl"));
        else if (proportion == 1)
            menu->desc16x9 = JoinPath(folder, screen->Attribute("descUrl"));
    }
}

} // namespace

void ReadPatternIndex(const std::string& folder, PatternIndexEntry* entry)
{
    // folder must already end in a separator; none is added here.
    std::string path = folder + "Pattern.xml";
    TiXmlDocument document;
    std::string why;
    if (!LoadXml(&document, path, &why))
        KALVO_THROW(KALVO_ERR_FAILED, KalvoBased::StringFormat("can not load xml file: %s", why.c_str()),
                    kPatternSource);
    const TiXmlElement* root = RequiredChild(&document, "DVDPattern");
    ReadStep("can not read pattern xml common property",
             [&] { ReadCommon(RequiredChild(root, "Common"), folder, entry); });
    for (const TiXmlElement* element = root->FirstChildElement("MenuProperty"); element;
         element = element->NextSiblingElement("MenuProperty")) {
        if (!HasAttr(element, "menu_type"))
            continue;
        int32_t kind = IntAttr(element, "menu_type");
        // Out-of-range kinds are skipped so the value can index menus[4].
        if (kind < 0 || kind > 3)
            continue;
        // A later element of the same kind replaces the earlier one.
        MenuPropertyInfo menu;
        ReadStep("can not read pattern xml menu property", [&] { ReadMenuProperty(element, folder, &menu); });
        entry->menus[kind] = menu;
    }
}

} // namespace AVBased
