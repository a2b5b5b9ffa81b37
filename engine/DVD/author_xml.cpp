// The dvdauthor XML text of an authoring description.
#include "author_desc.h"

#include "base_exception.h"

#include <tinyxml.h>

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CAuthor";

// An empty value writes no attribute at all, rather than an empty one.
void SetIfAny(TiXmlElement* element, const char* name, const std::string& value)
{
    if (!value.empty())
        element->SetAttribute(name, value.c_str());
}

TiXmlElement* Add(TiXmlNode* parent, const char* name)
{
    // LinkEndChild gives the new element to its parent, so the document frees it. The result is
    // returned for chaining.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlNode* parent, const char* name, const std::string& text)
{
    // Empty text writes no element. A PGC without a post command therefore has no post element.
    if (text.empty())
        return;
    Add(parent, name)->LinkEndChild(new TiXmlText(text.c_str()));
}

void WriteAudio(TiXmlNode* parent, const AudioDesc& audio)
{
    TiXmlElement* element = Add(parent, "audio");
    SetIfAny(element, "lang", audio.language);
    SetIfAny(element, "format", audio.format);
    SetIfAny(element, "channels", audio.channels);
    SetIfAny(element, "samplerate", audio.sampleRate);
}

void WriteVideo(TiXmlNode* parent, const VideoDesc& video)
{
    TiXmlElement* element = Add(parent, "video");
    SetIfAny(element, "aspect", video.aspect);
    SetIfAny(element, "format", video.format);
    SetIfAny(element, "widescreen", video.widescreen);
    SetIfAny(element, "resolution", video.resolution);
}

// Cell commands are never written: dvdauthor reads <cell> only inside <vob>,
// and nothing here fills them.
void WritePgc(TiXmlNode* parent, const PgcDesc& pgc)
{
    // Inside a pgc the children are written in this order: pre, the buttons, vob, then post.
    TiXmlElement* element = Add(parent, "pgc");
    SetIfAny(element, "entry", pgc.entry);
    AddText(element, "pre", pgc.pre);
    for (const auto& [name, command] : pgc.buttons) {
        TiXmlElement* button = Add(element, "button");
        SetIfAny(button, "name", name);
        // A button with an empty command is written as an empty element that keeps only its name.
        if (!command.empty())
            button->LinkEndChild(new TiXmlText(command.c_str()));
    }
    // The vob is written only when the PGC has a video. Jump and entry PGCs have none.
    if (!pgc.video.empty()) {
        TiXmlElement* vob = Add(element, "vob");
        vob->SetAttribute("file", pgc.video.c_str());
        SetIfAny(vob, "chapters", pgc.chapters);
    }
    AddText(element, "post", pgc.post);
}

void WriteMenus(TiXmlNode* parent, const MenuDomain& menus)
{
    TiXmlElement* element = Add(parent, "menus");
    // An empty language is written as "en".
    element->SetAttribute("lang", menus.language.empty() ? "en" : menus.language.c_str());
    WriteAudio(element, menus.audio);
    WriteVideo(element, menus.video);
    for (const PgcDesc& pgc : menus.pgcs)
        WritePgc(element, pgc);
}

} // namespace

// dest and firstPlay are checked before anything is built. The root holds dest, then vmgm with its
// fpc and menus, then one titleset per entry in titleSets, each with its menus and titles.
std::string CAuthorDesc::FormatXml() const
{
    if (dest.empty())
        KALVO_THROW(KALVO_ERR_FAILED, "War: There is not specify dvd out put path", kSource);
    if (firstPlay.empty())
        KALVO_THROW(KALVO_ERR_FAILED, "War: You must be specify first-play-pgc", kSource);
    TiXmlDocument document;
    TiXmlElement* root = Add(&document, "dvdauthor");
    root->SetAttribute("dest", dest.c_str());
    TiXmlElement* vmgmElement = Add(root, "vmgm");
    AddText(vmgmElement, "fpc", firstPlay);
    WriteMenus(vmgmElement, vmgm);
    for (const TitleSet& set : titleSets) {
        TiXmlElement* titleSet = Add(root, "titleset");
        WriteMenus(titleSet, set.menus);
        TiXmlElement* titles = Add(titleSet, "titles");
        WriteAudio(titles, set.audio);
        WriteVideo(titles, set.video);
        for (const PgcDesc& pgc : set.pgcs)
            WritePgc(titles, pgc);
    }
    TiXmlPrinter printer;
    // The printer uses a two-space indent. Its text is returned as a new string, and the document
    // frees every element when the method returns.
    printer.SetIndent("  ");
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace AVBased
