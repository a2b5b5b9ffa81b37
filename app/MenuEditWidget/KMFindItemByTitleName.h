// Finds a chapter page below a title's content node by the page's name.
#pragma once

#include <QString>

class CKMMenuContentNode;
class CKMMenuItem;

// The first chapter page of the node whose name equals the text; null when
// there is none or the node is null.
CKMMenuItem* KMFindItemByTitleName(CKMMenuContentNode* node, const QString& name);
