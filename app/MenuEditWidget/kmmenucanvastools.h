// What scene building and canvas editing share: the log source, the leading
// kept on text items, and the pictures, thumbnails and fonts of elements.
#pragma once

#include <QFont>
#include <QString>

class CKMMenuButton;
class CKMMenuText;
class CKMMenuThumbnail;
class CKMMenuVisibleElem;
class QGraphicsItem;

namespace KMMenuCanvasTools {
const char kSource[] = "MenuEditWidget/vkmmenueditwidget";
// Item data key 2 holds a text item's font leading: the item stands that
// much higher than its element.
constexpr int kLeadingKey = 2;

bool FileExists(const QString& path);
QString ButtonPicture(CKMMenuButton* button);
QString ThumbnailStill(const CKMMenuThumbnail* thumbnail);
CKMMenuThumbnail* ThumbnailOf(CKMMenuVisibleElem* element);
QFont FontOf(const CKMMenuText* text);
int Leading(QGraphicsItem* item);
} // namespace KMMenuCanvasTools
