// What scene building and canvas editing share: the log source and the
// pictures, thumbnails and fonts of elements.
#pragma once

#include <QFont>
#include <QString>

class CKMMenuButton;
class CKMMenuText;
class CKMMenuThumbnail;
class CKMMenuVisibleElem;

namespace KMMenuCanvasTools {
const char kSource[] = "MenuEditWidget/vkmmenueditwidget";

bool FileExists(const QString& path);
QString ButtonPicture(CKMMenuButton* button);
QString ThumbnailStill(const CKMMenuThumbnail* thumbnail);
CKMMenuThumbnail* ThumbnailOf(CKMMenuVisibleElem* element);
QFont FontOf(const CKMMenuText* text);
} // namespace KMMenuCanvasTools
