/*
 * Builds and writes the spumux XML for one menu. FillSpuDescription turns a menu's three pictures,
 * its time range and its buttons into an SpuDesc made of strings. SaveSpuDescription writes that
 * description with TinyXML as subpictures, stream, spu and button elements. An empty string leaves
 * its attribute out, so fields this file never fills, such as transparent or autooutline, are
 * absent from the output.
 */
#include "spu_description.h"

#include "base_exception.h"
#include "cutils.h"
#include "sysutils.h"

#include <tinyxml.h>

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CSpumux";

void SetIfNotEmpty(TiXmlElement* element, const char* name, const std::string& value)
{
    if (!value.empty())
        element->SetAttribute(name, value.c_str());
}

} // namespace

// Assigning a fresh value empties every string and sets buttonCount back to 0.
void SpuDesc::Reset()
{
    *this = SpuDesc();
}

// The 37th button is refused, and buttonCount stays at 36.
void SpuDesc::AddButton(const SpuButton& button)
{
    if (buttonCount >= kMaxButtons)
        KALVO_THROW(KALVO_ERR_FAILED, "War: Spumux-xml, add button-group failed", kSource);
    buttons[buttonCount++] = button;
}

void FillSpuDescription(const SpuMenuSource& menu, SpuDesc* desc)
{
    // The reset comes first, so a throw below never leaves the previous menu's values in desc.
    desc->Reset();
    if (!menu.norPath || !menu.helPath || !menu.selPath)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // The casts drop fractions of a millisecond: 1500.9 becomes 1500.
    int64_t start = static_cast<int64_t>(menu.start);
    int64_t end = static_cast<int64_t>(menu.end);
    // start 0 with end -1 is kept as an open range, and start 2000 with end 5000 is kept too.
    // start 5000 with end 2000 fails the test and falls back to "0" and "-1".
    if (start >= 0 && (start < end || end == -1)) {
        desc->start = FormatTimeCode(start);
        desc->end = FormatTimeCode(end);
    } else {
        desc->start = "0";
        desc->end = "-1";
    }
    for (const char* picture : {menu.norPath, menu.helPath, menu.selPath}) {
        if (!KalvoBased::file_exists(picture))
            KALVO_THROW(KALVO_ERR_FAILED, "War: Specify file not exist", kSource);
    }
    desc->image = menu.norPath;
    desc->highlight = menu.helPath;
    desc->select = menu.selPath; // the third picture is the selected state
    desc->force = "yes";
    desc->xoffset = "0";
    desc->yoffset = "0";
    // buttonCount is a uint8_t, so up to 255 can arrive here; AddButton throws once the 37th is
    // added.
    int count = menu.buttonCount;
    if (count > 0 && !menu.buttons)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // Buttons are named 1 to count, the numbers that the neighbour links and the player's button
    // register use.
    for (int i = 1; i <= count; ++i) {
        const DiscButton& b = menu.buttons[i - 1];
        SpuButton button;
        button.name = std::to_string(i);
        button.x0 = std::to_string(b.x0);
        button.y0 = std::to_string(b.y0);
        button.x1 = std::to_string(b.xd);
        button.y1 = std::to_string(b.yd);
        // up and left share one neighbour, and down and right share the other.
        std::string previous = std::to_string(DiscButtonNeighbour(i, count, false));
        std::string next = std::to_string(DiscButtonNeighbour(i, count, true));
        button.up = button.left = previous;
        button.down = button.right = next;
        desc->AddButton(button);
    }
}

bool SaveSpuDescription(const SpuDesc& desc, const std::string& path)
{
    TiXmlDocument document;
    // TinyXML owns each linked child, so every new element here is freed with document.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* subpictures = new TiXmlElement("subpictures");
    document.LinkEndChild(subpictures);
    auto* stream = new TiXmlElement("stream");
    subpictures->LinkEndChild(stream);
    auto* spu = new TiXmlElement("spu");
    stream->LinkEndChild(spu);
    SetIfNotEmpty(spu, "start", desc.start);
    // "-1" stands for no end, so no end attribute is written and the subpicture stays up.
    if (desc.end != "-1")
        SetIfNotEmpty(spu, "end", desc.end);
    SetIfNotEmpty(spu, "image", desc.image);
    SetIfNotEmpty(spu, "highlight", desc.highlight);
    SetIfNotEmpty(spu, "select", desc.select);
    SetIfNotEmpty(spu, "transparent", desc.transparent);
    SetIfNotEmpty(spu, "force", desc.force);
    SetIfNotEmpty(spu, "autooutline", desc.autooutline);
    SetIfNotEmpty(spu, "outlinewidth", desc.outlinewidth);
    SetIfNotEmpty(spu, "autoorder", desc.autoorder);
    SetIfNotEmpty(spu, "xoffset", desc.xoffset);
    SetIfNotEmpty(spu, "yoffset", desc.yoffset);
    for (int i = 0; i < desc.buttonCount; ++i) {
        const SpuButton& b = desc.buttons[i];
        auto* button = new TiXmlElement("button");
        SetIfNotEmpty(button, "name", b.name);
        SetIfNotEmpty(button, "x0", b.x0);
        SetIfNotEmpty(button, "y0", b.y0);
        SetIfNotEmpty(button, "x1", b.x1);
        SetIfNotEmpty(button, "y1", b.y1);
        SetIfNotEmpty(button, "up", b.up);
        SetIfNotEmpty(button, "down", b.down);
        SetIfNotEmpty(button, "left", b.left);
        SetIfNotEmpty(button, "right", b.right);
        spu->LinkEndChild(button);
    }
    return document.SaveFile(path.c_str());
}

} // namespace AVBased
