#include "ui/common/message_box_text.h"

#include <QStringList>
#include <algorithm>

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

}  // namespace

int MessageBoxTextWidth(int screenWidth, int chrome) {
  return std::max(1, std::min(screenWidth / 2, kMaxBoxWidth) - std::max(chrome, 0));
}

QString ShortenPathInMiddle(const QString& path, const QFontMetrics& metrics, int maxWidth) {
  if (metrics.horizontalAdvance(path) <= maxWidth)
    return path;
  const PathNames split = SplitPath(path);
  qsizetype head = split.firstHead;
  qsizetype tail = split.lastTail;
  const auto fits = [&](qsizetype h, qsizetype t) {
    return h < t && metrics.horizontalAdvance(Shortened(split.names, h, t)) <= maxWidth;
  };
  if (!fits(head, tail))
    return metrics.elidedText(path, Qt::ElideMiddle, maxWidth);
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

QString FitMessageBoxText(const QString& text, const QFontMetrics& metrics, int maxWidth) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.startsWith(QLatin1Char('/')))
      line = ShortenPathInMiddle(line, metrics, maxWidth);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
