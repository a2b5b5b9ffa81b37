/*
 * Loads a ProjectConfigure XML file and fills a ProjectModel from it from the top down.
 * ReadProjectFile checks the root and its BaseInfo, VMGM and Title sections. The Read* helpers
 * then walk languages, menu PGCs, buttons, subtitles and cell starts, sizing each model vector
 * from its count attribute before filling it by index. Number, Byte, Word, Count and Time convert
 * attributes and refuse values that do not fit their field. Each ReadPart level catches a failure,
 * logs its full text and rethrows it with its own message over the deepest cause line, so the
 * final error names the outermost part and the innermost reason.
 */
#include "project_reader.h"

#include "base_exception.h"
#include "kalvo_log.h"
#include "xml_document.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

namespace AVBased {

namespace {

// Source tag passed with every exception thrown here; the writer uses the same text.
const char* const kSource = "DiscProject\\CDiscProject";

// A failure text is the reader's own line, then on the next line what was
// wrong and where: the deepest reason found.
std::string Cause(const std::string& message)
{
    size_t end = message.find_last_not_of('\n');
    size_t line = end == std::string::npos ? std::string::npos : message.rfind('\n', end);
    return line == std::string::npos ? std::string() : message.substr(line + 1, end - line);
}

[[noreturn]] void Fail(const std::string& message, const std::string& cause)
{
    // An empty cause leaves the message alone, so no trailing newline appears; the two-line shape
    // built here is what Cause takes apart one level up.
    KALVO_THROW(KALVO_ERR_FAILED, cause.empty() ? message : message + "\n" + cause, kSource);
}

std::string Where(const TiXmlElement* element)
{
    return KalvoBased::StringFormat("<%s> (line %d)", element->Value(), element->Row());
}

// Runs one part of the reading; any failure inside becomes `message`,
// followed by the inner cause, and the inner text goes to the log.
template <typename Body>
void ReadPart(const std::string& message, Body body)
{
    // Only CBaseException is caught. The full inner text, which may already carry several levels,
    // goes to the warning log before it is cut to its last line. Example: a missing lang attribute
    // in the second title's menu becomes "can not read title menu\n…", then "can not read
    // subtitle, cnt:3, i:1\n…", and finally "can not read title\nattribute lang of <Language>
    // (line n) is missing".
    try {
        body();
    } catch (const CBaseException& e) {
        KALVO_LOG(KALVO_LOG_WARNING, "%s", e.message().c_str());
        Fail(message, Cause(e.message()));
    }
}

// A number attribute as atoi reads it ("12x" is 12, text without digits is 0);
// a value outside [low, high] fails instead of wrapping into the field.
int64_t Number(const TiXmlElement* element, const char* name, int64_t fallback, int64_t low,
               int64_t high, const char* failMessage)
{
    const char* text = element->Attribute(name);
    // A missing attribute returns the fallback without the range check.
    if (!text)
        return fallback;
    // errno is cleared so that only an overflow in this strtoll call, and not an earlier failure,
    // is seen as ERANGE.
    errno = 0;
    // No end pointer is asked for, so leading spaces are skipped and trailing text is ignored.
    long long value = strtoll(text, nullptr, 10);
    // Example for a Byte field: "300" is above 255 and fails, and "-1" is below 0 and fails.
    // "99999999999999999999" overflows long long, sets ERANGE and fails whatever the bounds are.
    if (errno == ERANGE || value < low || value > high)
        Fail(failMessage, KalvoBased::StringFormat("attribute %s=\"%s\" of %s is out of range %lld..%lld", name,
                                                   KalvoBased::EchoValue(text).c_str(),
                                                   Where(element).c_str(), static_cast<long long>(low),
                                                   static_cast<long long>(high)));
    return value;
}

uint8_t Byte(const TiXmlElement* element, const char* name, int64_t fallback, const char* failMessage)
{
    return static_cast<uint8_t>(Number(element, name, fallback, 0, UINT8_MAX, failMessage));
}

uint32_t Word(const TiXmlElement* element, const char* name, const char* failMessage)
{
    return static_cast<uint32_t>(Number(element, name, 0, 0, UINT32_MAX, failMessage));
}

// Counts above 255 do not fit the view's fields: refused, never wrapped.
size_t Count(const TiXmlElement* element, const char* name, const char* failMessage)
{
    return static_cast<size_t>(Number(element, name, 0, 0, UINT8_MAX, failMessage));
}

double Time(const TiXmlElement* element, const char* name, const char* failMessage)
{
    const char* text = element->Attribute(name);
    // atof reads leading digits the same way Number does; a missing attribute is time 0.
    double value = text ? atof(text) : 0.0;
    // Infinite and NaN values, which atof can parse from text such as "inf", are read as 0 rather
    // than refused, the same result the writer produces for them.
    if (!std::isfinite(value))
        return 0.0;
    // Finite values must pass TimeFits, the same test the writer applies before it writes a time.
    if (!TimeFits(value))
        Fail(failMessage, KalvoBased::StringFormat("attribute %s=\"%s\" of %s is not a time the project can hold", name,
                                                   KalvoBased::EchoValue(text).c_str(), Where(element).c_str()));
    return value;
}

std::string Text(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    // A required text attribute that is absent throws with the bad-pointer code, not the
    // read-failure code; its second line is what Cause keeps.
    if (!text)
        KALVO_THROW(KALVO_ERR_BAD_POINTER,
                    KalvoBased::StringFormat("Bad pointer\nattribute %s of %s is missing", name, Where(element).c_str()),
                    kSource);
    return text;
}

const TiXmlElement* Child(const TiXmlElement* parent, const char* name, const char* failMessage)
{
    // Only the first child of that name is used; later ones with the same name are ignored.
    const TiXmlElement* child = parent->FirstChildElement(name);
    if (!child)
        Fail(failMessage, KalvoBased::StringFormat("element <%s> is missing in %s", name, Where(parent).c_str()));
    return child;
}

// The first `count` children named `name`; fewer fail with `failMessage`.
template <typename Each>
void Children(const TiXmlElement* parent, const char* name, size_t count, const char* failMessage, Each each)
{
    const TiXmlElement* child = parent->FirstChildElement(name);
    // Exactly count children are visited, extra siblings are ignored, and a count of 0 needs none.
    // With count 3 and two <Button> elements the failure reads "... holds 2 <Button> elements, its
    // count says 3".
    for (size_t i = 0; i < count; ++i) {
        if (!child)
            Fail(failMessage, KalvoBased::StringFormat("%s holds %d <%s> elements, its count says %d",
                                                       Where(parent).c_str(), static_cast<int>(i), name,
                                                       static_cast<int>(count)));
        // The callback gets the index so it can fill the model entry already sized at that
        // position.
        each(child, i);
        child = child->NextSiblingElement(name);
    }
}

void ReadButton(const TiXmlElement* element, DiscButton* button)
{
    // Position and function failures share this message; only a missing FunDescribe child has its
    // own.
    const char* fail = "can not read button";
    const TiXmlElement* position = Child(element, "position", fail);
    // Coordinates must be 0..65535; absent ones are 0.
    button->x0 = static_cast<uint16_t>(Number(position, "x0", 0, 0, UINT16_MAX, fail));
    button->y0 = static_cast<uint16_t>(Number(position, "y0", 0, 0, UINT16_MAX, fail));
    button->xd = static_cast<uint16_t>(Number(position, "xd", 0, 0, UINT16_MAX, fail));
    button->yd = static_cast<uint16_t>(Number(position, "yd", 0, 0, UINT16_MAX, fail));
    const TiXmlElement* function = Child(element, "FunDescribe", "can not read function desc");
    button->function = Word(function, "function", fail);
    // Absent byte attributes default to 0.
    button->vtsID = Byte(function, "vtsID", 0, fail);
    button->isMenu = Byte(function, "isMenu", 0, fail);
    button->langID = Byte(function, "langID", 0, fail);
    button->pgcID = Byte(function, "pgcID", 0, fail);
    button->chapterID = Byte(function, "chapterID", 0, fail);
}

void ReadMenuPgc(const TiXmlElement* element, MenuPGCModel* pgc)
{
    // All five texts are required; a missing one throws from Text.
    pgc->cartoonSeix = Text(element, "cartoonSeix");
    pgc->seixPath = Text(element, "seixPath");
    const TiXmlElement* group = Child(element, "BtnGroup", "can not read button group");
    pgc->norPath = Text(group, "norPath");
    pgc->helPath = Text(group, "helPath");
    pgc->selPath = Text(group, "selPath");
    pgc->start = Time(group, "start", "can not read button group");
    pgc->end = Time(group, "end", "can not read button group");
    size_t count = Count(group, "buttonCount", "can not read button group");
    // The vector is sized from buttonCount before Children runs, so each index handed to
    // ReadButton already exists.
    pgc->buttons.resize(count, DiscButton{});
    Children(group, "Button", count, "can not read button",
             [&](const TiXmlElement* button, size_t i) { ReadButton(button, &pgc->buttons[i]); });
}

void ReadLanguage(const TiXmlElement* element, MenuSetModel* menu)
{
    menu->language = Text(element, "lang");
    // pgcCount is refused above 255, the limit of the view's byte count fields.
    size_t count = Count(element, "pgcCount", "can not read pgc");
    menu->pgcs.resize(count);
    Children(element, "MenuPGC", count, "can not read pgc",
             [&](const TiXmlElement* pgc, size_t i) { ReadMenuPgc(pgc, &menu->pgcs[i]); });
}

void ReadBaseInfo(const TiXmlElement* element, BaseInfoModel* info)
{
    const char* fail = "can not read base info";
    info->menumode = Word(element, "menumode", fail);
    info->createMode = Word(element, "createMode", fail);
    info->navMode = Word(element, "navMode", fail);
    info->optimize = Word(element, "optimize", fail);
    // The task and CPU counts default to 1 when absent; the other numbers default to 0.
    info->MaxRunningTaskNUM = Byte(element, "MaxRunningTaskNUM", 1, fail);
    info->CoreCpuCount = Byte(element, "CoreCpuCount", 1, fail);
    info->burnSpeed = Byte(element, "burnSpeed", 0, fail);
    // The four paths and names are required.
    info->outPutPath = Text(element, "outPutPath");
    info->profilePath = Text(element, "profilePath");
    info->discLable = Text(element, "discLable");
    info->cdRomName = Text(element, "cdRomName");
}

void ReadVmgm(const TiXmlElement* element, ProjectModel* model)
{
    // FPCNavMode is optional; without it the model keeps the FPCNavMode value it already had.
    if (const TiXmlElement* fpc = element->FirstChildElement("FPCNavMode"))
        model->FPCNavMode = Word(fpc, "fpc", "can not read vmgm");
    // The Language child is required, and ReadPart puts "can not read language" over any failure
    // inside it.
    const TiXmlElement* language = Child(element, "Language", "can not read language");
    ReadPart("can not read language", [&] { ReadLanguage(language, &model->vmgmMenu); });
}

void ReadTitlePgc(const TiXmlElement* element, TitlePGCModel* pgc)
{
    const char* fail = "can not read source desc";
    // cellCount is read first, so a bad count is reported before a missing seixPath.
    size_t cells = Count(element, "cellCount", fail);
    pgc->seixPath = Text(element, "seixPath");
    pgc->cellStarts.resize(cells);
    Children(element, "CellStart", cells, fail, [&](const TiXmlElement* cell, size_t i) {
        // Cell times are cut toward zero, as the writer writes them: "12.9" is stored as 12.0 and
        // "-3.7" as -3.0.
        pgc->cellStarts[i] = std::trunc(Time(cell, "time", fail));
    });
}

void ReadSubTitle(const TiXmlElement* element, TitleModel* title)
{
    // TitleMenu is looked up outside the inner ReadPart, so its absence fails with this message
    // directly.
    const TiXmlElement* menu = Child(element, "TitleMenu", "can not read title menu");
    ReadPart("can not read title menu", [&] {
        ReadLanguage(Child(menu, "Language", "can not read title menu"), &title->menu);
    });
    const TiXmlElement* pgcs = Child(element, "TitlePGC", "can not read title pgc");
    size_t count = Count(pgcs, "TitlePGCCount", "can not read title pgc");
    title->pgcs.resize(count);
    Children(pgcs, "SourceDescribe", count, "can not read source desc",
             [&](const TiXmlElement* pgc, size_t i) { ReadTitlePgc(pgc, &title->pgcs[i]); });
}

void ReadTitles(const TiXmlElement* element, ProjectModel* model)
{
    // TitleCount is capped at 255. Each title's failure message carries the count and the index,
    // e.g. "can not read subtitle, cnt:3, i:1".
    size_t count = Count(element, "TitleCount", "can not read title");
    model->titles.resize(count);
    const TiXmlElement* subTitle = element->FirstChildElement("SubTitle");
    for (size_t i = 0; i < count; ++i) {
        std::string fail = KalvoBased::StringFormat("can not read subtitle, cnt:%d, i:%d",
                                                    static_cast<int>(count), static_cast<int>(i));
        // Fewer <SubTitle> elements than TitleCount fail at the first missing index; extra ones
        // are ignored.
        if (!subTitle)
            Fail(fail, KalvoBased::StringFormat("%s holds %d <SubTitle> elements, TitleCount says %d",
                                                Where(element).c_str(), static_cast<int>(i), static_cast<int>(count)));
        ReadPart(fail, [&] { ReadSubTitle(subTitle, &model->titles[i]); });
        subTitle = subTitle->NextSiblingElement("SubTitle");
    }
}

} // namespace

void ReadProjectFile(const char* path, ProjectModel* model)
{
    // Failures about the file's shape use the bad-file code with "Bad Profile File" over the
    // cause; later read failures use the read-failure code.
    auto badFile = [&](const std::string& cause) {
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Bad Profile File\n" + cause, kSource);
    };
    TiXmlDocument document;
    std::string why;
    // LoadXmlDocument reports its reason in why, which becomes the cause line.
    if (!KalvoBased::LoadXmlDocument(&document, path, &why))
        badFile(why);
    const TiXmlElement* root = document.RootElement();
    if (!root)
        badFile(std::string(path) + " holds no element");
    if (std::string(root->Value()) != "ProjectConfigure")
        badFile(KalvoBased::StringFormat("the root element is <%s>, not <ProjectConfigure>", root->Value()));
    const TiXmlElement* baseInfo = root->FirstChildElement("BaseInfo");
    const TiXmlElement* vmgm = root->FirstChildElement("VMGM");
    const TiXmlElement* titles = root->FirstChildElement("Title");
    // All three sections are checked before any reading, so a file missing one leaves the model
    // untouched.
    for (auto [element, name] : {std::pair{baseInfo, "BaseInfo"}, {vmgm, "VMGM"}, {titles, "Title"}}) {
        if (!element)
            badFile(KalvoBased::StringFormat("element <%s> is missing in <ProjectConfigure>", name));
    }

    // Parts are read in the order base info, VMGM, titles, so a failure in a later part leaves the
    // earlier parts already filled in the model. Only the first two messages name the file path.
    ReadPart(KalvoBased::StringFormat("can not read base info:%s", path),
             [&] { ReadBaseInfo(baseInfo, &model->baseInfo); });
    ReadPart(KalvoBased::StringFormat("can not read vmgm:%s", path), [&] { ReadVmgm(vmgm, model); });
    ReadPart("can not read title", [&] { ReadTitles(titles, model); });
}

} // namespace AVBased
