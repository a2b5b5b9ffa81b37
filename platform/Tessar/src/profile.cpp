/*
 * Implements the profile object and the settings objects it lends out. Every method that can fail
 * wraps its body in KALVO_CATCH_ALL with the source kSource and then returns false or null.
 * Loading reads and checks the whole file into a separate ProfileData before d_ is touched. Saving
 * formats d_, parses that text again with the same checks, and only then replaces the file. The
 * settings and value objects write straight into the profile's own data, so a change through them
 * shows in the next save or clone.
 */
#include "profile.h"

#include "base_exception.h"
#include "file_replace.h"

namespace Tessar {

namespace {
const char* const kSource = "Tessar\\Profile";
}

// The try is there because assigning the text may allocate; the pointed-at string lives in the
// owning profile's value map.
void CProfileValue::SetText(const char* text)
{
    try {
        *text_ = text ? text : "";
    }
    KALVO_CATCH_ALL(kSource)
}

void CAudioSettings::SetFormat(const char* format)
{
    try {
        d_->audioFormat = format ? format : "";
    }
    KALVO_CATCH_ALL(kSource)
}

void CPictureSettings::SetDisplayAspect(const char* aspect)
{
    try {
        d_->displayAspect = aspect ? aspect : "";
    }
    KALVO_CATCH_ALL(kSource)
}

void CVideoSettings::SetFormat(const char* format)
{
    try {
        d_->videoFormat = format ? format : "";
    }
    KALVO_CATCH_ALL(kSource)
}

void CProfile::Release()
{
    delete this;
}

bool CProfile::LoadFromFile(const char* path)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // ReadWholeFile and ParseProfile can throw; nothing in d_ has changed by then, so a bad
        // file leaves the profile as it was.
        ProfileData loaded = ParseProfile(KalvoBased::ReadWholeFile(path, kSource), path);
        // Value objects already lent out point at the texts in d_.values, so
        // that map keeps its entries and only takes the new texts.
        for (auto& [name, text] : loaded.values)
            d_.values[name] = text;
        // The assignment below replaces every field of d_, the map included. The map is moved
        // aside first and swapped back afterwards, so d_.values stays the same map with the same
        // nodes, and the CProfileValue pointers into it stay valid.
        loaded.values.clear();
        std::map<std::string, std::string> kept;
        kept.swap(d_.values);
        d_ = loaded;
        d_.values.swap(kept);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CProfile::SaveToFile(const char* path)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Only a profile the reader takes back is written: the output reads
        // this copy again, and would otherwise fail stages later.
        const std::string text = FormatProfile(d_);
        // The result is discarded; only a throw matters, and it stops the write before the file is
        // touched.
        ParseProfile(text, path);
        KalvoBased::WriteFileReplacing(path, text, kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

IProfile* CProfile::Clone()
{
    try {
        // The new profile's settings objects are bound to its own d_ by the member initializers.
        // Its value-object cache starts empty.
        return new CProfile(d_);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IProfileValue* CProfile::GetValue(const char* name)
{
    try {
        if (!name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        auto found = d_.values.find(name);
        if (found == d_.values.end())
            KALVO_THROW(KALVO_ERR_NOT_FOUND, std::string("Err: The profile has no value ") + name, kSource);
        // operator[] makes an empty slot on the first request for a name; later requests return
        // the same object.
        auto& object = valueObjects_[name];
        if (!object)
            object = std::make_unique<CProfileValue>(&found->second);
        return object.get();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

void CProfile::GetEncoderHints(TessarEncoderHints* hints)
{
    if (!hints)
        return;
    hints->gopLength = d_.gopLength;
    hints->maxVideoRateKbps = d_.maxVideoRateKbps;
    hints->closedGop = d_.closedGop;
}

void CProfile::SetEncoderHints(const TessarEncoderHints* hints)
{
    if (!hints)
        return;
    d_.gopLength = hints->gopLength;
    d_.maxVideoRateKbps = hints->maxVideoRateKbps;
    // Any non-zero flag becomes 1, so Validate's 0-or-1 rule holds on the next save.
    d_.closedGop = hints->closedGop ? 1 : 0;
}

} // namespace Tessar

TESSAR_API IProfile* CreateProfile()
{
    try {
        return new Tessar::CProfile();
    }
    KALVO_CATCH_ALL("Tessar\\Profile")
    return nullptr;
}
