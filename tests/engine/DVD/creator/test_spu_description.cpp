/*
 * Checks that FillSpuDescription turns a menu source into an SpuDesc, with a button ring,
 * coordinates, picture paths and times, and that SaveSpuDescription writes that description as
 * spumux XML. It also checks which menus FillSpuDescription refuses by throwing CBaseException.
 * Pictures creates three placeholder files in a temporary folder. Menu builds an SpuMenuSource
 * whose path pointers borrow the strings held by Pictures, so the Pictures object must outlive
 * every source built from it.
 */
#include "base_exception.h"
#include "spu_description.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace AVBased;

namespace {

struct Pictures {
    Pictures()
    {
        std::string folder = testsupport::MakeTempDir("spu");
        for (std::string* path : {&image, &highlight, &select}) {
            *path = folder + "/" + std::to_string(reinterpret_cast<uintptr_t>(path)) + ".png";
            // The content is not a real image; the description only needs the files to exist, as
            // the missing-file case below shows.
            testsupport::WriteFile(*path, "png");
        }
    }
    std::string image, highlight, select;
};

SpuMenuSource Menu(const Pictures& p, const DiscButton* buttons, uint8_t count, double start, double end)
{
    SpuMenuSource menu;
    // These c_str pointers stay valid only while `p` lives and its strings are not changed.
    menu.norPath = p.image.c_str();
    menu.helPath = p.highlight.c_str();
    menu.selPath = p.select.c_str();
    menu.start = start;
    menu.end = end;
    menu.buttons = buttons;
    menu.buttonCount = count;
    return menu;
}

} // namespace

TEST(SpuDescription, ButtonsFormARingAndTheThirdPictureIsSelect)
{
    Pictures p;
    DiscButton buttons[3] = {{10, 20, 110, 60, 0, 1, 0, 0, 0, 0, {}}, {200, 20, 300, 60, 0, 2, 0, 0, 0, 0, {}},
                             {400, 20, 500, 60, 0, 3, 0, 0, 0, 0, {}}};
    SpuDesc desc;
    FillSpuDescription(Menu(p, buttons, 3, 0, 4000), &desc);
    ASSERT_EQ(desc.buttonCount, 3);
    // Each row is up, down, left, right; up and left go to the previous button and down and right
    // go to the next, wrapping around at both ends: button 1 gets up=3 and down=2, button 3 gets
    // down=1.
    const char* expected[3][4] = {{"3", "2", "3", "2"}, {"1", "3", "1", "3"}, {"2", "1", "2", "1"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(desc.buttons[i].name, std::to_string(i + 1));
        EXPECT_EQ(desc.buttons[i].up, expected[i][0]);
        EXPECT_EQ(desc.buttons[i].down, expected[i][1]);
        EXPECT_EQ(desc.buttons[i].left, expected[i][2]);
        EXPECT_EQ(desc.buttons[i].right, expected[i][3]);
    }
    EXPECT_EQ(desc.buttons[1].x0, "200");
    EXPECT_EQ(desc.buttons[1].x1, "300");
    EXPECT_EQ(desc.image, p.image);
    EXPECT_EQ(desc.highlight, p.highlight);
    EXPECT_EQ(desc.select, p.select);
    // A start of 0 ms is written without a fraction as "00:00:00", while the 4000 ms end keeps its
    // milliseconds as "00:00:04.000".
    EXPECT_EQ(desc.start, "00:00:00");
    EXPECT_EQ(desc.end, "00:00:04.000");

    std::string xml = testsupport::MakeTempDir("spuxml") + "/menu.xml";
    ASSERT_TRUE(SaveSpuDescription(desc, xml));
    std::string text = testsupport::ReadFile(xml);
    EXPECT_NE(text.find("<spu start=\"00:00:00\" end=\"00:00:04.000\" image=\"" + p.image + "\" highlight=\"" +
                        p.highlight + "\" select=\"" + p.select + "\" force=\"yes\" xoffset=\"0\" yoffset=\"0\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<button name=\"2\" x0=\"200\" y0=\"20\" x1=\"300\" y1=\"60\" up=\"1\" down=\"3\" "
                        "left=\"1\" right=\"3\" />"),
              std::string::npos)
        << text;
}

TEST(SpuDescription, TimesWithoutAnEnd)
{
    Pictures p;
    SpuDesc desc;
    // An end of -1 means no end time; the 1500 ms start becomes "00:00:01.500".
    FillSpuDescription(Menu(p, nullptr, 0, 1500, -1), &desc);
    EXPECT_EQ(desc.start, "00:00:01.500");
    std::string xml = testsupport::MakeTempDir("noend") + "/menu.xml";
    ASSERT_TRUE(SaveSpuDescription(desc, xml));
    std::string text = testsupport::ReadFile(xml);
    EXPECT_NE(text.find("start=\"00:00:01.500\""), std::string::npos);
    // With no end time, the saved spu element carries no end attribute at all.
    EXPECT_EQ(text.find("end="), std::string::npos) << text;

    // When the start (5000 ms) comes after the end (1000 ms), the reused description gets start
    // "0" and end "-1" instead of the given times.
    FillSpuDescription(Menu(p, nullptr, 0, 5000, 1000), &desc);
    EXPECT_EQ(desc.start, "0");
    EXPECT_EQ(desc.end, "-1");
}

TEST(SpuDescription, RefusedMenus)
{
    Pictures p;
    SpuDesc desc;
    // 37 zeroed buttons are more than the button group accepts, so the fill throws before any path
    // is checked.
    DiscButton many[37] = {};
    try {
        FillSpuDescription(Menu(p, many, 37, 0, -1), &desc);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.message(), "War: Spumux-xml, add button-group failed");
    }
    SpuMenuSource missing = Menu(p, nullptr, 0, 0, -1);
    std::string gone = p.select + ".gone";
    // `gone` must outlive `missing`, because selPath borrows its buffer.
    missing.selPath = gone.c_str();
    try {
        FillSpuDescription(missing, &desc);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.message(), "War: Specify file not exist");
    }
    // A null picture path is refused too, although the message is not checked here.
    missing.selPath = nullptr;
    EXPECT_THROW(FillSpuDescription(missing, &desc), CBaseException);
}
