#include "kmslideshowform.h"

#include "cbasetime.h"

namespace KMSlideShowForm {
// A leading "@" marks a source text whose translation differs from it (a
// tooltip's "Pause" against a button's, say); without a translation loaded
// the marker must not reach the screen.
QString Shown(const QString& text)
{
    return text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
}

QString Hms(const CBaseTime& t)
{
    return QString::fromStdString(FormatTimeHms(t));
}

// Position over length on a 0..kRange bar; a zero length shows 0.
int BarPosition(double position, double length)
{
    if (!(length > 0.0))
        return 0;
    return int(position / length * double(kRange));
}
} // namespace KMSlideShowForm
