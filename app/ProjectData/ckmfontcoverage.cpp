/*
 * Finds the characters that would show as the missing glyph. Each distinct character is laid out
 * alone and checked for glyph index 0. Characters can also be listed as U+ code points.
 */
#include "ckmfontcoverage.h"

#include <QFont>
#include <QGlyphRun>
#include <QStringList>
#include <QTextLayout>
#include <QVector>

namespace {
// Laid out as QPainter and QTextDocument lay it out, fallback fonts
// included: glyph 0 is the missing glyph.
bool Drawable(const QString& character, const QFont& font)
{
    // One line with no width limit holds the single character, and its glyph runs include any
    // fallback font the layout chose.
    QTextLayout layout(character, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}
} // namespace

QString CKMFontCoverage::Undrawable(const QString& text, const QFont& font)
{
    QVector<uint> missing;
    // toUcs4 joins surrogate pairs, so a character outside the Basic Multilingual Plane is tested
    // as one code point.
    for (uint point : text.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        if (QChar::isSpace(point) || category == QChar::Other_Control || category == QChar::Other_Format ||
            missing.contains(point))
            continue;
        if (!Drawable(QString::fromUcs4(&point, 1), font))
            missing << point;
    }
    return QString::fromUcs4(missing.constData(), missing.size());
}

QString CKMFontCoverage::CodePoints(const QString& characters)
{
    QStringList names;
    // Pads to at least four upper-case hex digits: 0x41 gives U+0041, 0x1F600 gives U+1F600.
    for (uint point : characters.toUcs4())
        names << "U+" + QString("%1").arg(point, 4, 16, QChar('0')).toUpper();
    return names.join(' ');
}
