// The program's look for widget tests: the skin's style sheet, paddings,
// fonts and message-box icons, as the program applies them at start.
#pragma once

#include "VSkinStyle.h"
#include "cappsetting.h"

#include <QApplication>
#include <QFile>
#include <QResource>

namespace programskin {

// False when the skin's style sheet could not be read.
inline bool Apply()
{
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    if (!css.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    return true;
}

} // namespace programskin
