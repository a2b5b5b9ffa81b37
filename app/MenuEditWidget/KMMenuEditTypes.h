// The kinds the menu editor passes between its canvas and its page: which
// button class is selected, and the function of a plain button.
#pragma once

#include "ckmmenubutton.h"

#include <QMetaType>

// The selected button's class as the style table offers looks for it.
enum e_ButtonClass {
    e_BtnClassNone = 0,
    e_BtnClassText = 1,
    e_BtnClassThumbnail = 2,
    e_BtnClassPlain = 3
};

Q_DECLARE_METATYPE(e_ButtonClass)
Q_DECLARE_METATYPE(e_ButtonFunction)
