// CKMMenuText: a text on a menu page, free or inside a text button or a text
// picture; renders itself to a PNG picture.
#pragma once

#include "ckmmenuvisibleelem.h"
#include "ckmitemtempfile.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QTextDocument;

class CKMMenuText : public CKMMenuVisibleElem {
public:
    CKMMenuText() : CKMMenuVisibleElem(KM_ELEM_TEXT) {}

    void SetText(const QString& text) { text_ = text; }
    QString GetText() const { return text_; }
    void SetFontFamily(const QString& family) { family_ = family; }
    QString GetFontFamily() const { return family_; }
    void SetColor(const QColor& colour) { colour_ = colour; }
    QColor GetColor() const { return colour_; }
    void SetFontSize(int32_t size) { size_ = size; }
    int32_t GetFontSize() const { return size_; }
    // The smaller size the text is drawn at where the room its page gives
    // it is too small for the size chosen for it; 0 draws it at that size.
    void SetFittedSize(int32_t size) { fittedSize_ = size; }
    int32_t GetFittedSize() const { return fittedSize_; }
    void SetBold(bool on) { bold_ = on; }
    bool IsBold() const { return bold_; }
    void SetItalic(bool on) { italic_ = on; }
    bool IsItalic() const { return italic_; }
    void SetUnderline(bool on) { underline_ = on; }
    bool IsUnderline() const { return underline_; }
    void SetStrikeOut(bool on) { strikeOut_ = on; }
    bool IsStrikeOut() const { return strikeOut_; }
    void SetBuilderFlag(bool on) { builderFlag_ = on; }
    void SaveDefaultFont();
    void ResetDefaultFont();
    void SetTextWidth(int32_t width) { textWidth_ = width; }
    int32_t GetTextWidth() const { return textWidth_; }
    QString GetPngPath() const { return png_.Path(); }

    // The font the text is drawn in (family, size and style), at the
    // fitted size where it has one.
    QFont GetFont() const;
    // The same at the size chosen for it.
    QFont GetChosenFont() const;
    // Fills a document with the text as typed (blanks, line breaks and
    // markup-like characters kept), its font, colour and the fixed width,
    // if any: the document the canvas edits, laid out the same.
    void FillDocument(QTextDocument* document) const;
    // A free text wider than the room right of its corner on `page` wraps
    // inside that room, on the canvas and the disc alike; one that fits
    // again has no fixed width. Its rectangle takes the laid-out size, and
    // one whose lines now reach below the page is raised onto it (a text
    // taller than the page keeps its first lines).
    void FitToPage(const QSize& page);
    // The laid-out lines seen from the text's corner: where the widest one
    // ends, and how far the last line lies below the first.
    struct Lines {
        int right = 0;
        int lastLineDrop = 0;
    };
    Lines GetLines() const;
    // A line holding glyphs of a fallback font (a CJK heading in a Latin
    // face) is taller above its baseline; its lines are given the height
    // that keeps the baseline where `font` alone puts it. Idempotent.
    static void KeepBaseline(QTextDocument* document, const QFont& font);
    // The size the text takes when laid out as the disc draws it.
    QSize LaidOutSize() const;
    // The widest piece of the text no line may break inside at the present
    // size (a word; a single character of a script written without
    // blanks), in pixels.
    int WidestPiece() const;
    // How far below the text's corner the lowest ink of its letters outside
    // the Latin script reaches; 0 when it has none.
    int NonLatinInkBottom() const;
    // How far below the text's corner its last line's baseline lies.
    int LastBaseline() const;
    // Where its letters leave ink, seen from the text's corner: the box of
    // the pixels drawn, whatever fonts the lines fell back to; empty when
    // nothing is drawn.
    QRect InkBox() const;
    // Where its lines lie on the page when drawn from `corner`: the
    // laid-out box inside the document's margin.
    QRect LinesAt(const QPoint& corner) const;
    // Draws the text on a transparent picture and saves it at the PNG path.
    bool RenderToPng();

private:
    struct Font {
        QString family;
        QColor colour;
        int32_t size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
    };

    QString text_;
    QString family_;
    QColor colour_;
    int32_t size_ = 0;
    int32_t fittedSize_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    bool strikeOut_ = false;
    bool builderFlag_ = false;
    Font default_;
    int32_t textWidth_ = -1;
    int32_t builderWidth_ = -1;
    CKMItemTempFile png_{".png"};
};
