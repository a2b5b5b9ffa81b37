/*
 * Measures and draws a menu text through a QTextDocument that FillDocument rebuilds from the
 * fields on every call. Each measure (laid-out size, line ends, last baseline, widest unbreakable
 * piece, non-Latin ink depth, ink box) therefore follows the fitted size and text width set just
 * before it. KeepBaseline gives lines with taller fallback glyphs a fixed height, so the baseline
 * stays where the font alone puts it in every measure and in the PNG that RenderToPng draws.
 * FitToPage sets the wrap width and rectangle itself from these measures.
 */
#include "ckmmenutext.h"

#include "kmfilecopy.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

void CKMMenuText::SaveDefaultFont()
{
    // The snapshot holds only the chosen font fields; the fitted size and wrap width are not part
    // of it.
    default_ = Font{family_, colour_, size_, bold_, italic_, underline_, strikeOut_};
}

void CKMMenuText::ResetDefaultFont()
{
    family_ = default_.family;
    colour_ = default_.colour;
    size_ = default_.size;
    bold_ = default_.bold;
    italic_ = default_.italic;
    underline_ = default_.underline;
    strikeOut_ = default_.strikeOut;
}

QFont CKMMenuText::GetFont() const
{
    QFont font = GetChosenFont();
    if (fittedSize_ > 0)
        font.setPointSize(fittedSize_);
    return font;
}

QFont CKMMenuText::GetChosenFont() const
{
    QFont font(family_);
    // A size of 0 or less keeps QFont's default point size.
    if (size_ > 0)
        font.setPointSize(size_);
    // 75 and 50 are Qt's Bold and Normal weights.
    font.setWeight(bold_ ? 75 : 50);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    font.setStrikeOut(strikeOut_);
    return font;
}

void CKMMenuText::FillDocument(QTextDocument* document) const
{
    const QFont font = GetFont();
    // A width of 0 or less leaves the document unbounded, so lines break only at the text's own
    // line breaks.
    if (textWidth_ > 0)
        document->setTextWidth(textWidth_);
    document->setDefaultFont(font);
    // Plain text, as the canvas's item holds it: the same blanks to wrap
    // at, and nothing the user typed read as markup.
    QString plain = text_;
    plain.replace("\r\n", "\n");
    document->setPlainText(plain);
    QTextCharFormat colour;
    // An invalid colour draws black.
    colour.setForeground(QColor(colour_.isValid() ? colour_.rgb() : qRgb(0, 0, 0)));
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(colour);
    // Comes last because it lays the document out with the text and font already set.
    KeepBaseline(document, font);
}

void CKMMenuText::FitToPage(const QSize& page)
{
    if (GetParentElem())
        return;
    QPoint corner = GetPosition();
    // At least 1, so a corner at or past the right edge still gets a width; a corner at x 700 on a
    // 720-wide page has 20.
    const int room = std::max(1, page.width() - corner.x());
    // Cleared first, so a text that fits unwrapped loses a width left from an earlier fit.
    textWidth_ = -1;
    if (LaidOutSize().width() > room)
        textWidth_ = room;
    const QSize size = LaidOutSize();
    // A 100-high text at y 500 on a 576-high page moves up to y 476; one taller than the page goes
    // to y 0.
    if (corner.y() + size.height() > page.height())
        corner.setY(std::max(0, page.height() - size.height()));
    SetRectAsIs(QRect(corner, size));
}

CKMMenuText::Lines CKMMenuText::GetLines() const
{
    QTextDocument document;
    FillDocument(&document);
    Lines lines;
    // first stays -1 while no line has been seen, which makes lastLineDrop 0 for an empty layout.
    qreal first = -1, last = 0, right = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = layout->position().y() + line.y();
            if (first < 0)
                first = top;
            last = top;
            right = std::max(right, layout->position().x() + line.x() + line.naturalTextWidth());
        }
    }
    lines.right = static_cast<int>(std::ceil(right));
    lines.lastLineDrop = first < 0 ? 0 : static_cast<int>(std::lround(last - first));
    return lines;
}

void CKMMenuText::KeepBaseline(QTextDocument* document, const QFont& font)
{
    const qreal ascent = QFontMetricsF(font).ascent();
    // Asking for the size forces the layout, so each block's layout has its lines before they are
    // read.
    document->size(); // lays the document out
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        qreal tallest = 0, leading = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            tallest = std::max(tallest, layout->lineAt(i).ascent());
            leading = std::max(leading, layout->lineAt(i).leading());
        }
        const QTextBlockFormat format = block.blockFormat();
        const bool isFixed = format.lineHeightType() == QTextBlockFormat::FixedHeight;
        QTextBlockFormat fixed = format;
        // A line no taller above its baseline than the font's ascent (0.5 allowed for rounding)
        // holds no raised fallback glyph.
        if (tallest <= ascent + 0.5) {
            // A height fixed for an earlier font or text goes.
            if (!isFixed)
                continue;
            fixed.setLineHeight(0, QTextBlockFormat::SingleHeight);
            QTextCursor(block).setBlockFormat(fixed);
            continue;
        }
        // A fixed line height h puts the baseline at 4/5 h less the leading
        // below the line's top.
        const qreal height = (ascent + leading) * 5 / 4;
        // A block already fixed at this height is left alone, so a second call changes nothing.
        if (isFixed && std::abs(format.lineHeight() - height) < 0.01)
            continue;
        fixed.setLineHeight(height, QTextBlockFormat::FixedHeight);
        QTextCursor cursor(block);
        cursor.setBlockFormat(fixed);
    }
}

int CKMMenuText::LastBaseline() const
{
    QTextDocument document;
    FillDocument(&document);
    qreal baseline = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(layout->lineCount() - 1);
            // Blocks are read in order, so the last block's last line decides the result.
            baseline = layout->position().y() + line.y() + line.ascent();
        }
    }
    return static_cast<int>(std::lround(baseline));
}

QSize CKMMenuText::LaidOutSize() const
{
    QTextDocument document;
    FillDocument(&document);
    return QSize(std::max(1, static_cast<int>(std::lround(document.size().width()))),
                 std::max(1, static_cast<int>(std::lround(document.size().height()))));
}

int CKMMenuText::WidestPiece() const
{
    const QFontMetricsF metrics(GetFont());
    qreal widest = 0;
    // Line boundaries mark where a line may break, so each piece between them cannot break.
    // Trimming drops the blank that ends a word, so it does not add to the width.
    for (const QString& line : QString(text_).replace("\r\n", "\n").split('\n')) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        int start = 0;
        while (breaks.toNextBoundary() >= 0) {
            const int end = breaks.position();
            widest = std::max(widest, metrics.horizontalAdvance(line.mid(start, end - start).trimmed()));
            start = end;
        }
    }
    return static_cast<int>(std::ceil(widest));
}

int CKMMenuText::NonLatinInkBottom() const
{
    QTextDocument document;
    FillDocument(&document);
    qreal bottom = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString line = block.text();
        for (int i = 0; layout && i < line.size(); ++i) {
            // A surrogate pair is read as one code point, and the index skips its second half
            // below.
            const bool pair = line.at(i).isHighSurrogate() && i + 1 < line.size();
            const uint code = pair ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
            const QChar::Script script = QChar::script(code);
            const int length = pair ? 2 : 1;
            // Common and Inherited characters, such as digits, punctuation and combining marks,
            // count with Latin.
            if (script != QChar::Script_Latin && script != QChar::Script_Common && script != QChar::Script_Inherited)
                for (const QGlyphRun& run : layout->glyphRuns(i, length)) {
                    const QVector<quint32> glyphs = run.glyphIndexes();
                    const QVector<QPointF> at = run.positions();
                    for (int g = 0; g < glyphs.size(); ++g)
                        bottom = std::max(bottom, layout->position().y() + at[g].y() +
                                                      run.rawFont().boundingRect(glyphs[g]).bottom());
                }
            i += length - 1;
        }
    }
    return static_cast<int>(std::ceil(bottom));
}

QRect CKMMenuText::LinesAt(const QPoint& corner) const
{
    QTextDocument document;
    FillDocument(&document);
    const int margin = static_cast<int>(std::lround(document.documentMargin()));
    // The margin is taken off both sides, leaving the box of the lines alone.
    const QSize size(std::max(1, static_cast<int>(std::lround(document.size().width())) - 2 * margin),
                     std::max(1, static_cast<int>(std::lround(document.size().height())) - 2 * margin));
    return QRect(corner + QPoint(margin, margin), size);
}

namespace {
// The text drawn as the disc gets it: on a transparent picture of the
// laid-out size.
QImage DrawnText(const CKMMenuText& text)
{
    QTextDocument document;
    text.FillDocument(&document);
    QSize size(static_cast<int>(std::lround(document.size().width())),
               static_cast<int>(std::lround(document.size().height())));
    // An empty layout still gets a 1 by 1 picture, so the QImage is valid.
    if (size.isEmpty())
        size = QSize(1, 1);
    QImage picture(size, QImage::Format_ARGB32);
    // The transparent fill leaves alpha only where letters are drawn.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        document.drawContents(&painter);
    }
    return picture;
}
} // namespace

QRect CKMMenuText::InkBox() const
{
    const QImage picture = DrawnText(*this);
    // Anti-aliased fringes lighter than a quarter do not count as ink.
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    // right stays -1 when no pixel passed, giving an empty rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool CKMMenuText::RenderToPng()
{
    // Draws the same picture InkBox measures and returns whatever KMSavePngReplacing returns for
    // the PNG path.
    return KMSavePngReplacing(DrawnText(*this), png_.Path());
}
