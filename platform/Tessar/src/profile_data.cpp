/*
 * Converts between profile XML text and ProfileData. ParseProfile reads the Video, Picture, Audio
 * and Encoder elements and the Value children of <Profile>. A missing element or attribute leaves
 * that field's ProfileData default, and the whole result is then checked by Validate.
 * FormatProfile writes every field back in the same layout, so its output parses to equal data;
 * SaveToFile depends on this round trip. Faults in the file raise KALVO_ERR_BAD_FILE naming the
 * path and the reason.
 */
#include "profile_data.h"

#include "base_exception.h"
#include "xml_document.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Tessar {

namespace {

const char* const kSource = "Tessar\\Profile";
// Written into every saved file. A file without a version counts as this one; any version of 1 or
// more is accepted, and lower ones are refused.
const int32_t kFormatVersion = 1;

// Every message reads "Bad profile file <path>: <reason>".
[[noreturn]] void Bad(const std::string& path, const std::string& why)
{
    KALVO_THROW(KALVO_ERR_BAD_FILE, "Bad profile file " + path + ": " + why, kSource);
}

// Reads an integer attribute if present; anything but a whole decimal number is refused.
void ReadInt(const TiXmlElement* element, const char* name, int32_t* value, const std::string& path)
{
    // A missing element or attribute leaves *value as the caller set it, which is how defaults
    // survive a partial file.
    if (!element)
        return;
    const char* text = element->Attribute(name);
    if (!text)
        return;
    // errno is reset so that ERANGE can only come from this strtol call.
    errno = 0;
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    // "12" passes. "12abc" stops at 'a' and "" leaves end at text, so both are refused, as is
    // "3000000000", which is above INT32_MAX. strtol skips leading spaces, so " 12" is taken.
    if (end == text || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        Bad(path, std::string(element->Value()) + " " + name + "=\"" + KalvoBased::EchoValue(text) + "\" is not a number");
    *value = static_cast<int32_t>(parsed);
}

// No check happens here; Validate decides whether the text is acceptable.
void ReadText(const TiXmlElement* element, const char* name, std::string* value)
{
    if (!element)
        return;
    if (const char* text = element->Attribute(name))
        *value = text;
}

// The checks run in order and the first failure throws, so a file with several faults reports only
// the first one.
void Validate(const ProfileData& d, const std::string& path)
{
    // "NTSC" passes, "PAL" (3 characters) fails the length test, and "PAL-B" passes.
    if (d.videoFormat.size() < 4 ||
        (d.videoFormat.find("NTSC") == std::string::npos && d.videoFormat.find("PAL") == std::string::npos))
        Bad(path, "video format \"" + KalvoBased::EchoValue(d.videoFormat) + "\" is not a text of 4 or more characters naming NTSC or PAL");
    if (d.pictureBitrateKbps < 1 || d.pictureBitrateKbps > 9800)
        Bad(path, "video bit rate " + std::to_string(d.pictureBitrateKbps) + " kbit/s is outside 1..9800");
    if (d.displayAspect != "4:3" && d.displayAspect != "16:9")
        Bad(path, "display aspect \"" + KalvoBased::EchoValue(d.displayAspect) + "\" is neither 4:3 nor 16:9");
    if (d.audioFormat != "ac3" && d.audioFormat != "mp2")
        Bad(path, "audio format \"" + KalvoBased::EchoValue(d.audioFormat) + "\" is neither ac3 nor mp2");
    // dvdauthor takes only 48 kHz for these formats.
    if (d.audioSampleRate != 48000)
        KALVO_THROW(KALVO_ERR_FAILED,
                    "War: DVD audio needs 48000 Hz, " + path + " asks for " +
                        std::to_string(d.audioSampleRate) + " Hz",
                    kSource);
    if (d.audioChannels != 1 && d.audioChannels != 2 && d.audioChannels != 6)
        Bad(path, std::to_string(d.audioChannels) + " audio channels (1, 2 or 6 allowed)");
    // Channels are already known to be 1, 2 or 6, so this only refuses 6 channels with mp2.
    if (d.audioFormat == "mp2" && d.audioChannels > 2)
        Bad(path, "mp2 audio carries at most 2 channels");
    if (d.closedGop != 0 && d.closedGop != 1)
        Bad(path, "closedGop " + std::to_string(d.closedGop) + " is neither 0 nor 1");
    if (d.audioBitrateBps < 32000 || d.audioBitrateBps > 448000)
        Bad(path, "audio bit rate " + std::to_string(d.audioBitrateBps) + " bit/s is outside 32000..448000");
    if (d.gopLength < 0 || d.gopLength > 18)
        Bad(path, "GOP length " + std::to_string(d.gopLength) + " is outside 0..18");
    // The maximum must lie between the bit rate and 9800: a bit rate of 6000 with a maximum of
    // 5000 is refused, and a maximum of 9800 is accepted.
    if (d.maxVideoRateKbps < d.pictureBitrateKbps || d.maxVideoRateKbps > 9800)
        Bad(path, "maximum video rate " + std::to_string(d.maxVideoRateKbps) +
                      " kbit/s is below the bit rate or above 9800");
}

// The reader condenses an element's text: its spaces at either end go, and
// a run of them becomes one. A text with such spaces is written as the
// value's attribute instead, which keeps every space.
const char kValueTextAttribute[] = "text";

// " a" and "a  b" are true; "a b" is false, since a single inner space survives condensing.
bool SpacesLostAsText(const std::string& text)
{
    return !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string::npos);
}

} // namespace

ProfileData ParseProfile(const std::string& text, const std::string& path)
{
    TiXmlDocument doc;
    std::string why;
    // The parser's own reason becomes the message's reason.
    if (!KalvoBased::ParseXmlDocument(&doc, text, &why))
        Bad(path, why);
    const TiXmlElement* root = doc.RootElement();
    if (!root || strcmp(root->Value(), "Profile") != 0)
        Bad(path, "the root element is not <Profile>");

    ProfileData d;
    int32_t version = kFormatVersion;
    ReadInt(root, "version", &version, path);
    if (version < 1)
        Bad(path, "version " + std::to_string(version));

    // Only the first element of each kind is read; a null element makes the Read calls below do
    // nothing.
    const TiXmlElement* video = root->FirstChildElement("Video");
    ReadText(video, "format", &d.videoFormat);
    const TiXmlElement* picture = root->FirstChildElement("Picture");
    ReadInt(picture, "bitrateKbps", &d.pictureBitrateKbps, path);
    ReadText(picture, "aspect", &d.displayAspect);
    const TiXmlElement* audio = root->FirstChildElement("Audio");
    ReadText(audio, "format", &d.audioFormat);
    ReadInt(audio, "sampleRate", &d.audioSampleRate, path);
    ReadInt(audio, "channels", &d.audioChannels, path);
    ReadInt(audio, "bitrateBps", &d.audioBitrateBps, path);
    const TiXmlElement* encoder = root->FirstChildElement("Encoder");
    ReadInt(encoder, "gopLength", &d.gopLength, path);
    ReadInt(encoder, "maxRateKbps", &d.maxVideoRateKbps, path);
    ReadInt(encoder, "closedGop", &d.closedGop, path);
    // Every <Value> needs a non-empty name; with a duplicate name the later one wins. The text
    // attribute is preferred over the element's text, and a value with neither gets an empty text.
    for (const TiXmlElement* value = root->FirstChildElement("Value"); value;
         value = value->NextSiblingElement("Value")) {
        const char* name = value->Attribute("name");
        if (!name || !*name)
            Bad(path, "a <Value> has no name");
        const char* content = value->Attribute(kValueTextAttribute);
        if (!content)
            content = value->GetText();
        d.values[name] = content ? content : "";
    }
    // Validation runs only after all reading, so defaults and file values are checked together.
    Validate(d, path);
    return d;
}

std::string FormatProfile(const ProfileData& d)
{
    TiXmlDocument doc;
    // Nodes linked with LinkEndChild belong to their parent in TinyXML and are freed with doc, so
    // none of these news is deleted here.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Profile");
    root->SetAttribute("version", kFormatVersion);
    doc.LinkEndChild(root);

    auto* video = new TiXmlElement("Video");
    video->SetAttribute("format", d.videoFormat);
    root->LinkEndChild(video);
    auto* picture = new TiXmlElement("Picture");
    picture->SetAttribute("bitrateKbps", d.pictureBitrateKbps);
    picture->SetAttribute("aspect", d.displayAspect);
    root->LinkEndChild(picture);
    auto* audio = new TiXmlElement("Audio");
    audio->SetAttribute("format", d.audioFormat);
    audio->SetAttribute("sampleRate", d.audioSampleRate);
    audio->SetAttribute("channels", d.audioChannels);
    audio->SetAttribute("bitrateBps", d.audioBitrateBps);
    root->LinkEndChild(audio);
    auto* encoder = new TiXmlElement("Encoder");
    encoder->SetAttribute("gopLength", d.gopLength);
    encoder->SetAttribute("maxRateKbps", d.maxVideoRateKbps);
    encoder->SetAttribute("closedGop", d.closedGop);
    root->LinkEndChild(encoder);
    for (const auto& [name, text] : d.values) {
        auto* value = new TiXmlElement("Value");
        value->SetAttribute("name", name);
        // Texts that condensing would alter go into the attribute, which the reader prefers and
        // which keeps every space.
        if (SpacesLostAsText(text))
            value->SetAttribute(kValueTextAttribute, text);
        else
            value->LinkEndChild(new TiXmlText(text));
        root->LinkEndChild(value);
    }

    std::string why;
    // A failure here throws before any text is produced, so SaveToFile writes nothing.
    if (!KalvoBased::PrepareXmlForWriting(&doc, &why))
        KALVO_THROW(KALVO_ERR_FAILED, "can not write the profile: " + why, kSource);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    doc.Accept(&printer);
    return printer.Str();
}

} // namespace Tessar
