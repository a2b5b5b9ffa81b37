// The one sizing rule of the program's message boxes. A box keeps the size
// its skin gives it while its text fits in it; a longer text makes it grow,
// as wide as the widest piece of the text that cannot be broken (a path)
// and as tall as the whole text, up to most of the screen; beyond that the
// text scrolls inside the box. Its text parts are its scroll areas: a text
// browser is one, and a label is put into one by `scrolling`.
#pragma once

#include <QSize>

class QDialog;
class QLabel;
class QScrollArea;
class QWidget;

class VBoxFit {
public:
    // A frameless, see-through scroll area holding `text`, a word-wrapped
    // label, to take the label's place in the box's layout.
    static QScrollArea* scrolling(QLabel* text);
    // The most of its screen that `box` may take.
    static QSize most(const QWidget* box);
    // Fixes the size of `box` from its show event (its layouts are laid
    // out), before QDialog's, which centres it by that size: at least
    // `least`, as large as its texts need, at most `most`.
    static void fit(QDialog* box, const QSize& least);
};
