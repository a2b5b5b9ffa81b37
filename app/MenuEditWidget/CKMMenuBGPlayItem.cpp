/*
 * Makes a play item from a menu background frame, taking its video length.
 */
#include "CKMMenuBGPlayItem.h"

CKMMenuBGPlayItem::CKMMenuBGPlayItem(const CKMMenuBGFrame& frame) : KMMenuPlayItemBase(frame)
{
    SetMediaLength(GetVideoLength());
}

const char* CKMMenuBGPlayItem::ErrorSource() const
{
    return "MenuEditWidget\\ckmmenubgplayitem";
}
