// CKMButtonStateStyle: a menu button's three state pictures (normal,
// selected, activated) with their recolouring, and the style's own text.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

class CKMButtonStateStyle {
public:
    class State {
    public:
        void SetImagePath(const QString& path);
        QString GetImagePath() const { return path_; }
        void SetFlag(bool recolour) { recolour_ = recolour; }
        bool GetFlag() const { return recolour_; }
        void SetColor(const QColor& colour) { colour_ = colour; }
        QColor GetColor() const { return colour_; }
        // Paints every visible pixel in the colour (flag on), or reloads the
        // picture from its file (flag off).
        void Recolour();
        const QImage* GetImage() const { return image_.get(); }

    private:
        QString path_;
        std::unique_ptr<QImage> image_;
        bool recolour_ = false;
        QColor colour_;
    };

    CKMButtonStateStyle() = default;
    CKMButtonStateStyle(const CKMButtonStateStyle&) = delete;
    CKMButtonStateStyle& operator=(const CKMButtonStateStyle&) = delete;

    void SetText(const QString& text) { text_ = text; }
    QString GetText() const { return text_; }
    State* GetNormal() { return &states_[0]; }
    State* GetSelected() { return &states_[1]; }
    State* GetActivated() { return &states_[2]; }
    // Turns recolouring on for all three states with one colour.
    void ApplyColor(const QColor& colour);

private:
    QString text_;
    State states_[3];
};
