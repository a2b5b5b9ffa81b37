// The spumux description of one menu: one subpicture with the menu's three
// button pictures and its buttons, each linked to its neighbours in a ring.
#pragma once

#include "disc_project.h"

#include <string>

namespace AVBased {

struct SpuButton {
    std::string name, x0, y0, x1, y1, up, down, left, right;
};

struct SpuDesc {
    static constexpr int kMaxButtons = 36; // DVD limit

    std::string start, end, image, highlight, select, transparent, force, autooutline, outlinewidth, autoorder,
        xoffset, yoffset;
    int32_t buttonCount = 0;
    SpuButton buttons[kMaxButtons];

    void Reset();
    // Throws 10021008 "War: Spumux-xml, add button-group failed" past the limit.
    void AddButton(const SpuButton& button);
};

// The menu fields the description is filled from.
struct SpuMenuSource {
    const char* norPath = nullptr;
    const char* helPath = nullptr;
    const char* selPath = nullptr;
    double start = 0.0; // milliseconds
    double end = 0.0;   // milliseconds, -1 for no end
    uint8_t buttonCount = 0;
    const DiscButton* buttons = nullptr;
};

// Throws "Bad pointer" for a missing picture path and "War: Specify file not
// exist" for a picture that does not exist.
void FillSpuDescription(const SpuMenuSource& menu, SpuDesc* desc);

// Writes <subpictures><stream><spu ...><button .../></spu></stream></subpictures>;
// false when the file cannot be written.
bool SaveSpuDescription(const SpuDesc& desc, const std::string& path);

} // namespace AVBased
