// The one-element font markup of text overlays:
//   <font size="S" color="#AARRGGBB" face="FACE" fontstyle="italic bold">TEXT</font>
// parsed by hand (HTML's size means something else) and drawn with Qt.
#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace MediaCore {

struct TextMarkup {
    int pixelSize = 24;
    unsigned argb = 0xFFFFFFFFu;
    QString face = QStringLiteral("Arial");
    bool italic = false;
    bool bold = false;
    bool underline = false;
    bool strikeOut = false;
    QString text;
};

// Markup that does not parse is taken as plain text. A colour is "#RRGGBB",
// "#AARRGGBB" or any colour name Qt knows ("red"); an unknown name throws
// 10021010 naming it.
TextMarkup ParseTextMarkup(const std::string& markup);
// The text at its natural size on a transparent picture. Needs a
// QGuiApplication; returns a null image (and logs) without one. A valid
// `bound` (the picture the text is drawn on) caps the picture's size: a
// bigger text is drawn scaled down to fit, and `natural` gets the size it
// stands for.
QImage RenderTextMarkup(const TextMarkup& markup, const QSize& bound = QSize(), QSize* natural = nullptr);

} // namespace MediaCore
