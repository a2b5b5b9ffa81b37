/*
 * Checks the guard that screens XML text before the TinyXML parser sees it. XmlTextProblem returns
 * an empty string or a message that starts with "line N:". ReadXmlText and LoadXmlDocument add the
 * file name and turn CR and CRLF into LF. PrepareXmlForWriting and ParseXmlDocument must carry any
 * value through a printed document unchanged.
 */
#include "test_environment.h"
#include "xml_document.h"
#include "xml_guard.h"

#include <gtest/gtest.h>

using namespace KalvoBased;

namespace {

// Builds a root holding depth nested elements, so the deepest sits depth + 1 levels down; each
// opening tag is nine characters, and its quoted '>' checks that the guard does not end a tag
// inside a quoted value.
std::string Nested(int depth)
{
    std::string text = "<r>";
    for (int i = 0; i < depth; ++i)
        text += "<a x='>'>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</r>";
}

} // namespace

TEST(XmlGuard, RefusesWhatTheParserWouldMisreadWithTheLine)
{
    // Nested(kXmlMaxDepth - 1) reaches exactly kXmlMaxDepth levels and is taken, while one more
    // level is refused with a message naming 256. In the leaf case, offset 3 + 9 * 255 skips "<r>"
    // and 255 openings, so "<a/>" lands inside the innermost element, one level past the limit.
    struct Case {
        const char* name;
        std::string text;
        std::string problem; // empty: taken
    } const cases[] = {
        {"plain", "<r a=\"1 &amp; 2 &#x41;&#65;&#x1;\"><!-- & <a> --><![CDATA[ & <b> ]]><?pi & ?>t</r>", ""},
        {"nesting at the limit", Nested(kXmlMaxDepth - 1), ""},
        {"nesting past the limit", "<r>\n" + Nested(kXmlMaxDepth), "line 2: elements nest deeper than 256 levels"},
        {"50,000 levels", Nested(50000), "line 1: elements nest deeper than 256 levels"},
        // The parser ends "<?foo" at its first '>' and skips end tags before
        // the root as unknown markup: neither hides the nesting after them.
        {"after a processing instruction", "<?foo >" + Nested(50000), "line 1: elements nest deeper"},
        {"after end tags before the root", [] {
             std::string s;
             for (int i = 0; i < 50000; ++i)
                 s += "</x>";
             return s;
         }() + Nested(50000), "line 1: elements nest deeper"},
        {"end tags in a comment", "<r><!--> " + [] {
             // The comment opens with "<!-->", which must not count as closed, so the end tags
             // inside it stay comment text and cannot cancel the 300 levels that follow.
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "</a>";
             return s;
         }() + " -->" + Nested(300) + "</r>", "line 1: elements nest deeper"},
        {"a leaf past the limit", Nested(kXmlMaxDepth - 1).insert(3 + 9 * 255, "<a/>"), "line 1: elements nest deeper"},
        // The parser steps past the end of these.
        {"unclosed comment", "<r/>\n<!-- ", "line 2: a comment that is not closed"},
        {"unclosed CDATA", "<r><![CDATA[ ", "line 1: a CDATA section that is not closed"},
        {"unclosed quoted value", "<r a='x", "line 1: a quoted value that is not closed"},
        {"empty elements do not nest", "<r>" + std::string(1000, ' ') + [] {
             // A thousand empty elements are siblings, so the depth never goes past two.
             std::string s;
             for (int i = 0; i < 1000; ++i)
                 s += "<a/>";
             return s;
         }() + "</r>", ""},
        {"NUL byte", std::string("<r>\n\n\0</r>", 10), "line 3: a NUL byte"},
        {"invalid UTF-8", "<r>\n\xc3\x28</r>", "line 2: bytes that are not UTF-8 text"},
        {"overlong UTF-8", "<r>\xc0\xaf</r>", "line 1: bytes that are not UTF-8 text"},
        {"surrogate in UTF-8", "<r>\xed\xa0\x80</r>", "line 1: bytes that are not UTF-8 text"},
        {"non-character in UTF-8", "<r>\xef\xbf\xbf</r>", "line 1: bytes that are not UTF-8 text"},
        {"reference to NUL", "<r>&#0;</r>", "line 1: an '&' that begins no entity or character reference the reader keeps"},
        {"reference to U+FFFF", "<r a='&#xFFFF;'/>", "line 1: an '&'"},
        {"reference to a surrogate", "<r>&#xD800;</r>", "line 1: an '&'"},
        {"reference past Unicode", "<r>&#x110000;</r>", "line 1: an '&'"},
        {"bare ampersand", "<r>Tom & Jerry</r>", "line 1: an '&'"},
        {"unknown entity", "<r>&nbsp;</r>", "line 1: an '&'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = XmlTextProblem(c.text);
        // An expected problem is compared as a prefix, so a case may give only the start of the
        // message.
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
    }
    // Past kXmlMaxBytes the message starts with the size reason instead of a line number.
    EXPECT_EQ(XmlTextProblem(std::string(kXmlMaxBytes + 1, ' ')).rfind("it is larger than 64 MB", 0), 0u);
}

TEST(XmlGuard, FilesAreReadWithTheirNameAndUnixLineEnds)
{
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/deep.xml", "<r>\r\n\r\n" + Nested(300));
    std::string text, why;
    EXPECT_FALSE(ReadXmlText(folder + "/deep.xml", &text, &why));
    EXPECT_EQ(why, folder + "/deep.xml: line 3: elements nest deeper than 256 levels");
    EXPECT_FALSE(ReadXmlText(folder + "/none.xml", &text, &why));
    EXPECT_EQ(why, folder + "/none.xml: No such file or directory");

    testsupport::WriteFile(folder + "/ok.xml", "<r>\r\n<a/>\r</r>");
    ASSERT_TRUE(ReadXmlText(folder + "/ok.xml", &text, &why)) << why;
    // Both the CRLF and the lone CR come back as LF.
    EXPECT_EQ(text, "<r>\n<a/>\n</r>");
    TiXmlDocument document;
    testsupport::WriteFile(folder + "/broken.xml", "<r>\n<a></r>");
    EXPECT_FALSE(LoadXmlDocument(&document, folder + "/broken.xml", &why));
    EXPECT_EQ(why.rfind(folder + "/broken.xml: line 2: it is not XML (", 0), 0u) << why;
}

TEST(XmlGuard, WrittenValuesReadBackUnchanged)
{
    // Texts like references, control characters (written as references),
    // markup, letters beyond Latin: each goes through a document and back.
    const std::string values[] = {"&#x41;", "a&#x", "&#xD800; &#0; &amp;", "\x01\x02\t\n\r\x1f", "<&>\"'",
                                  "ü € 𝄞", "&#x&#x41;"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        TiXmlDocument out;
        auto* root = new TiXmlElement("r");
        // Each value goes in both as an attribute and as element text, and it must read back byte
        // for byte after printing and parsing.
        root->SetAttribute("v", value);
        root->LinkEndChild(new TiXmlText(value));
        out.LinkEndChild(root);
        std::string why;
        ASSERT_TRUE(PrepareXmlForWriting(&out, &why)) << why;
        TiXmlPrinter printer;
        out.Accept(&printer);
        TiXmlDocument in;
        ASSERT_TRUE(ParseXmlDocument(&in, printer.Str(), &why)) << why << "\n" << printer.Str();
        EXPECT_EQ(in.RootElement()->Attribute("v"), value);
        // Text holding whitespace is compared only through the attribute.
        if (value.find_first_of("\t\n\r ") == std::string::npos) {
            EXPECT_EQ(in.RootElement()->GetText(), value);
        }
    }
    for (const char* unwritable : {"\xc3\x28", "a\xef\xbf\xbe", "\xf5\x80\x80\x80"}) {
        std::string written;
        EXPECT_FALSE(XmlWritableValue(unwritable, &written)) << unwritable;
    }
    EXPECT_EQ(EchoValue("short"), "short");
    // 100 << 20 is 104857600 bytes, and the echo shortens such a value to under 200 characters
    // that end with its byte count.
    const std::string echoed = EchoValue(std::string(100 << 20, 'x'));
    EXPECT_LT(echoed.size(), 200u);
    EXPECT_EQ(echoed.substr(echoed.size() - 17), "(104857600 bytes)");
}
