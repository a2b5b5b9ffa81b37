#include "VBoxFit.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace {

// A text part of a box: a text browser, or a scroll area holding a label.
struct TextPart {
    QAbstractScrollArea* area;
    QLabel* label;   // null for a browser
    QTextEdit* edit; // null for a label
    int need = 0;
};

QList<TextPart> TextParts(QDialog* box)
{
    QList<TextPart> parts;
    for (QAbstractScrollArea* area : box->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisibleTo(box))
            continue;
        auto* edit = qobject_cast<QTextEdit*>(area);
        auto* scroll = qobject_cast<QScrollArea*>(area);
        QLabel* label = scroll ? qobject_cast<QLabel*>(scroll->widget()) : nullptr;
        if (edit || label)
            parts.append({area, label, edit});
    }
    return parts;
}

// A copy of the browser's document, breaking lines as the browser does; the
// browser's own document is laid out again whenever it changes.
std::unique_ptr<QTextDocument> Copy(QTextEdit* edit, qreal width)
{
    std::unique_ptr<QTextDocument> copy(edit->document()->clone());
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(edit->wordWrapMode());
    copy->setDefaultTextOption(option);
    copy->setTextWidth(width);
    return copy;
}

// The widest piece of the text that no line break can split.
int WidestPiece(const TextPart& part)
{
    if (part.label)
        return part.label->minimumSizeHint().width();
    return qCeil(Copy(part.edit, 0)->size().width());
}

// The height the whole text takes at the part's present width, with no
// vertical scroll bar; a horizontal one when a piece is wider than that.
int NeededHeight(const TextPart& part)
{
    const int frame = 2 * part.area->frameWidth();
    const int width = part.area->width() - frame;
    const int widest = WidestPiece(part);
    int height = part.label ? part.label->heightForWidth(qMax(width, widest))
                            : qCeil(Copy(part.edit, qMax(width, widest))->size().height());
    if (widest > width)
        height += part.area->horizontalScrollBar()->sizeHint().height();
    return height + frame;
}

// Lays the box out again at once, inner layouts first, so every size
// asked for next is the one the present texts and limits give.
void Relayout(QDialog* box)
{
    const QList<QWidget*> widgets = box->findChildren<QWidget*>();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if (QLayout* layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
            (*it)->updateGeometry();
        }
    box->layout()->invalidate();
    box->layout()->activate();
}

} // namespace

QScrollArea* VBoxFit::scrolling(QLabel* text)
{
    auto* area = new QScrollArea(text->parentWidget());
    area->setObjectName(text->objectName() + "Area");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(text);
    // The keys stay with the box's buttons, as with a bare label.
    area->setFocusPolicy(Qt::NoFocus);
    // The box's own background shows behind the text.
    area->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    return area;
}

QSize VBoxFit::most(const QWidget* box)
{
    const QScreen* screen = box->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    return QSize(room.width() * 9 / 10, room.height() * 17 / 20);
}

void VBoxFit::fit(QDialog* box, const QSize& least)
{
    if (!box->layout())
        return;
    const QSize limit = most(box);
    QList<TextPart> parts = TextParts(box);
    for (const TextPart& part : parts) {
        part.area->setMinimumHeight(0);
        part.area->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    Relayout(box);

    // Width: the widest unbreakable piece of each text beside what the box
    // keeps around that text at its present width.
    int width = qMax(least.width(), box->minimumSizeHint().width());
    for (const TextPart& part : parts) {
        const int around = box->width() - part.area->width() + 2 * part.area->frameWidth();
        width = qMax(width, around + WidestPiece(part));
    }
    width = qMin(width, qMax(limit.width(), least.width()));
    box->setFixedWidth(width);
    Relayout(box);

    // Height: every text whole; past the limit the tallest texts give up
    // room (each keeps a few lines) and scroll.
    for (TextPart& part : parts) {
        part.need = NeededHeight(part);
        part.area->setMinimumHeight(part.need);
        // A text shown whole has no vertical scroll bar: one left on from a
        // narrower layout would take its width and wrap the text longer
        // than the room it was given.
        part.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    Relayout(box);
    int height = qMax(least.height(), box->layout()->totalMinimumSize().height());
    int excess = height - qMax(limit.height(), least.height());
    std::sort(parts.begin(), parts.end(), [](const TextPart& a, const TextPart& b) { return a.need > b.need; });
    int scrollBar = 0;
    for (const TextPart& part : parts) {
        if (excess <= 0)
            break;
        const int floor = qMin(part.need, 3 * part.area->fontMetrics().lineSpacing() +
                                              part.area->horizontalScrollBar()->sizeHint().height());
        const int given = qMin(excess, part.need - floor);
        part.area->setFixedHeight(part.need - given);
        if (given > 0) {
            part.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scrollBar = qMax(scrollBar, part.area->verticalScrollBar()->sizeHint().width());
        }
        excess -= given;
        height -= given;
    }
    // A text that scrolls up and down has its scroll bar beside it: the box
    // is that much wider, so the text keeps the width it was measured at and
    // no line is cut or scrolls sideways.
    if (scrollBar > 0)
        width = qMin(width + scrollBar, qMax(limit.width(), least.width()));
    box->setFixedSize(width, height);
    Relayout(box);
}
