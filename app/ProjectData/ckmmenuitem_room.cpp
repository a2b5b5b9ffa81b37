// CKMMenuItem: the room each item of a page keeps. Headings fit above what
// stands below them, a button's label beside and between the other items,
// free texts stay on the page, a late button
// finds a free place, and a picture's frame stays round it. The canvas and
// the disc both read the rectangles and sizes set here.
#include "ckmmenuitem.h"

#include "ckmmenubutton.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <functional>

namespace {
// Below this a heading on a television screen is hard to read; it shrinks
// further only where even wrapped lines of this size cover another item.
const int kLegibleSize = 14;
const int kSmallestSize = 6;
// The room a heading may take sideways: the page less a margin as wide as
// the heading's own left one, at most the television's safe margin.
const int kSafeMargin = 60;
// Between the lowest letters of other scripts and the rule: one clear row.
const int kRuleClearance = 2;

// A thin picture bar, at least ten times as wide as high: a template's rule.
bool IsRule(const CKMMenuVisibleElem* element)
{
    const QRect t = element->GetDefaultRect();
    return element->GetElemType() == KM_ELEM_DECORATION_PIC && !t.isEmpty() && t.height() * 10 <= t.width();
}

bool Across(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

bool HitsAny(const QRect& r, const std::vector<QRect>& others)
{
    for (const QRect& o : others)
        if (r.intersects(o))
            return true;
    return false;
}

// The widths a text at `corner` may wrap at: the page's less a margin as
// wide as its own left one (at most the safe margin), then each narrower
// one that stops short of an item on the right, so lines may run down
// beside it. Widest first.
std::vector<int> WrapWidths(const QPoint& corner, int pageWidth, const std::vector<QRect>& others)
{
    const int widest = std::max(1, pageWidth - corner.x() - std::min(corner.x(), kSafeMargin));
    std::vector<int> widths{widest};
    for (const QRect& o : others)
        if (o.left() > corner.x() + kSafeMargin && o.left() - 8 - corner.x() < widest)
            widths.push_back(o.left() - 8 - corner.x());
    std::sort(widths.rbegin(), widths.rend());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    return widths;
}

// The largest size, from the chosen one down, at which a text fits its
// room (`fitsAt` lays it out at a size and says whether it fits): down to
// a legible size first, below it only where nothing legible fits. 0 when
// none does. A smaller type never takes more room, so the sizes between
// are halved.
int LargestFitting(int chosen, const std::function<bool(int)>& fitsAt)
{
    auto largest = [&](int high, int low) {
        if (high < low)
            return 0;
        if (fitsAt(high))
            return high;
        if (!fitsAt(low))
            return 0;
        int fits = low, fails = high;
        while (fails - fits > 1) {
            const int middle = (fits + fails) / 2;
            (fitsAt(middle) ? fits : fails) = middle;
        }
        return fits;
    };
    const int legible = std::min(chosen, kLegibleSize);
    const int size = largest(chosen, legible);
    return size ? size : largest(legible - 1, kSmallestSize);
}
} // namespace

CKMMenuVisibleElem* CKMMenuItem::RuleUnder(const CKMMenuText* text) const
{
    if (text->GetParentElem())
        return nullptr;
    const QRect box = text->GetRect();
    const QRect templ = text->GetDefaultRect();
    const int reach = std::max(box.height(), templ.isEmpty() ? 0 : templ.height()) + 16;
    for (CKMMenuVisibleElem* rule : GetElements(KM_ELEM_DECORATION_PIC)) {
        const QRect r = rule->GetDefaultRect();
        if (IsRule(rule) && Across(r, box) && r.top() >= box.top() && r.top() <= box.top() + reach)
            return rule;
    }
    return nullptr;
}

std::vector<CKMMenuText*> CKMMenuItem::TextsUnderRule(const CKMMenuVisibleElem* rule) const
{
    // The texts the template stands right under the rule (a date under a
    // heading), where they still follow it: the user has not moved them.
    const QRect r = rule->GetDefaultRect();
    const int shift = rule->GetRect().top() - r.top();
    std::vector<CKMMenuText*> under;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_TEXT)) {
        auto* text = static_cast<CKMMenuText*>(element);
        const QRect t = text->GetDefaultRect();
        if (t.isEmpty() || !Across(t, r) || t.top() <= r.bottom() || t.top() > r.bottom() + 24)
            continue;
        if (text->GetPosition() == t.topLeft() + QPoint(0, shift))
            under.push_back(text);
    }
    return under;
}

void CKMMenuItem::FitHeading(CKMMenuText* heading, CKMMenuVisibleElem* rule)
{
    const QRect page(0, 0, 720, GetCanvasHeight());
    const QRect ruleTempl = rule->GetDefaultRect();
    const std::vector<CKMMenuText*> under = TextsUnderRule(rule);
    // What the heading, its rule and the texts under it must not cover:
    // every other item, less the pictures laid behind the heading (a panel
    // it stands on).
    const QPoint corner = heading->GetPosition();
    std::vector<QRect> others;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL)) {
        if (element == heading || element == rule ||
            std::find(under.begin(), under.end(), element) != under.end() || element->GetRect().isEmpty())
            continue;
        if ((element->GetElemType() & (KM_ELEM_DECORATION_PIC | KM_ELEM_DECORATION_VIDEO)) &&
            element->GetRect().contains(corner))
            continue;
        others.push_back(element->GetRect());
    }
    const std::vector<int> widths = WrapWidths(corner, page.width(), others);

    struct Placed {
        QRect rule;
        int shift = 0;
    } placed;
    // Lays the heading out at `size` within `width` and the rest under it;
    // true where none of it covers another item or leaves the page.
    const int chosen = heading->GetChosenFont().pointSize();
    // The template's rule below its heading's baseline at the chosen size.
    const QRect headingTempl = heading->GetDefaultRect();
    heading->SetFittedSize(0);
    heading->SetTextWidth(-1);
    const int firstBaseline = qRound(QTextDocument().documentMargin() + QFontMetricsF(heading->GetFont()).ascent());
    const int gap = ruleTempl.top() - ((headingTempl.isEmpty() ? corner.y() : headingTempl.top()) + firstBaseline);
    std::vector<QRect> underInk;
    for (CKMMenuText* text : under)
        underInk.push_back(text->InkBox());
    auto tryAt = [&](int size, int width) {
        heading->SetFittedSize(size == chosen ? 0 : size);
        heading->SetTextWidth(-1);
        if (heading->LaidOutSize().width() > width)
            heading->SetTextWidth(width);
        const QRect ink = heading->InkBox().translated(corner);
        // As far under the last line's baseline as the template has it under
        // its one line (Latin descenders may cross it, as they do there),
        // below the letters of other scripts and fallback glyphs, which sit
        // lower, and never above where the template put it.
        int top = std::max(ruleTempl.top(), corner.y() + heading->LastBaseline() + gap);
        if (const int other = heading->NonLatinInkBottom(); other > 0)
            top = std::max(top, corner.y() + other + kRuleClearance);
        const int right = ink.isEmpty() ? 0 : ink.right();
        const int left = rule->GetRect().left();
        const int length = std::min(std::max(ruleTempl.width(), right - left + 1), page.width() - left);
        placed.rule = QRect(left, top, length, ruleTempl.height());
        placed.shift = top - ruleTempl.top();
        bool fits = page.contains(ink) && page.contains(placed.rule) && !HitsAny(ink, others) &&
                    !HitsAny(placed.rule, others);
        // What stands under it is judged by its ink, as the heading is: the
        // blank margin round its letters may touch a button below, and a
        // heading in another script, whose rule sits a few rows lower, then
        // keeps the size and baseline it has in Latin letters.
        for (size_t i = 0; i < under.size(); ++i) {
            const QRect moved = underInk[i].translated(under[i]->GetDefaultRect().topLeft() + QPoint(0, placed.shift));
            fits = fits && (moved.isEmpty() || (page.contains(moved) && !HitsAny(moved, others)));
        }
        return fits;
    };
    auto fitsAt = [&](int size) {
        for (int width : widths)
            if (tryAt(size, width))
                return true;
        return false;
    };
    const int size = LargestFitting(chosen, fitsAt);
    if (size == 0 || !fitsAt(size))
        tryAt(std::min(chosen, kSmallestSize), widths.front());
    heading->SetRectAsIs(QRect(corner, heading->LaidOutSize()));
    rule->SetRectAsIs(placed.rule);
    for (CKMMenuText* text : under)
        text->SetRectAsIs(QRect(text->GetDefaultRect().topLeft() + QPoint(0, placed.shift), text->GetRect().size()));
}

std::vector<CKMMenuText*> CKMMenuItem::FitTextsToPage()
{
    std::vector<CKMMenuText*> texts;
    std::vector<CKMMenuText*> plain;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_TEXT)) {
        auto* text = static_cast<CKMMenuText*>(element);
        texts.push_back(text);
        if (!RuleUnder(text))
            plain.push_back(text);
    }
    const QSize page(720, GetCanvasHeight());
    for (CKMMenuText* text : plain) {
        text->SetFittedSize(0);
        text->FitToPage(page);
    }
    // The headings after the other texts, which they then keep clear of.
    for (CKMMenuText* text : texts)
        if (CKMMenuVisibleElem* rule = RuleUnder(text))
            FitHeading(text, rule);
    for (CKMMenuVisibleElem* element : FitLabels())
        texts.push_back(static_cast<CKMMenuTextButton*>(element)->GetText());
    return texts;
}

std::vector<CKMMenuVisibleElem*> CKMMenuItem::FitLabels()
{
    std::vector<CKMMenuVisibleElem*> buttons = GetElements(KM_ELEM_TEXT_BUTTON);
    for (CKMMenuVisibleElem* button : buttons)
        FitLabel(static_cast<CKMMenuTextButton*>(button));
    return buttons;
}

void CKMMenuItem::FitLabel(CKMMenuTextButton* button)
{
    CKMMenuText* label = button->GetText();
    const QRect page(0, 0, 720, GetCanvasHeight());
    const QRect bare = button->BareFrame();
    const QPoint corner = label->GetPosition();
    // What the button and its label must not cover: every other item, less
    // a picture laid behind the label (a panel it stands on) and what the
    // user already laid the button itself on.
    std::vector<QRect> others;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL)) {
        const QRect r = element->GetRect();
        if (element == button || r.isEmpty() || r.intersects(bare))
            continue;
        if ((element->GetElemType() & (KM_ELEM_DECORATION_PIC | KM_ELEM_DECORATION_VIDEO)) && r.contains(corner))
            continue;
        others.push_back(r);
    }
    const std::vector<int> widths = WrapWidths(corner, page.width(), others);
    const int chosen = label->GetChosenFont().pointSize();
    // A line breaks between words, never inside one: a word wider than
    // the room makes the label smaller.
    const int margin = qRound(2 * QTextDocument().documentMargin());
    auto tryAt = [&](int size, int width) {
        label->SetFittedSize(size == chosen ? 0 : size);
        const QRect grown = button->FitToLabel(width);
        return page.contains(grown) && !HitsAny(grown, others) && label->WidestPiece() <= width - margin;
    };
    auto fitsAt = [&](int size) {
        for (int width : widths)
            if (tryAt(size, width))
                return true;
        return false;
    };
    const int size = chosen > 0 ? LargestFitting(chosen, fitsAt) : 0;
    if (chosen <= 0)
        tryAt(chosen, 0);
    else if (size == 0 || !fitsAt(size))
        tryAt(std::min(chosen, kSmallestSize), widths.front());
}

std::vector<CKMMenuVisibleElem*> CKMMenuItem::KeepRulesUnderHeadings()
{
    std::vector<CKMMenuVisibleElem*> rules;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_TEXT))
        if (CKMMenuVisibleElem* rule = RuleUnder(static_cast<CKMMenuText*>(element)))
            rules.push_back(rule);
    return rules;
}

bool CKMMenuItem::KeepClearOfButtons(CKMMenuVisibleElem* button)
{
    const QRect own = button->GetRect();
    const QRect page(0, 0, 720, GetCanvasHeight());
    std::vector<QRect> buttons, texts;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL_BUTTONS))
        if (element != button)
            buttons.push_back(element->GetRect());
    if (!HitsAny(own, buttons))
        return false;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_TEXT))
        texts.push_back(element->GetRect());
    // The nearest free place on a grid of 4 pixels, first clear of the
    // texts too (a heading), else of the buttons alone.
    for (const bool clearOfTexts : {true, false}) {
        QPoint best;
        long long bestDistance = LLONG_MAX;
        for (int y = 0; y + own.height() <= page.height(); y += 4)
            for (int x = 0; x + own.width() <= page.width(); x += 4) {
                const QRect at(QPoint(x, y), own.size());
                if (HitsAny(at, buttons) || (clearOfTexts && HitsAny(at, texts)))
                    continue;
                const long long dx = x - own.x(), dy = y - own.y();
                if (dx * dx + dy * dy < bestDistance) {
                    bestDistance = dx * dx + dy * dy;
                    best = at.topLeft();
                }
            }
        if (bestDistance != LLONG_MAX) {
            button->MoveTo(best);
            return true;
        }
    }
    return false;
}

CKMMenuVisibleElem* CKMMenuItem::FrameOf(const CKMMenuVisibleElem* picture) const
{
    const QRect inner = picture->GetDefaultRect();
    if (inner.isEmpty())
        return nullptr;
    // A frame holds the picture's template place with a border no wider
    // than a quarter of the picture's side; a panel behind a whole page
    // is no frame.
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_DECORATION_PIC)) {
        const QRect outer = element->GetDefaultRect();
        if (element != picture && outer.contains(inner) && outer.width() - inner.width() <= inner.width() / 2 &&
            outer.height() - inner.height() <= inner.height() / 2)
            return element;
    }
    return nullptr;
}

CKMMenuVisibleElem* CKMMenuItem::FollowWithFrame(const CKMMenuVisibleElem* picture)
{
    CKMMenuVisibleElem* frame = FrameOf(picture);
    if (!frame)
        return nullptr;
    const QRect inner = picture->GetDefaultRect(), outer = frame->GetDefaultRect();
    const QRect now = picture->GetRect();
    // The border the template gave it, scaled with the picture.
    const double sx = double(now.width()) / inner.width(), sy = double(now.height()) / inner.height();
    const int left = qRound((inner.left() - outer.left()) * sx), top = qRound((inner.top() - outer.top()) * sy);
    const int right = qRound((outer.right() - inner.right()) * sx), bottom = qRound((outer.bottom() - inner.bottom()) * sy);
    frame->SetRectAsIs(now.adjusted(-left, -top, right, bottom));
    return frame;
}

QStringList CKMMenuItem::ButtonsOffPage() const
{
    const QRect page(0, 0, 720, GetCanvasHeight());
    QStringList off;
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL_BUTTONS)) {
        const QRect r = element->GetRect();
        if (page.contains(r))
            continue;
        auto* text = dynamic_cast<CKMMenuTextButton*>(element);
        const QString name = text ? "\"" + text->GetText()->GetText() + "\"" : QStringLiteral("a picture button");
        off << QStringLiteral("%1 (%2, %3 to %4, %5)")
                   .arg(name)
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.right() + 1)
                   .arg(r.bottom() + 1);
    }
    return off;
}
