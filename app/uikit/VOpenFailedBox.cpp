/*
 * Tells the user why a folder or address did not open, in a warning box over the parent.
 */
#include "VOpenFailedBox.h"

#include "VRichMessageBox.h"
#include "utility.h"

#include <QCoreApplication>
#include <QFileInfo>

void VShowOpenFailed(QWidget* parent, const QString& what)
{
    // Anything containing "://" or starting with "mailto:" counts as an address, not a path.
    const bool address = what.contains("://") || what.startsWith("mailto:");
    QString text;
    // A path that is not an existing folder gets the missing-folder text. An address, or a folder
    // that exists, gets the text naming the opener from FileOpener().
    if (!address && !QFileInfo(what).isDir())
        text = QCoreApplication::translate("VOpenFailedBox", "The folder \"%1\" does not exist.").arg(what);
    else
        text = QCoreApplication::translate("VOpenFailedBox",
                                           "\"%1\" could not be opened: the program \"%2\" did not start. "
                                           "The package xdg-utils provides it.")
                   .arg(what, FileOpener());
    VRichMessageBox box(parent, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box.setText(text);
    box.exec();
}
