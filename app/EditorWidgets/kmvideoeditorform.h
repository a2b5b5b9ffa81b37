// What the video editor's pages share: the tick and seek delays, the
// time and opacity conversions, and the makers and fillers of the form's
// sliders, spin boxes and buttons.
#pragma once

#include "cbasetime.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;
class VPlayerSlider;

namespace KMVideoEditorForm {
constexpr int kUpdateTickMs = 133;
constexpr int kSeekDelayMs = 100;
constexpr int kMinCropWidth = 32;
constexpr int kMinCropHeight = 32;
// Edit mode of the frame player for a page that edits nothing on the picture.
constexpr int kNoEditMode = 64;
const char* const kTimeForm = "hh:mm:ss.zzz";

// A slider, the spin box beside it, and the value both are to show.
struct SliderValue {
    QSlider* slider;
    QSpinBox* spin;
    int value;
};

QString TimeText(const CBaseTime& t);
double ParseTypedTime(const QString& text);
int AlphaOfOpacity(int percent);
int OpacityOfAlpha(int alpha);
int32_t ZoomModeOfIndex(int index);
int IndexOfZoomMode(int32_t mode);
void ShowSliderValues(std::initializer_list<SliderValue> rows, bool spareFocused = false, bool quiet = false);
void ShowSpinValues(std::initializer_list<std::pair<QSpinBox*, int>> rows);
void SetRanges(QSlider* slider, QSpinBox* spin, int lo, int hi);

QToolButton* ToolButton(QWidget* parent, const char* name, bool checkable = false);
QLabel* Label(QWidget* parent, const char* name);
QSpinBox* SpinBox(QWidget* parent, const char* name, int lo, int hi);
VPlayerSlider* Slider(QWidget* parent, const char* name, int lo, int hi);
QPushButton* PushButton(QWidget* parent, const char* name);
} // namespace KMVideoEditorForm
