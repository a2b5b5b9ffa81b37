/*
 * A proxy over the Fusion style that replaces the four message-box icons with skin images from
 * resources, when those images exist. Every other icon, and every message-box icon whose image is
 * missing, comes from the base style.
 */
#include "VSkinStyle.h"

#include <QFile>
#include <QIcon>
#include <QStyleFactory>

VSkinStyle::VSkinStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

QIcon VSkinStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // Stays null for all other icons, which then go straight to the base style.
    const char* file = nullptr;
    switch (icon) {
    case SP_MessageBoxInformation:
        file = ":/messagebox-info.png";
        break;
    case SP_MessageBoxWarning:
        file = ":/messagebox-warn.png";
        break;
    case SP_MessageBoxCritical:
        file = ":/messagebox-crit.png";
        break;
    case SP_MessageBoxQuestion:
        file = ":/messagebox-quest.png";
        break;
    default:
        break;
    }
    // Without the skin the platform's own icons stay.
    if (file && QFile::exists(QLatin1String(file)))
        return QIcon(QLatin1String(file));
    return QProxyStyle::standardIcon(icon, option, widget);
}
