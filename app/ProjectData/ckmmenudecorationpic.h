// CKMMenuDecorationPic: a picture that decorates a menu page.
#pragma once

#include "ckmmenuvisibleelem.h"

#include <QString>

class CKMMenuDecorationPic : public CKMMenuVisibleElem {
public:
    CKMMenuDecorationPic() : CKMMenuVisibleElem(KM_ELEM_DECORATION_PIC) {}
    virtual void SetImagePath(const QString& path) { image_ = path; }  // slot 7
    virtual QString GetImagePath() const { return image_; }            // slot 8

private:
    QString image_;
};
