/*
 * Builds the project XML text from the flat DiscProjectData view. FormatProjectXml creates the
 * ProjectConfigure root and writes BaseInfo, VMGM and Title in that order, the layout the reader
 * checks. Each count attribute is written before the elements it counts, and the loops read
 * exactly that many entries from the view's arrays. Numbers become decimal text and times become
 * whole numbers; an element that cannot be added, or a time out of range, throws a "can not write"
 * message. The finished document goes through PrepareXmlForWriting and is printed with four-space
 * indents into the returned string.
 */
#include "project_writer.h"

#include "base_exception.h"
#include "project_model.h"
#include "xml_document.h"

#include <cinttypes>
#include <cmath>
#include <tinyxml.h>

namespace AVBased {

namespace {

// Same source tag as the reader.
const char* const kSource = "DiscProject\\CDiscProject";

[[noreturn]] void Fail(const char* message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

void SetNumber(TiXmlElement* element, const char* name, int64_t value)
{
    // Every field, signed or unsigned up to 32 bits, fits int64_t, so PRId64 prints it unchanged;
    // a uint32_t of 4294967295 stays that number.
    element->SetAttribute(name, KalvoBased::StringFormat("%" PRId64, value).c_str());
}

// Times are written as whole numbers, cut toward zero; one past what the
// file holds refuses the file rather than writing a number it never had.
void SetTime(TiXmlElement* element, const char* name, double value)
{
    // Non-finite times are written as 0, the value the reader also gives them.
    if (!std::isfinite(value)) {
        SetNumber(element, name, 0);
        return;
    }
    // A finite time that TimeFits rejects fails the whole write instead of being clamped.
    if (!TimeFits(value))
        Fail("can not write time");
    // Example: 12.9 writes "12" and -3.7 writes "-3". The reader truncates again, so a written
    // time reads back the same.
    SetNumber(element, name, static_cast<int64_t>(std::trunc(value)));
}

TiXmlElement* AddChild(TiXmlNode* parent, const char* name, const char* failMessage)
{
    // LinkEndChild takes ownership of the new element; a null or non-element result becomes the
    // given failure.
    TiXmlNode* node = parent->LinkEndChild(new TiXmlElement(name));
    if (!node || !node->ToElement())
        Fail(failMessage);
    return node->ToElement();
}

void WriteButton(TiXmlElement* group, const DiscButton& button)
{
    TiXmlElement* element = AddChild(group, "Button", "can not write button");
    TiXmlElement* position = AddChild(element, "position", "can not write button");
    SetNumber(position, "x0", button.x0);
    SetNumber(position, "y0", button.y0);
    SetNumber(position, "xd", button.xd);
    SetNumber(position, "yd", button.yd);
    TiXmlElement* function = AddChild(element, "FunDescribe", "can not write button");
    SetNumber(function, "function", button.function);
    SetNumber(function, "vtsID", button.vtsID);
    SetNumber(function, "isMenu", button.isMenu);
    SetNumber(function, "langID", button.langID);
    SetNumber(function, "pgcID", button.pgcID);
    SetNumber(function, "chapterID", button.chapterID);
}

void WriteMenuPgc(TiXmlElement* language, const DiscMenuPGC& pgc)
{
    TiXmlElement* element = AddChild(language, "MenuPGC", "can not write menu pgc");
    element->SetAttribute("cartoonSeix", pgc.cartoonSeix);
    element->SetAttribute("seixPath", pgc.seixPath);
    TiXmlElement* group = AddChild(element, "BtnGroup", "can not write button group");
    group->SetAttribute("norPath", pgc.norPath);
    group->SetAttribute("helPath", pgc.helPath);
    group->SetAttribute("selPath", pgc.selPath);
    SetTime(group, "start", pgc.start);
    SetTime(group, "end", pgc.end);
    // The count attribute comes before the Button elements, and exactly that many buttons are read
    // from the array.
    SetNumber(group, "buttonCount", pgc.buttonCount);
    for (uint32_t i = 0; i < pgc.buttonCount; ++i)
        WriteButton(group, pgc.buttons[i]);
}

void WriteLanguage(TiXmlElement* parent, const char* language, uint8_t count, const DiscMenuPGC* pgcs)
{
    TiXmlElement* element = AddChild(parent, "Language", "can not write lang menu");
    element->SetAttribute("lang", language);
    // pgcCount comes from the view's 8-bit count, so it is at most 255, the reader's limit too.
    SetNumber(element, "pgcCount", count);
    for (uint32_t i = 0; i < count; ++i)
        WriteMenuPgc(element, pgcs[i]);
}

void WriteBaseInfo(TiXmlElement* root, const DiscProjectData& data)
{
    TiXmlElement* element = AddChild(root, "BaseInfo", "can not write basic info");
    SetNumber(element, "menumode", data.menumode);
    SetNumber(element, "createMode", data.createMode);
    SetNumber(element, "navMode", data.navMode);
    SetNumber(element, "optimize", data.optimize);
    SetNumber(element, "MaxRunningTaskNUM", data.MaxRunningTaskNUM);
    SetNumber(element, "CoreCpuCount", data.CoreCpuCount);
    SetNumber(element, "burnSpeed", data.burnSpeed);
    element->SetAttribute("outPutPath", data.outPutPath);
    element->SetAttribute("profilePath", data.profilePath);
    element->SetAttribute("discLable", data.discLable);
    element->SetAttribute("cdRomName", data.cdRomName);
}

void WriteVmgm(TiXmlElement* root, const DiscProjectData& data)
{
    TiXmlElement* element = AddChild(root, "VMGM", "can not write vmgm");
    // FPCNavMode is always written, though the reader also accepts a file without it.
    TiXmlElement* fpc = AddChild(element, "FPCNavMode", "can not write vmgm");
    SetNumber(fpc, "fpc", data.FPCNavMode);
    WriteLanguage(element, data.vmgmLanguage, data.vmgmMenuPgcCount, data.vmgmMenuPgcs);
}

// Every title program chain is written with its real count.
void WriteTitlePgcs(TiXmlElement* subTitle, const DiscTitle& title)
{
    TiXmlElement* element = AddChild(subTitle, "TitlePGC", "can not write title pgc");
    SetNumber(element, "TitlePGCCount", title.titlePgcCount);
    for (uint32_t i = 0; i < title.titlePgcCount; ++i) {
        const DiscTitlePGC& pgc = title.titlePgcs[i];
        TiXmlElement* source = AddChild(element, "SourceDescribe", "can not write title pgc");
        SetNumber(source, "cellCount", pgc.cellCount);
        source->SetAttribute("seixPath", pgc.seixPath);
        for (uint32_t c = 0; c < pgc.cellCount; ++c) {
            TiXmlElement* cell = AddChild(source, "CellStart", "can not write title pgc");
            // Cell-ID is always -1; the reader reads only the time attribute of a CellStart.
            SetNumber(cell, "Cell-ID", -1);
            SetTime(cell, "time", pgc.cellStarts[c]);
        }
    }
}

void WriteTitles(TiXmlElement* root, const DiscProjectData& data)
{
    TiXmlElement* element = AddChild(root, "Title", "can not write title");
    SetNumber(element, "TitleCount", data.titleCount);
    for (uint32_t i = 0; i < data.titleCount; ++i) {
        const DiscTitle& title = data.titles[i];
        TiXmlElement* subTitle = AddChild(element, "SubTitle", "can not write subtitle");
        // TitleID counts from 1. The reader does not read it and matches titles by their order.
        SetNumber(subTitle, "TitleID", i + 1);
        TiXmlElement* menu = AddChild(subTitle, "TitleMenu", "can not write title menu");
        WriteLanguage(menu, title.menuLanguage, title.menuPgcCount, title.menuPgcs);
        WriteTitlePgcs(subTitle, title);
    }
}

} // namespace

std::string FormatProjectXml(const DiscProjectData& data)
{
    TiXmlDocument document;
    // A failure to add the root reports the base-info message.
    TiXmlElement* root = AddChild(&document, "ProjectConfigure", "can not write basic info");
    WriteBaseInfo(root, data);
    WriteVmgm(root, data);
    WriteTitles(root, data);
    std::string why;
    // PrepareXmlForWriting may refuse the document; its reason is appended to the failure text.
    if (!KalvoBased::PrepareXmlForWriting(&document, &why))
        KALVO_THROW(KALVO_ERR_FAILED, "can not write the project: " + why, kSource);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    // The printer writes into memory; the text is only returned, not saved to a file here.
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace AVBased
