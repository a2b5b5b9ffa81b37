#include "ckmmenutext.h"

#include "kmfilecopy.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

void CKMMenuText::SaveDefaultFont()
{
    default_ = Font{family_, colour_, size_, bold_, italic_, underline_, strikeOut_};
}

void CKMMenuText::ResetDefaultFont()
{
    family_ = default_.family;
    colour_ = default_.colour;
    size_ = default_.size;
    bold_ = default_.bold;
    italic_ = default_.italic;
    underline_ = default_.underline;
    strikeOut_ = default_.strikeOut;
}

QString CKMMenuText::MakeHtml() const
{
    // Markup the user typed is shown as typed: escape before adding ours.
    QString body = text_.toHtmlEscaped();
    body.replace("\r\n", "\n");
    body.replace("\n", "<br>");
    body.replace(" ", "&nbsp;");
    return QString("<font color=%1>%2</font>").arg(colour_.name(), body);
}

void CKMMenuText::FillDocument(QTextDocument* document) const
{
    QFont font(family_);
    if (size_ > 0)
        font.setPointSize(size_);
    font.setWeight(bold_ ? 75 : 50);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    font.setStrikeOut(strikeOut_);
    if (textWidth_ > 0)
        document->setTextWidth(textWidth_);
    document->setDefaultFont(font);
    document->setHtml(MakeHtml());
}

QSize CKMMenuText::LaidOutSize() const
{
    QTextDocument document;
    FillDocument(&document);
    return QSize(std::max(1, static_cast<int>(std::lround(document.size().width()))),
                 std::max(1, static_cast<int>(std::lround(document.size().height()))));
}

QRect CKMMenuText::LinesAt(const QPoint& corner) const
{
    QTextDocument document;
    FillDocument(&document);
    const int margin = static_cast<int>(std::lround(document.documentMargin()));
    const QSize size(std::max(1, static_cast<int>(std::lround(document.size().width())) - 2 * margin),
                     std::max(1, static_cast<int>(std::lround(document.size().height())) - 2 * margin));
    return QRect(corner + QPoint(margin, margin), size);
}

bool CKMMenuText::RenderToPng()
{
    QTextDocument document;
    FillDocument(&document);
    QSize size(static_cast<int>(std::lround(document.size().width())),
               static_cast<int>(std::lround(document.size().height())));
    if (size.isEmpty())
        size = QSize(1, 1);
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        document.drawContents(&painter);
    }
    return KMSavePngReplacing(picture, png_.Path());
}
