// The XML checks against the parser they guard: whatever the checks take, the
// parser reads without running deeper than the checks said, and its deepest
// element lies exactly as deep as the checks counted. A text the checks read
// any other way than the parser shows here at a depth of two or three, long
// before its nesting could overflow a stack.
#include "fuzz_scratch.h"
#include "fuzz_targets.h"
#include "xml_document.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The deepest element below `document`, walked without recursion.
int DeepestElement(const TiXmlDocument& document)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending{{&document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToElement()) {
                deepest = std::max(deepest, depth + 1);
                pending.emplace_back(child, depth + 1);
            }
        }
    }
    return deepest;
}

} // namespace

int FuzzXmlGuard(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int depth = -1;
    if (!KalvoBased::XmlTextProblem(text, &depth).empty())
        return 0;
    if (depth > KalvoBased::kXmlMaxDepth)
        fuzz::Broken("xml_guard", "a text nested " + std::to_string(depth) + " deep was taken");
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const int parsed = DeepestElement(document);
    if (parsed != depth)
        fuzz::Broken("xml_guard", "the checks counted " + std::to_string(depth) + " levels, the parser read " +
                                      std::to_string(parsed));
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzXmlGuard(data, size); }
#endif
