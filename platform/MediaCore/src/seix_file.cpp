/*
 * Reads and writes a seix timeline as XML through TinyXML. ParseSeix checks the root element and
 * version, then fills a SeixTimeline from the root attributes, the first audioFile child and each
 * segment with its clip, media format words and effect, overlay or element children. The Reader
 * helpers give a default for a missing attribute and throw through Bad for text that is no valid
 * number or lies out of range, so a bad file yields an exception rather than a timeline.
 * FormatSeix builds the same tree the other way round, always stamping kSeixVersion, and
 * LoadSeixFile and SaveSeixFile join the two to whole-file reading and replacing writes.
 */
#include "seix_file.h"

#include "base_exception.h"
#include "xml_document.h"
#include "file_replace.h"
#include "kmmediaselection.h"
#include "number_text.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace MediaCore {

namespace {

const char* const kSource = "MediaCore\\Seix";

// Every read error ends here with a KALVO_ERR_BAD_FILE exception whose message names the path and
// the reason; it never returns.
[[noreturn]] void Bad(const std::string& path, const std::string& why)
{
    KALVO_THROW(KALVO_ERR_BAD_FILE, "Bad seix file " + path + ": " + why, kSource);
}

// Holds only a reference to the path, so a Reader must not outlive the string it was built from.
struct Reader {
    const std::string& path;

    // A missing attribute returns `fallback` without checking it against low and high. Otherwise
    // the text must be a whole base-10 number: "12px" fails because `end` stops at 'p', and
    // x="40000" fails against the int16 limits the overlay reader passes.
    int64_t Integer(const TiXmlElement* e, const char* name, int64_t fallback, int64_t low, int64_t high) const
    {
        const char* text = e->Attribute(name);
        if (!text)
            return fallback;
        // strtoll sets errno only on overflow, so a stale ERANGE left by an earlier call would
        // reject a valid number without this reset.
        errno = 0;
        char* end = nullptr;
        long long value = strtoll(text, &end, 10);
        if (end == text || *end || errno == ERANGE || value < low || value > high)
            Bad(path, std::string("<") + e->Value() + "> " + name + "=\"" + KalvoBased::EchoValue(text) +
                          "\" is not a valid number");
        return value;
    }
    // The range check makes the narrowing cast lossless for parsed values.
    int32_t Int(const TiXmlElement* e, const char* name, int32_t fallback) const
    {
        return static_cast<int32_t>(Integer(e, name, fallback, INT32_MIN, INT32_MAX));
    }
    double Real(const TiXmlElement* e, const char* name, double fallback) const
    {
        const char* text = e->Attribute(name);
        if (!text)
            return fallback;
        // "nan" and "inf" are no numbers a timeline can use.
        std::optional<double> value = ParseNumber(text);
        if (!value || !std::isfinite(*value))
            Bad(path, std::string("<") + e->Value() + "> " + name + "=\"" + KalvoBased::EchoValue(text) +
                          "\" is not a number");
        return *value;
    }
    // Tells a missing attribute (nullopt) from an empty one (empty string), which lets the
    // optional fields keep their absence through a load and save.
    std::optional<std::string> Text(const TiXmlElement* e, const char* name) const
    {
        const char* text = e->Attribute(name);
        if (!text)
            return std::nullopt;
        return std::string(text);
    }
    // A list of exactly `count` integers separated by blanks.
    template <typename T>
    void Ints(const TiXmlElement* e, const char* name, T* out, int count, int64_t low, int64_t high) const
    {
        const char* text = e->Attribute(name);
        if (!text)
            return;
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        for (int i = 0; i < count; ++i) {
            long long value;
            if (!(in >> value) || value < low || value > high)
                Bad(path, std::string("<") + e->Value() + "> " + name + " needs " + std::to_string(count) +
                              " numbers");
            out[i] = static_cast<T>(value);
        }
        std::string rest;
        if (in >> rest)
            Bad(path, std::string("<") + e->Value() + "> " + name + " has more than " + std::to_string(count) +
                          " numbers");
    }
};

// `src` is required, `via` defaults to 12 and `end` defaults to -1. Only the start is checked for
// sign, and only after every attribute has been read.
void ReadClip(const Reader& r, const TiXmlElement* e, SeixClip* c)
{
    c->via = r.Int(e, "via", 12);
    auto source = r.Text(e, "src");
    if (!source)
        Bad(r.path, "a <clip> has no src");
    c->source = *source;
    c->importer = r.Text(e, "importer");
    c->audioSource = r.Text(e, "audioSrc");
    c->audioImporter = r.Text(e, "audioImporter");
    c->audioLoop = r.Int(e, "audioLoop", 0);
    c->startMs = r.Int(e, "start", 0);
    c->endMs = r.Int(e, "end", -1);
    // These lists accept any int32 value; no further limits apply here.
    r.Ints(e, "crop", c->crop, 4, INT32_MIN, INT32_MAX);
    r.Ints(e, "reserved", c->reserved, 2, INT32_MIN, INT32_MAX);
    r.Ints(e, "pad", c->pad, 4, INT32_MIN, INT32_MAX);
    r.Ints(e, "trailing", c->trailing, 2, INT32_MIN, INT32_MAX);
    if (c->startMs < 0)
        Bad(r.path, "a clip starts before 0");
}

// Unlike a clip, an overlay without `src` gets an empty source. A missing `w` or `h` defaults to
// 0xFFFF, the top of its range.
void ReadOverlay(const Reader& r, const TiXmlElement* e, SeixOverlay* o)
{
    o->source = r.Text(e, "src").value_or("");
    o->markup = r.Text(e, "markup");
    o->marker = r.Int(e, "marker", -1);
    o->layer = r.Int(e, "layer", 0);
    o->x = static_cast<int16_t>(r.Integer(e, "x", 0, INT16_MIN, INT16_MAX));
    o->y = static_cast<int16_t>(r.Integer(e, "y", 0, INT16_MIN, INT16_MAX));
    o->kind = r.Int(e, "kind", 3);
    o->width = static_cast<uint16_t>(r.Integer(e, "w", 0xFFFF, 0, 0xFFFF));
    o->height = static_cast<uint16_t>(r.Integer(e, "h", 0xFFFF, 0, 0xFFFF));
    o->extraPath1 = r.Text(e, "extra1").value_or("");
    o->extraPath2 = r.Text(e, "extra2").value_or("");
    o->left = r.Int(e, "left", 0);
    o->top = r.Int(e, "top", 0);
    o->startMs = r.Int(e, "startMs", 0);
    o->endMs = r.Int(e, "endMs", 0);
    o->startAlpha = r.Int(e, "startAlpha", 0);
    o->endAlpha = r.Int(e, "endAlpha", 0);
}

void ReadSegment(const Reader& r, const TiXmlElement* e, SeixSegment* s)
{
    s->volume = r.Real(e, "volume", 1.0);
    s->deinterlace = r.Int(e, "deinterlace", 0) != 0;
    s->fadeInMs = r.Int(e, "fadeIn", 0);
    s->fadeOutMs = r.Int(e, "fadeOut", 0);
    // Either attribute turns the audio range on, and the one left out then reads as 0.
    if (e->Attribute("rangeStart") || e->Attribute("rangeEnd")) {
        s->hasAudioRange = true;
        s->audioRangeStartMs = r.Int(e, "rangeStart", 0);
        s->audioRangeEndMs = r.Int(e, "rangeEnd", 0);
    }
    // Only the first <clip> is read; any later ones are ignored.
    const TiXmlElement* clip = e->FirstChildElement("clip");
    if (!clip)
        Bad(r.path, "a <segment> has no <clip>");
    ReadClip(r, clip, &s->clip);
    if (const TiXmlElement* format = e->FirstChildElement("mediaFormat")) {
        s->hasMediaFormat = true;
        // The range spans both signed and unsigned 32-bit values, so a word written from either
        // kind reads back before the cast to the array's type.
        r.Ints(format, "words", s->mediaFormat, 10, INT32_MIN, UINT32_MAX);
    }
    // Walks every child in document order, so effects, overlays and empty elements keep their
    // relative order. The clip, mediaFormat and unknown children fall to `continue`. Each kept
    // child takes its handle from the `element` attribute, which defaults to 0.
    for (const TiXmlElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        std::string name = child->Value();
        SeixElement element;
        if (name == "effect") {
            element.kind = SeixElement::kEffect;
            element.effectName = r.Text(child, "name").value_or("");
            for (const TiXmlElement* p = child->FirstChildElement("p"); p; p = p->NextSiblingElement("p"))
                element.params.emplace_back(r.Text(p, "n").value_or(""), r.Text(p, "v").value_or(""));
        } else if (name == "overlay") {
            element.kind = SeixElement::kOverlay;
            ReadOverlay(r, child, &element.overlay);
        } else if (name == "element") {
            element.kind = SeixElement::kEmpty;
        } else {
            continue;
        }
        element.handle = r.Int(child, "element", 0);
        s->elements.push_back(std::move(element));
    }
}

// The inverse of Reader::Ints: {1, 2, 3, 4} gives "1 2 3 4", and a count of 0 gives "".
template <typename T>
std::string Join(const T* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(values[i]);
    return text;
}

// An absent value writes no attribute, so Text reads nullopt again. An empty string is still
// written and reads back as empty.
void SetOptional(TiXmlElement* e, const char* name, const std::optional<std::string>& value)
{
    if (value)
        e->SetAttribute(name, *value);
}

// Returns a new element for the caller to link into the document. Empty extra paths are left out,
// which reads back as empty through value_or. `src` is always written.
TiXmlElement* WriteOverlay(const SeixElement& element)
{
    const SeixOverlay& o = element.overlay;
    auto* e = new TiXmlElement("overlay");
    e->SetAttribute("element", element.handle);
    e->SetAttribute("src", o.source);
    SetOptional(e, "markup", o.markup);
    e->SetAttribute("marker", o.marker);
    e->SetAttribute("layer", o.layer);
    e->SetAttribute("x", o.x);
    e->SetAttribute("y", o.y);
    e->SetAttribute("kind", o.kind);
    e->SetAttribute("w", o.width);
    e->SetAttribute("h", o.height);
    if (!o.extraPath1.empty())
        e->SetAttribute("extra1", o.extraPath1);
    if (!o.extraPath2.empty())
        e->SetAttribute("extra2", o.extraPath2);
    e->SetAttribute("left", o.left);
    e->SetAttribute("top", o.top);
    e->SetAttribute("startMs", o.startMs);
    e->SetAttribute("endMs", o.endMs);
    e->SetAttribute("startAlpha", o.startAlpha);
    e->SetAttribute("endAlpha", o.endAlpha);
    return e;
}

} // namespace

// `path` is used only in error messages. The version must be present and at least 1; no upper
// bound is checked.
SeixTimeline ParseSeix(const std::string& text, const std::string& path)
{
    TiXmlDocument doc;
    std::string why;
    if (!KalvoBased::ParseXmlDocument(&doc, text, &why))
        Bad(path, why);
    const TiXmlElement* root = doc.RootElement();
    if (!root || strcmp(root->Value(), "seix") != 0)
        Bad(path, "the root element is not <seix>");
    Reader r{path};
    if (r.Int(root, "version", 0) < 1)
        Bad(path, "no format version");
    SeixTimeline t;
    t.type = r.Int(root, "type", 0);
    // The third size value is read only when width or height is present.
    if (root->Attribute("outWidth") || root->Attribute("outHeight")) {
        t.hasOutputSize = true;
        t.outputSize[0] = r.Int(root, "outWidth", 0);
        t.outputSize[1] = r.Int(root, "outHeight", 0);
        t.outputSize[2] = r.Int(root, "outReserved", 0);
    }
    if (root->Attribute("frameRate")) {
        t.hasFrameRate = true;
        t.frameRate = r.Real(root, "frameRate", 0.0);
    }
    // Only the first audioFile is read; a missing path becomes empty.
    if (const TiXmlElement* audio = root->FirstChildElement("audioFile")) {
        SeixAudioFile file;
        file.path = r.Text(audio, "path").value_or("");
        file.importer = r.Text(audio, "importer");
        file.loop = r.Int(audio, "loop", 0);
        t.audioFile = file;
    }
    // Other root children are ignored.
    for (const TiXmlElement* e = root->FirstChildElement("segment"); e; e = e->NextSiblingElement("segment")) {
        SeixSegment segment;
        ReadSegment(r, e, &segment);
        t.segments.push_back(std::move(segment));
    }
    return t;
}

std::string FormatSeix(const SeixTimeline& t)
{
    TiXmlDocument doc;
    // Each node made with new belongs to the document once linked, so it is freed with `doc`,
    // including when the throw below leaves this function.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("seix");
    doc.LinkEndChild(root);
    root->SetAttribute("version", kSeixVersion);
    root->SetAttribute("type", t.type);
    if (t.hasOutputSize) {
        root->SetAttribute("outWidth", t.outputSize[0]);
        root->SetAttribute("outHeight", t.outputSize[1]);
        root->SetAttribute("outReserved", t.outputSize[2]);
    }
    if (t.hasFrameRate)
        root->SetAttribute("frameRate", NumberText(t.frameRate));
    if (t.audioFile) {
        auto* audio = new TiXmlElement("audioFile");
        audio->SetAttribute("path", t.audioFile->path);
        SetOptional(audio, "importer", t.audioFile->importer);
        audio->SetAttribute("loop", t.audioFile->loop);
        root->LinkEndChild(audio);
    }
    for (const SeixSegment& s : t.segments) {
        auto* segment = new TiXmlElement("segment");
        // Volume, deinterlace and the fades are always written, even at their defaults, so a saved
        // file states every value.
        segment->SetAttribute("volume", NumberText(s.volume));
        segment->SetAttribute("deinterlace", s.deinterlace ? 1 : 0);
        segment->SetAttribute("fadeIn", s.fadeInMs);
        segment->SetAttribute("fadeOut", s.fadeOutMs);
        if (s.hasAudioRange) {
            segment->SetAttribute("rangeStart", s.audioRangeStartMs);
            segment->SetAttribute("rangeEnd", s.audioRangeEndMs);
        }
        const SeixClip& c = s.clip;
        auto* clip = new TiXmlElement("clip");
        clip->SetAttribute("via", c.via);
        clip->SetAttribute("src", c.source);
        SetOptional(clip, "importer", c.importer);
        SetOptional(clip, "audioSrc", c.audioSource);
        SetOptional(clip, "audioImporter", c.audioImporter);
        clip->SetAttribute("audioLoop", c.audioLoop);
        clip->SetAttribute("start", c.startMs);
        clip->SetAttribute("end", c.endMs);
        // The four lists are always written, zeros included, and read back through Reader::Ints.
        clip->SetAttribute("crop", Join(c.crop, 4));
        clip->SetAttribute("reserved", Join(c.reserved, 2));
        clip->SetAttribute("pad", Join(c.pad, 4));
        clip->SetAttribute("trailing", Join(c.trailing, 2));
        segment->LinkEndChild(clip);
        if (s.hasMediaFormat) {
            auto* format = new TiXmlElement("mediaFormat");
            format->SetAttribute("words", Join(s.mediaFormat, 10));
            segment->LinkEndChild(format);
        }
        for (const SeixElement& element : s.elements) {
            if (element.kind == SeixElement::kOverlay) {
                segment->LinkEndChild(WriteOverlay(element));
                continue;
            }
            // Every kind that is neither an overlay nor an effect is written as <element>,
            // carrying only its handle.
            auto* e = new TiXmlElement(element.kind == SeixElement::kEffect ? "effect" : "element");
            e->SetAttribute("element", element.handle);
            if (element.kind == SeixElement::kEffect) {
                e->SetAttribute("name", element.effectName);
                for (const auto& [name, value] : element.params) {
                    auto* p = new TiXmlElement("p");
                    p->SetAttribute("n", name);
                    p->SetAttribute("v", value);
                    e->LinkEndChild(p);
                }
            }
            segment->LinkEndChild(e);
        }
        root->LinkEndChild(segment);
    }
    std::string why;
    // A failure here is reported as KALVO_ERR_FAILED, not as a bad file.
    if (!KalvoBased::PrepareXmlForWriting(&doc, &why))
        KALVO_THROW(KALVO_ERR_FAILED, "can not write the timeline: " + why, kSource);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    doc.Accept(&printer);
    return printer.Str();
}

SeixTimeline LoadSeixFile(const std::string& path)
{
    return ParseSeix(KalvoBased::ReadWholeFile(path, kSource), path);
}

void SaveSeixFile(const SeixTimeline& timeline, const std::string& path)
{
    // FormatSeix runs before the write begins, so a formatting exception leaves the existing file
    // untouched.
    KalvoBased::WriteFileReplacing(path, FormatSeix(timeline), kSource);
}

// Parses the name as a media selection and compares the last five characters of its path with
// ".seix" case-insensitively: "Show.SEIX" is true, and "x.sei" is false because it is too short.
bool IsSeixName(const std::string& name)
{
    CKMMediaSelection selection;
    selection.Parse(name);
    const std::string& path = selection.Path();
    if (path.size() < 5)
        return false;
    std::string ext = path.substr(path.size() - 5);
    for (char& c : ext)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext == ".seix";
}

} // namespace MediaCore
