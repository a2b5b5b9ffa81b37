/*
 * Names a node, showing the name on its thumbnail button, and deletes the pages the node owns.
 */
#include "ckmmenucontentnode.h"

#include "ckmmenuitem.h"
#include "ckmmenuthumbnailbutton.h"

void CKMMenuContentNode::SetName(const QString& name)
{
    name_ = name;
    // Buttons of other types keep their own text.
    if (auto* button = dynamic_cast<CKMMenuThumbnailButton*>(button_))
        button->GetThumbnail()->SetTitleText(name);
}

void CKMMenuContentNode::DeletePages()
{
    for (CKMMenuItem* page : pages_)
        delete page;
    pages_.clear();
}
