#include "kmmenucanvastools.h"

#include "ckmbuttonstatestyle.h"
#include "ckmmenubutton.h"
#include "ckmmenutext.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"

#include <QFileInfo>

namespace KMMenuCanvasTools {
bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The picture the disc overlays for a button: the state style's own
// picture. The normal-state pictures of the shipped looks are empty masks
// for the subpicture layer, so they are only a fallback.
QString ButtonPicture(CKMMenuButton* button)
{
    CKMButtonStateStyle* style = button->GetStateStyle();
    const QString picture = style->GetText();
    return picture.isEmpty() ? style->GetNormal()->GetImagePath() : picture;
}

// The still a thumbnail shows: its own saved frame, or the title's,
// chapter's or custom picture.
QString ThumbnailStill(const CKMMenuThumbnail* thumbnail)
{
    if (thumbnail->GetSourceKind() == 4 && FileExists(thumbnail->GetImagePath()))
        return thumbnail->GetImagePath();
    return thumbnail->GetPicturePath();
}

CKMMenuThumbnail* ThumbnailOf(CKMMenuVisibleElem* element)
{
    if (!element)
        return nullptr;
    if (element->GetElemType() == KM_ELEM_THUMBNAIL)
        return static_cast<CKMMenuThumbnail*>(element);
    if (element->GetElemType() == KM_ELEM_THUMBNAIL_BUTTON)
        return static_cast<CKMMenuThumbnailButton*>(element)->GetThumbnail();
    return nullptr;
}

QFont FontOf(const CKMMenuText* text)
{
    // As the disc draws it: at the size its room leaves it.
    return text->GetFont();
}
} // namespace KMMenuCanvasTools
