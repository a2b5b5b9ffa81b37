// What the parts of the slideshow editor share: the form's widgets, the
// log source, the poll and bar scales, and the texts of times and tooltips.
#pragma once

#include "VKMSlideShowEditDlg.h"

#include <QString>

// Declared only for Hms below.
class CBaseTime;

// Raw pointers to the slideshow editor's widgets, gathered so that every part of the editor
// reaches them through one struct; it has no initialisers, so the pointers are only valid once
// whoever builds the form has set them.
struct VKMSlideShowEditDlg::Form {
    QFrame* frmPreview;
    QFrame* frame;
    QHBoxLayout* layoutPreview;
    VKMPicEditWidget* frmPicEditor;
    VKMFramePlayer* frmContent;
    QFrame* frmPlayControl;
    VPlayerSlider* sldPlayer;
    QToolButton* btnPlay;
    QToolButton* btnStop;
    QFrame* septateLine;
    QToolButton* btnAntiClockWise;
    QToolButton* btnClockwise;
    QLabel* lblPlayTime;
    QTabWidget* tbEdit;
    QWidget* tab_2;
    QWidget* tabText;
    QLabel* label_6;
    QSpinBox* sbDuration;
    QPushButton* btnDefault;
    QPushButton* btnEffectApply;
    QLabel* label_7;
    QComboBox* cbxEffect;
    QLabel* label_8;
    QSpinBox* sbTrDuration;
    QLabel* label;
    QTextEdit* edtText;
    QLabel* label_2;
    QFontComboBox* cbxFont;
    QLabel* label_4;
    QComboBox* cbxSize;
    QLabel* label_3;
    ColorListEditor* cbxColor;
    QLabel* label_5;
    QToolButton* btnBold;
    QToolButton* btnItalic;
    QToolButton* btnUnderline;
    QToolButton* btnStrikeout;
    QPushButton* btnTextApply;
    QFrame* frmImages;
    QListWidget* lstImages;
    QFrame* frmTool;
    QToolButton* btnMoveUp;
    QToolButton* btnMoveDown;
    QToolButton* btnRemovePic;
    QFrame* frmBGMusic;
    QCheckBox* cbxEnableBGMusic;
    QLineEdit* edtMusicPath;
    QToolButton* btnBrowse;
    QToolButton* btnMute;
    VPlayerSlider* sldVolume;
    QLabel* lblEffect;
    QCheckBox* cbxFadeIn;
    QCheckBox* cbxFadeOut;
    QCheckBox* cbxAutoRepeat;
    QLabel* lblTrim;
    QToolButton* btnPlayMusic;
    QToolButton* btnStopMusic;
    VKMVideoTrimBar* trimBar;
    QLabel* lblTime;
    QLabel* lblTrimLength;
    QDialogButtonBox* btnBox;
};

namespace KMSlideShowForm {
// The shared source text; the doubled backslash in the literal is one backslash character.
const char* const kSource = "SourceDataWidget\\vkmslideshoweditdlg";
// Interval of the editor's poll, in milliseconds.
const int kPollMs = 233;
// Full scale of the position bars: BarPosition maps position over length onto 0..2000, so 15 of 60
// seconds gives 500.
const int kRange = 2000;

// Drops one leading "@", so "@Pause" shows as "Pause"; other texts pass unchanged.
QString Shown(const QString& text);
QString Hms(const CBaseTime& t);
// A zero, negative or NaN length gives 0; the result is truncated toward zero, and a position past
// the length gives more than kRange.
int BarPosition(double position, double length);
} // namespace KMSlideShowForm
