#include "kmvideoeditorform.h"

#include "vplayerslider.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTime>
#include <QToolButton>

#include <cmath>

namespace KMVideoEditorForm {
QString TimeText(const CBaseTime& t)
{
    return QString::fromStdString(FormatTimeWithMs(t, false));
}

// A typed "hh:mm:ss.zzz", or a negative value when the text is no such time.
double ParseTypedTime(const QString& text)
{
    static const QRegularExpression form("^(\\d{2}):(\\d{2}):(\\d{2}\\.\\d{3})$");
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || !QTime::fromString(text.trimmed(), kTimeForm).isValid())
        return -1.0;
    return m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toDouble();
}

// Opacity in percent and the colour's alpha, rounded both ways so that a
// value survives any number of refreshes.
int AlphaOfOpacity(int percent)
{
    return qBound(0, int(std::lround(percent * 255.0 / 100.0)), 255);
}

int OpacityOfAlpha(int alpha)
{
    return qBound(0, int(std::lround(alpha * 100.0 / 255.0)), 100);
}

int32_t ZoomModeOfIndex(int index)
{
    switch (index) {
    case 1: return 0x00040003;
    case 2: return 0x00100009;
    case 3: return -1;
    default: return 0;
    }
}

int IndexOfZoomMode(int32_t mode)
{
    switch (mode) {
    case 0x00040003: return 1;
    case 0x00100009: return 2;
    case -1: return 3;
    default: return 0;
    }
}


// Every slider takes its value, then every spin box. A refresh spares a spin
// box the user is typing in; a quiet one keeps the boxes from echoing the
// value back to their sliders.
void ShowSliderValues(std::initializer_list<SliderValue> rows, bool spareFocused, bool quiet)
{
    for (const SliderValue& r : rows)
        r.slider->setValue(r.value);
    for (const SliderValue& r : rows) {
        const QSignalBlocker block(quiet ? r.spin : nullptr);
        if (!spareFocused || !r.spin->hasFocus())
            r.spin->setValue(r.value);
    }
}

// The spin boxes show what a slider move made of the edit, silently.
void ShowSpinValues(std::initializer_list<std::pair<QSpinBox*, int>> rows)
{
    for (const auto& r : rows) {
        const QSignalBlocker block(r.first);
        r.first->setValue(r.second);
    }
}

void SetRanges(QSlider* slider, QSpinBox* spin, int lo, int hi)
{
    slider->setRange(lo, hi);
    spin->setRange(lo, hi);
}

QToolButton* ToolButton(QWidget* parent, const char* name, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

QLabel* Label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QSpinBox* SpinBox(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setMinimumWidth(64);
    s->setKeyboardTracking(false);
    return s;
}

VPlayerSlider* Slider(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new VPlayerSlider(parent);
    s->setObjectName(name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(lo, hi);
    return s;
}

QPushButton* PushButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}
} // namespace KMVideoEditorForm
