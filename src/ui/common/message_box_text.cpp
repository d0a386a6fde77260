#include "ui/common/message_box_text.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr int kMaxBoxWidth = 500;
const QString kEllipsis = QStringLiteral("\u2026");

// The names of path, split at '/': its first and last ones are empty when it begins or ends with
// '/'.
struct PathNames {
  QStringList names;
  // The fewest names the kept beginning and end take: each holds one name that is not empty.
  qsizetype firstHead = 0;  // names [0, head) are kept at the beginning
  qsizetype lastTail = 0;   // names [tail, size) are kept at the end
};

PathNames SplitPath(const QString& path) {
  PathNames split;
  split.names = path.split(QLatin1Char('/'));
  const qsizetype count = split.names.size();
  split.firstHead = split.names.front().isEmpty() ? 2 : 1;
  split.lastTail = split.names.back().isEmpty() ? count - 2 : count - 1;
  return split;
}

QString Shortened(const QStringList& names, qsizetype head, qsizetype tail) {
  return names.mid(0, head).join(QLatin1Char('/')) + QLatin1Char('/') + kEllipsis +
         QLatin1Char('/') + names.mid(tail).join(QLatin1Char('/'));
}

// Characters of both ends of text around "…", as many as fit in maxWidth laid out in font.
QString ElidedInMiddle(const QString& text, const QFont& font, int maxWidth) {
  const QFontMetrics metrics(font);
  // The metrics' sum of advances can fall a pixel or two short of the laid-out width.
  QString elided;
  for (int width = maxWidth; width > 0; --width) {
    elided = metrics.elidedText(text, Qt::ElideMiddle, width);
    if (LaidOutWidth(elided, font) <= maxWidth)
      break;
  }
  return elided;
}

}  // namespace

int MessageBoxTextWidth(int screenWidth, int chrome) {
  return std::max(1, std::min(screenWidth / 2, kMaxBoxWidth) - std::max(chrome, 0));
}

int LaidOutWidth(const QString& line, const QFont& font) {
  QTextLayout layout(line, font);
  layout.beginLayout();
  QTextLine laidOut = layout.createLine();
  if (!laidOut.isValid()) {
    layout.endLayout();
    return 0;
  }
  laidOut.setNumColumns(static_cast<int>(line.size()) + 1);  // the whole line, unwrapped
  layout.endLayout();
  return static_cast<int>(std::ceil(laidOut.naturalTextWidth()));
}

QString ShortenPathInMiddle(const QString& path, const QFont& font, int maxWidth) {
  if (LaidOutWidth(path, font) <= maxWidth)
    return path;
  const PathNames split = SplitPath(path);
  qsizetype head = split.firstHead;
  qsizetype tail = split.lastTail;
  const auto fits = [&](qsizetype h, qsizetype t) {
    return h < t && LaidOutWidth(Shortened(split.names, h, t), font) <= maxWidth;
  };
  if (!fits(head, tail))
    return ElidedInMiddle(path, font, maxWidth);
  // The kept ends grow by turns, a name at a time, while the shortened path still fits.
  for (bool grew = true; grew;) {
    grew = false;
    if (fits(head + 1, tail)) {
      ++head;
      grew = true;
    }
    if (fits(head, tail - 1)) {
      --tail;
      grew = true;
    }
  }
  return Shortened(split.names, head, tail);
}

QString FitMessageBoxText(const QString& text, const QFont& font, int maxWidth) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.startsWith(QLatin1Char('/')))
      line = ShortenPathInMiddle(line, font, maxWidth);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
