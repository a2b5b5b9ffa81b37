/*
 * Parses the single-element font markup of text overlays into a TextMarkup, then draws it on a
 * transparent QImage. ParseTextMarkup looks only at the first "<font" and the last "</font>". It
 * reads name=value attributes up to the end of the opening tag and decodes entities in quoted
 * values and in the text. Markup without both tags becomes decoded plain text with every default
 * kept. RenderTextMarkup builds a QFont from the parsed fields, measures the text and paints it,
 * scaled down to fit a valid bound. Rendering needs a QGuiApplication and runs under one static
 * mutex.
 */
#include "text_markup.h"

#include "base_exception.h"
#include "kalvo_log.h"

#include <QColor>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <cstring>

namespace MediaCore {

namespace {

const char* const kSource = "MediaCore\\Text";

// Replaces the four entities in a single left-to-right pass, so output is never scanned again:
// "&amp;lt;" becomes "&lt;", not "<". Any other entity, such as "&nbsp;", is copied as it stands.
std::string Decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        static const struct { const char* entity; char c; } kEntities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
        bool matched = false;
        for (const auto& e : kEntities) {
            size_t n = strlen(e.entity);
            // compare stops at the end of the string, so a cut-off entity at the end (such as
            // "&am") fails to match and is copied one character at a time.
            if (text.compare(i, n, e.entity) == 0) {
                out += e.c;
                i += n;
                matched = true;
                break;
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}


// Returns 0xAARRGGBB. Hex after a '#' (up to 8 digits), or exactly 6 or 8 bare digits, is tried
// first, and 6 or fewer digits get an opaque alpha: "#FF0000" gives 0xFFFF0000, "80FF0000" gives
// 0x80FF0000.
unsigned ColourValue(const std::string& value)
{
    std::string hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
    char* end = nullptr;
    unsigned long argb = strtoul(hex.c_str(), &end, 16);
    // Hex only when strtoul used up every character; "#" alone or an empty value is never hex.
    bool isHex = !hex.empty() && hex.size() <= 8 && end && *end == '\0';
    if (isHex && (value[0] == '#' || hex.size() == 6 || hex.size() == 8))
        return static_cast<unsigned>(hex.size() <= 6 ? (argb | 0xFF000000ul) : argb);
    // Every colour name Qt knows (the SVG names, "transparent") and its
    // "#RGB" forms.
    QString name = QString::fromUtf8(value.c_str()).trimmed();
    if (QColor::isValidColor(name))
        return QColor(name).rgba();
    // Bare digits of some other length (such as "FFF") count as hex only after Qt has rejected
    // them as a name.
    if (isHex)
        return static_cast<unsigned>(hex.size() <= 6 ? (argb | 0xFF000000ul) : argb);
    KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: Unknown colour \"" + value + "\" in a text", kSource);
}

} // namespace

// Text before the opening tag and after the last closing tag is dropped. A missing tag, or a
// closing tag before the opening one, falls back to plain text.
TextMarkup ParseTextMarkup(const std::string& markup)
{
    TextMarkup result;
    size_t open = markup.find("<font");
    size_t close = markup.rfind("</font>");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        result.text = QString::fromUtf8(Decode(markup).c_str());
        return result;
    }
    // Attributes: name="value" pairs up to the first '>' outside quotes.
    size_t i = open + 5;
    while (i < markup.size() && markup[i] != '>') {
        while (i < markup.size() && (markup[i] == ' ' || markup[i] == '\t' || markup[i] == '\n'))
            ++i;
        size_t nameStart = i;
        while (i < markup.size() && markup[i] != '=' && markup[i] != '>' && markup[i] != ' ')
            ++i;
        std::string name = markup.substr(nameStart, i - nameStart);
        // A name with no '=' is skipped when a blank follows it; at '>' or the end of the string,
        // reading attributes stops.
        if (i >= markup.size() || markup[i] != '=') {
            if (i < markup.size() && markup[i] == ' ')
                continue;
            break;
        }
        ++i;
        std::string value;
        // A quoted value may hold blanks and '>' and has its entities decoded. An unclosed quote
        // ends the attribute list. An unquoted value runs to the next blank or '>' and is not
        // decoded.
        if (i < markup.size() && markup[i] == '"') {
            size_t end = markup.find('"', i + 1);
            if (end == std::string::npos)
                break;
            value = Decode(markup.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t start = i;
            while (i < markup.size() && markup[i] != ' ' && markup[i] != '>')
                ++i;
            value = markup.substr(start, i - start);
        }
        if (name == "size") {
            // atoi gives 0 for non-numbers, so only sizes 1 to 1999 replace the default of 24.
            int size = atoi(value.c_str());
            if (size > 0 && size < 2000)
                result.pixelSize = size;
        } else if (name == "color") {
            // An unknown colour throws, which fails the whole parse.
            result.argb = ColourValue(value);
        } else if (name == "face") {
            if (!value.empty())
                result.face = QString::fromUtf8(value.c_str());
        } else if (name == "fontstyle") {
            // Words in any order, blanks anywhere.
            result.italic = value.find("italic") != std::string::npos;
            result.bold = value.find("bold") != std::string::npos;
            result.underline = value.find("underline") != std::string::npos;
            result.strikeOut = value.find("strikeline") != std::string::npos;
        }
    }
    size_t textStart = markup.find('>', i);
    // With no '>' before the closing tag, the text is empty.
    textStart = textStart == std::string::npos || textStart > close ? close : textStart + 1;
    result.text = QString::fromUtf8(Decode(markup.substr(textStart, close - textStart)).c_str());
    return result;
}

// Returns a null image when there is no QGuiApplication or when the text measures empty. `natural`
// gets the unscaled box.
QImage RenderTextMarkup(const TextMarkup& markup, const QSize& bound, QSize* natural)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        KALVO_LOG(KALVO_LOG_WARNING, "text overlay skipped: no QGuiApplication for fonts");
        return QImage();
    }
    // Players, grabs and encoder tasks may render text at once; Qt's font
    // engines are safest used one thread at a time.
    static std::mutex fontLock;
    std::lock_guard<std::mutex> lock(fontLock);
    QFont font(markup.face);
    font.setPixelSize(markup.pixelSize);
    font.setItalic(markup.italic);
    font.setBold(markup.bold);
    font.setUnderline(markup.underline);
    font.setStrikeOut(markup.strikeOut);
    QFontMetrics metrics(font);
    // Without a wrap flag, lines break only at newlines; the huge rectangle only sets the origin
    // and leaves room.
    QRect box = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, markup.text);
    if (box.width() <= 0 || box.height() <= 0)
        return QImage();
    if (natural)
        *natural = box.size();
    double scale = 1.0;
    if (bound.isValid() && (box.width() > bound.width() || box.height() > bound.height()))
        scale = std::min(double(bound.width()) / box.width(), double(bound.height()) / box.height());
    const QSize size(std::max(1, int(std::lround(box.width() * scale))),
                     std::max(1, int(std::lround(box.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale is taken from the rounded image size over the box, so drawing in box coordinates
    // fills the image exactly.
    painter.scale(double(size.width()) / box.width(), double(size.height()) / box.height());
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(markup.argb));
    painter.drawText(QRect(0, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignTop, markup.text);
    return image;
}

} // namespace MediaCore
