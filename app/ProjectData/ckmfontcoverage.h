// CKMFontCoverage: the characters of a text that no installed font can draw.
// Qt draws a menu text or a caption in its font and, for a character that
// font lacks, in a fallback font that fontconfig finds; a character that no
// font has becomes the font's empty box, on the canvas and on the disc.
#pragma once

#include <QString>

class QFont;

class CKMFontCoverage {
public:
    // Each such character once, in text order. Blanks, line breaks and
    // format characters draw nothing and never count. Needs the GUI
    // application (its font database).
    static QString Undrawable(const QString& text, const QFont& font);
    // "U+0378 U+E000": the characters named by their code points, which
    // an empty box would not show.
    static QString CodePoints(const QString& characters);
};
