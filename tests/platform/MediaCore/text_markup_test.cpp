// Text overlays: colour names as Qt knows them, and scripts beyond Latin
// drawn with real glyphs rather than boxes.
#include "base_exception.h"
#include "media_fixtures.h"
#include "text_markup.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace MediaCore;

// Colours given as hex with or without '#', as names in any letter case, or as "transparent" must
// all parse to the expected ARGB value; unknown names must be refused.
TEST(TextMarkup, ColoursByValueAndByEveryQtNameAndUnknownNamesRefused)
{
    // Each case pairs a colour attribute with the ARGB it must parse to; "80FF0000" shows that
    // eight hex digits carry alpha first (0x80).
    struct Case {
        const char* colour;
        unsigned argb;
    } cases[] = {{"#FF0000", 0xFFFF0000u},         {"80FF0000", 0x80FF0000u},
                 {"red", 0xFFFF0000u},             {"DarkSlateBlue", 0xFF483D8Bu},
                 {"lightgoldenrodyellow", 0xFFFAFAD2u}, {"transparent", 0x00000000u}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseTextMarkup(std::string("<font color=\"") + c.colour + "\">x</font>").argb, c.argb) << c.colour;
    // Every name Qt lists must give the same value as QColor's own rgba().
    for (const QString& name : QColor::colorNames())
        EXPECT_EQ(ParseTextMarkup("<font color=\"" + name.toStdString() + "\">x</font>").argb, QColor(name).rgba())
            << name.toStdString();
    // The refusal must carry KALVO_ERR_INVALID_ARG and quote the rejected name in its message.
    try {
        ParseTextMarkup("<font color=\"reddish\">x</font>");
        ADD_FAILURE() << "an unknown colour was taken";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_INVALID_ARG);
        EXPECT_NE(e.message().find("\"reddish\""), std::string::npos) << e.message();
    }
}

TEST(TextMarkup, ScriptsBeyondLatinAreDrawnWithRealGlyphs)
{
    mediafixtures::EnsureGuiApplication();
    // Every sample is drawn at 40 pixels, so each glyph can be compared with the box image at the
    // same size.
    auto draw = [](const QString& text) {
        TextMarkup m;
        m.pixelSize = 40;
        m.text = text;
        return RenderTextMarkup(m);
    };
    // What a character no font has looks like: a box.
    QImage box = draw(QString::fromUcs4(U"\U000F0000"));
    const char* samples[] = {"中文", "日本語", "한국어", "العربية", "עברית", "Ελληνικά", "Кириллица"};
    for (const char* sample : samples) {
        QString text = QString::fromUtf8(sample);
        QImage image = draw(text);
        ASSERT_FALSE(image.isNull()) << sample;
        // Each character drawn alone differs from the box.
        for (const QChar ch : text) {
            // Each character is drawn alone, so that a single missing glyph cannot hide among
            // characters that were drawn.
            QImage glyph = draw(QString(ch));
            EXPECT_NE(glyph, box) << sample;
        }
    }
}
