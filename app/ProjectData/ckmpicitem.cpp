#include "ckmpicitem.h"

#include "ckmmenuthumbnail.h"
#include "ckmstandin.h"
#include "ckmtimelinebuilder.h"
#include "ostra.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

CKMPicItem::CKMPicItem() = default;

CKMPicItem::CKMPicItem(const CKMPicItem& o)
    : IKMSourceMetaItem(), filePath_(o.filePath_), displayDuration_(o.displayDuration_), transitionDuration_(o.transitionDuration_),
      text_(o.text_), textX_(o.textX_), textY_(o.textY_), fontSize_(o.fontSize_), textColor_(o.textColor_),
      italic_(o.italic_), bold_(o.bold_), underline_(o.underline_), strikeOut_(o.strikeOut_),
      fontFamily_(o.fontFamily_), transitionType_(o.transitionType_), rotation_(o.rotation_),
      frameRect_(o.frameRect_), imageRect_(o.imageRect_), width_(o.width_), height_(o.height_),
      sourceStamp_(o.sourceStamp_), unreadable_(o.unreadable_), manager_(o.manager_)
{
    if (QFile::exists(o.stored_.Path())) {
        QFile::remove(stored_.Path());
        QFile::copy(o.stored_.Path(), stored_.Path());
    }
}

CKMPicItem::~CKMPicItem() = default;

const char* CKMPicItem::GetTransitionName(int32_t type)
{
    static const char* const names[] = {"none",
                                        "EffectNameMkFade",
                                        "EffectNameMkLeftRightMove",
                                        "EffectNameMkRoll",
                                        "EffectNameMkClock",
                                        "EffectNameMkTurn",
                                        "EffectNameMkCloseDoor",
                                        "EffectNameMkShutter"};
    return type >= 0 && type <= 7 ? names[type] : nullptr;
}

void CKMPicItem::SetRotation(int32_t angle)
{
    int32_t r = ((angle / 90) % 4) * 90;
    if (r < 0)
        r += 360;
    rotation_ = r;
    FitImageRect();
}

QSize CKMPicItem::TurnedSize() const
{
    return rotation_ == 90 || rotation_ == 270 ? QSize(height_, width_) : QSize(width_, height_);
}

void CKMPicItem::FitImageRect()
{
    const double pw = TurnedSize().width(), ph = TurnedSize().height();
    double fw = frameRect_.right() - frameRect_.left() + 1;
    double fh = frameRect_.bottom() - frameRect_.top() + 1;
    if (pw <= 0 || ph <= 0 || fw <= 0 || fh <= 0) {
        imageRect_ = QRect();
        return;
    }
    double scale = pw / ph < fw / fh ? fh / ph : fw / pw;
    int iw = static_cast<int>(pw * scale);
    int ih = static_cast<int>(ph * scale);
    int x1 = static_cast<int>((fw - iw) * 0.5);
    int y1 = static_cast<int>((fh - ih) * 0.5);
    imageRect_ = QRect(QPoint(x1, y1), QPoint(x1 + iw - 1, y1 + ih - 1));
    // A turned or refitted picture may no longer hold the caption where it
    // stood: the editor and the disc would cut it at the picture's edge.
    KeepCaptionInside();
}

QFont CKMPicItem::GetCaptionFont() const
{
    QFont font(fontFamily_);
    if (fontSize_ > 0)
        font.setPixelSize(fontSize_);
    font.setBold(bold_);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    font.setStrikeOut(strikeOut_);
    return font;
}

QRect CKMPicItem::CaptionBox(const QFont& font, const QString& text)
{
    // The measure the text overlay of the disc takes.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
}

bool CKMPicItem::WriteCaptionOnCanvas(double width, double height, QPoint* at)
{
    const double pw = TurnedSize().width(), ph = TurnedSize().height();
    const double iw = imageRect_.width();
    if (text_.isEmpty() || pw <= 0 || ph <= 0 || width <= 0 || height <= 0 || iw <= 0)
        return false;
    // The text as the text overlay draws it on the frame's canvas.
    const QFont font = GetCaptionFont();
    const QRect box = CaptionBox(font, text_);
    if (box.width() <= 0 || box.height() <= 0)
        return false;
    QImage text(box.size(), QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter painter(&text);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(textColor_);
        painter.drawText(QRect(QPoint(0, 0), box.size()), Qt::AlignLeft | Qt::AlignTop, text_);
    }
    // The same fit the canvas painter uses: one scale, centred, unrounded.
    const double scale = std::min(width / pw, height / ph);
    const double k = pw * scale / iw;
    const double x = (width - pw * scale) / 2 + textX_ * k;
    const double y = (height - ph * scale) / 2 + textY_ * k;
    const QPoint corner(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    const QRectF inside(x - corner.x(), y - corner.y(), box.width() * k, box.height() * k);
    QImage placed(static_cast<int>(std::ceil(inside.right())), static_cast<int>(std::ceil(inside.bottom())),
                  QImage::Format_ARGB32_Premultiplied);
    placed.fill(Qt::transparent);
    {
        QPainter painter(&placed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The editor cuts the caption at the picture's edge; the bars
        // around the picture stay bare.
        painter.setClipRect(QRectF((width - pw * scale) / 2 - corner.x(), (height - ph * scale) / 2 - corner.y(),
                                   pw * scale, ph * scale));
        painter.drawImage(inside, text);
    }
    if (!placed.save(caption_.Path(), "PNG"))
        return false;
    *at = corner;
    return true;
}

bool CKMPicItem::CaptionInsidePicture() const
{
    if (text_.isEmpty())
        return true;
    const QRect box = CaptionBox(GetCaptionFont(), text_);
    return textX_ >= 0 && textY_ >= 0 && textX_ + box.width() <= imageRect_.width() &&
           textY_ + box.height() <= imageRect_.height();
}

void CKMPicItem::PlaceCaption(int x, int y)
{
    if (!text_.isEmpty() && imageRect_.isValid()) {
        const QRect box = CaptionBox(GetCaptionFont(), text_);
        x = std::min(x, imageRect_.width() - box.width());
        y = std::min(y, imageRect_.height() - box.height());
    }
    textX_ = static_cast<int16_t>(std::clamp(x, 0, int(std::numeric_limits<int16_t>::max())));
    textY_ = static_cast<int16_t>(std::clamp(y, 0, int(std::numeric_limits<int16_t>::max())));
}

QImage CKMPicItem::GetThumbnailImage()
{
    QImage stored(stored_.Path());
    if (stored.isNull())
        return QImage();
    // On black, as the disc's canvas shows a transparent picture.
    QImage image(stored.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.drawImage(0, 0, stored);
    painter.end();
    FitImageRect();
    return image;
}

bool CKMPicItem::LoadPicture()
{
    GetKalvoException()->ClearError();
    builtKey_.clear();
    if (!QFile::exists(filePath_))
        return false;
    QImageReader reader(filePath_);
    // A camera's orientation tag is applied here, once: the stored picture
    // stands upright for every thumbnail, the editor and the disc.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    QSize size = reader.size();
    if (!size.isValid())
        return false;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    int w = size.width(), h = size.height();
    if (turned)
        std::swap(w, h);
    if (w > 1024 || h > 576) {
        // One scale for both sides keeps the picture inside 1024 x 576
        // whatever its shape; large photos are decoded already scaled (the
        // scaled size is the file's own, before the turn).
        double scale = std::min(1024.0 / w, 576.0 / h);
        QSize scaled(std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale)));
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    // Stamped before the read: a change while it reads shows next time.
    const KMFileStamp stamp = KMFileStamp::Of(filePath_);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    if (!image.save(stored_.Path(), "PNG"))
        return false;
    width_ = image.width();
    height_ = image.height();
    sourceStamp_ = stamp;
    FitImageRect();
    return true;
}

bool CKMPicItem::TakeReading(const CKMPicItem& reading)
{
    if (&reading == this)
        return false;
    QFile mine(stored_.Path()), theirs(reading.stored_.Path());
    const bool other = !mine.open(QIODevice::ReadOnly) || !theirs.open(QIODevice::ReadOnly) ||
                       mine.readAll() != theirs.readAll();
    mine.close();
    if (other) {
        QFile::remove(stored_.Path());
        QFile::copy(reading.stored_.Path(), stored_.Path());
    }
    width_ = reading.width_;
    height_ = reading.height_;
    sourceStamp_ = reading.sourceStamp_;
    unreadable_ = false;
    builtKey_.clear();
    FitImageRect();
    return other;
}

bool CKMPicItem::CannotBeRead() const
{
    return unreadable_ || (!filePath_.isEmpty() && !QFileInfo(filePath_).isFile());
}

void CKMPicItem::MarkUnreadable()
{
    unreadable_ = true;
    builtKey_.clear();
}

void CKMPicItem::MarkWhenUnreadable(QImage* image) const
{
    if (!CannotBeRead())
        return;
    const bool missing = !QFileInfo(filePath_).isFile();
    CKMMenuThumbnail::MarkUnreadable(image, missing ? QCoreApplication::translate("VKMSourceDataItemWidget", "Missing")
                                                    : QCoreApplication::translate("VKMSourceDataItemWidget", "Unreadable"));
}

void CKMPicItem::BuildTimeline()
{
    if (!manager_)
        return;
    // One that cannot be read is black, as a clip is: the old picture is
    // not what the file holds.
    const bool standIn = CannotBeRead();
    QString key = QString("%1|%2|%3|%4|%5|%6").arg(displayDuration_.GetMilliseconds()).arg(rotation_).arg(width_).arg(
        height_).arg(QFileInfo(stored_.Path()).lastModified().toMSecsSinceEpoch()).arg(standIn);
    if (key == builtKey_ && QFileInfo(timeline_.Path()).size() > 0)
        return;
    builtKey_.clear();
    CKMTimelineBuilder builder(manager_, timeline_.Path());
    if (ISimpleEditTimeLine* timeline = builder.Timeline()) {
        int32_t ms = displayDuration_.GetMilliseconds();
        std::string stored = (standIn ? CKMStandIn::PictureFor(filePath_) : stored_.Path()).toUtf8().toStdString();
        timeline->AddImageClip(0, stored.c_str(), "ImageImporter", 0, ms, 0, 0);
        if (rotation_ == 90 || rotation_ == 270) {
            const char* names[] = {"Rotate90XDerection", nullptr};
            const char* values[] = {rotation_ == 90 ? "2" : "1", nullptr};
            timeline->AddEffect(0, timeline->CreateElement(0), "EffectNameRotate90X", names, values);
        } else if (rotation_ == 180) {
            const char* names[] = {"mirror", "vertical", nullptr};
            const char* values[] = {"1", "1", nullptr};
            timeline->AddEffect(0, timeline->CreateElement(0), "reverse", names, values);
        }
        if (rotation_ == 90 || rotation_ == 270) {
            std::string rotated = rotationTimeline_.Path().toUtf8().toStdString();
            timeline->Save(rotated.c_str());
            timeline->Reset();
            KMClipDescriptor clip{};
            clip.source = rotated.c_str();
            clip.importer = "SimpleEditImporter";
            clip.startMs = 0;
            clip.endMs = ms;
            // No crop: the turned timeline is already TurnedSize(), the
            // shape the editor fits whole. A crop to 4:3 taken from the
            // unturned sides cut a turned wide photo to a third of its
            // width and an upright one to a strip; only a 4:3 photo came
            // through it whole.
            timeline->AddClip(0, &clip);
        }
        if (builder.Save())
            builtKey_ = key;
    }
}
