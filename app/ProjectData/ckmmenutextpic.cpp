/*
 * Paints the child text element onto the decoration picture and saves the result as a PNG in the
 * element's temporary file. The constructor creates the text and hands it to the child list, which
 * owns it. RenderToPng reads the picture from GetImagePath, scales it to the element's current
 * size, lays the text out in a QTextDocument and blends it in at the text's offset from the
 * element's corner.
 */
#include "ckmmenutextpic.h"

#include "kmfilecopy.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

CKMMenuTextPic::CKMMenuTextPic() : text_(new CKMMenuText)
{
    AddChildElem(text_);
}

void CKMMenuTextPic::SetZOrder(int32_t layer)
{
    CKMMenuDecorationPic::SetZOrder(layer);
    text_->SetZOrder(layer + 1);
}

bool CKMMenuTextPic::RenderToPng()
{
    QImage picture(GetImagePath());
    if (picture.isNull())
        return false;
    // Ignoring the aspect ratio makes the picture exactly the element's size, and ARGB32 gives it
    // an alpha channel for the blend.
    picture = picture.scaled(GetWidth(), GetHeight(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
    QTextDocument document;
    text_->FillDocument(&document);
    // The text's offset inside the picture: text at left 130 in an element at left 100 gives dx
    // 30.
    int dx = text_->GetRect().left() - GetRect().left();
    int dy = text_->GetRect().top() - GetRect().top();
    // Without a fixed width the text takes the width it was laid out at.
    int width = text_->GetTextWidth() > 0 ? text_->GetTextWidth()
                                          : static_cast<int>(std::lround(document.size().width()));
    // The text layer runs from the text's top to the picture's bottom, so text below the picture
    // draws nothing.
    int height = GetHeight() - dy;
    if (width > 0 && height > 0) {
        QImage layer(width, height, QImage::Format_ARGB32);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            document.drawContents(&painter);
        }
        QPainter painter(&picture);
        // The text colour's alpha becomes the opacity of the whole layer; an invalid colour draws
        // it opaque.
        int alpha = text_->GetColor().isValid() ? text_->GetColor().alpha() : 255;
        if (alpha != 255)
            painter.setOpacity(alpha / 255.0);
        painter.drawImage(dx, dy, layer);
    }
    return KMSavePngReplacing(picture, rendered_.Path());
}
