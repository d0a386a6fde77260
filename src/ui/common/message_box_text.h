// The text of a message box made to fit the screen. The box wraps its lines at their blanks, but a
// folder or file name has none to wrap at: a long one made the box as wide as the toolkit lets it
// be and cut the name at its right edge. Such a line is shortened in its middle instead, keeping
// both of its ends, to a width at which the box shows it on one line.
#pragma once

#include <QFont>
#include <QString>

namespace ui {

// The widest a line of a box's text is let be on a screen screenWidth pixels wide, beside the
// chrome pixels of the box's icon and margins: the box is up to half the screen wide, at most 500
// pixels, before it wraps its lines.
int MessageBoxTextWidth(int screenWidth, int chrome);

// The whole pixels line takes in a label of font, as the label lays it out. Its glyphs are placed
// at fractions of a pixel, so it can be a pixel or two wider than the sum of their rounded
// advances; a line one pixel wider than its label is wrapped by the label.
int LaidOutWidth(const QString& line, const QFont& font);

// path in at most maxWidth pixels laid out in font: whole as it is when it fits; else its first
// and last names with "…" for the folders between, as many of them kept at either end as fit
// ("/first/part/…/last/part/"); a path whose first and last names alone are too wide keeps as
// many characters of either end as fit, around "…".
QString ShortenPathInMiddle(const QString& path, const QFont& font, int maxWidth);

// The box's text with each line that names a folder or a file (it begins with '/') shortened so.
QString FitMessageBoxText(const QString& text, const QFont& font, int maxWidth);

}  // namespace ui
