/*
 * Walks the node's pages in order, skips null entries, and returns the first whose title name
 * matches exactly.
 */
#include "KMFindItemByTitleName.h"

#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"

CKMMenuItem* KMFindItemByTitleName(CKMMenuContentNode* node, const QString& name)
{
    if (!node)
        return nullptr;
    for (CKMMenuItem* page : node->Pages())
        if (page && page->GetTitleName() == name)
            return page;
    return nullptr;
}
