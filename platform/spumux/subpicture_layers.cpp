/*
 * Loads the spumux description and, for each spu element in each subpictures stream, reads its
 * image, highlight and select pictures, reduces them together to four colours, saves them as PNG
 * in the work folder and points the element at the copies; the rewritten description is saved
 * there too.
 */
#include "subpicture_layers.h"

#include "palette_quantiser.h"
#include "xml_document.h"

#include <QImage>
#include <tinyxml.h>

namespace {

const char* const kLayerAttributes[3] = {"image", "highlight", "select"};

} // namespace

bool PrepareDescription(const std::string& description, const std::string& workFolder,
                        std::string* preparedDescription, std::string* error)
{
    TiXmlDocument document;
    std::string why;
    if (!KalvoBased::LoadXmlDocument(&document, description, &why)) {
        *error = "cannot read the description " + why;
        return false;
    }
    // Counts spu elements across all streams from 1, so each copy gets a distinct name such as
    // spu2-highlight.png.
    int spuIndex = 0;
    // A description without subpictures/stream elements is saved unchanged.
    for (TiXmlElement* stream = TiXmlHandle(&document).FirstChild("subpictures").FirstChild("stream").ToElement();
         stream; stream = stream->NextSiblingElement("stream")) {
        for (TiXmlElement* spu = stream->FirstChildElement("spu"); spu; spu = spu->NextSiblingElement("spu")) {
            ++spuIndex;
            QImage layers[3];
            std::vector<QImage*> present;
            for (int i = 0; i < 3; ++i) {
                const char* path = spu->Attribute(kLayerAttributes[i]);
                // A missing attribute leaves that layer null, so it is neither quantised nor saved
                // and the attribute stays absent.
                if (!path)
                    continue;
                // Any unreadable picture ends the whole preparation; copies already saved stay in
                // the work folder.
                if (!layers[i].load(QString::fromUtf8(path))) {
                    *error = std::string("cannot read the picture ") + path;
                    return false;
                }
                present.push_back(&layers[i]);
            }
            QuantiseSubpictureLayers(present);
            for (int i = 0; i < 3; ++i) {
                if (layers[i].isNull())
                    continue;
                std::string copy = workFolder + "/spu" + std::to_string(spuIndex) + "-" + kLayerAttributes[i] + ".png";
                if (!layers[i].save(QString::fromUtf8(copy.c_str()), "PNG")) {
                    *error = "cannot write " + copy;
                    return false;
                }
                spu->SetAttribute(kLayerAttributes[i], copy.c_str());
            }
        }
    }
    *preparedDescription = workFolder + "/description.xml";
    if (!document.SaveFile(preparedDescription->c_str())) {
        *error = "cannot write " + *preparedDescription;
        return false;
    }
    return true;
}
