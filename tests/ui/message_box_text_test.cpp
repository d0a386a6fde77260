// A message box's line naming a folder or a file too long for the screen: shortened in its
// middle at its separators, both ends kept, and the program's box with the record folder of
// 4,071 characters stays on the screen and shows every line in whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <string>

#include "media/record/recorder.h"
#include "platform/testing/fake_message_box.h"
#include "ui/common/message_box_text.h"
#include "ui/common/qt_message_box.h"

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// "/home/operator/records-first/", numbered folders, a folder that makes up the length, and
// "last-one/".
QString LongFolder(int length) {
  QString path = QStringLiteral("/home/operator/records-first/");
  const QString last = QStringLiteral("last-one/");
  const QString pad = QStringLiteral("pad/");
  for (int n = 0; path.size() + 12 + pad.size() + last.size() <= length; ++n)
    path += QStringLiteral("folder-%1/").arg(n, 4, 10, QLatin1Char('0'));
  const qsizetype fill = length - path.size() - pad.size() - last.size();
  return path + QStringLiteral("pad") + QString(fill, QLatin1Char('x')) + QStringLiteral("/") +
         last;
}

TEST(MessageBoxText, APathTooWideKeepsItsFirstAndLastNamesAtTheSeparators) {
  const QFontMetrics metrics(QApplication::font());
  const QString path = LongFolder(4071);
  ASSERT_EQ(path.size(), 4071);
  const int width = 400;
  const QString shown = ui::ShortenPathInMiddle(path, metrics, width);
  EXPECT_LE(metrics.horizontalAdvance(shown), width);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/operator/"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/last-one/"))) << shown.toStdString();
  // Whole names on either side of the mark, which stands for the folders left out.
  const qsizetype mark = shown.indexOf(kEllipsis);
  ASSERT_GT(mark, 0);
  EXPECT_EQ(shown.mid(mark - 1, 3), QStringLiteral("/") + kEllipsis + QStringLiteral("/"));
  EXPECT_TRUE(path.startsWith(shown.left(mark)));
  EXPECT_TRUE(path.endsWith(shown.mid(mark + 1)));
  // As many names as fit: one more at either end would not.
  EXPECT_GT(metrics.horizontalAdvance(shown + QStringLiteral("folder-0000/")), width);
}

TEST(MessageBoxText, ShortPathsStayAndNamesTooLongKeepCharactersOfBothEnds) {
  const QFontMetrics metrics(QApplication::font());
  struct Case {
    QString path;
    QString first;
    QString last;
  };
  const QString longName(300, QLatin1Char('x'));
  const Case cases[] = {
      // The first and last names alone are too wide: characters of both ends.
      {QStringLiteral("/") + longName + QStringLiteral("/a/") + longName + QStringLiteral("y/"),
       QStringLiteral("/xxx"), QStringLiteral("xy/")},
      // Two names, nothing between them to leave out.
      {QStringLiteral("/a") + longName + QStringLiteral("/b") + longName + QStringLiteral("z/"),
       QStringLiteral("/ax"), QStringLiteral("xz/")},
      // No separator after the first.
      {QStringLiteral("/") + longName + longName + QStringLiteral("q"), QStringLiteral("/x"),
       QStringLiteral("xq")},
  };
  for (const Case& c : cases) {
    const QString shown = ui::ShortenPathInMiddle(c.path, metrics, 200);
    EXPECT_LE(metrics.horizontalAdvance(shown), 200) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.first)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.last)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
  }
  const QString fits = QStringLiteral("/home/operator/records/");
  EXPECT_EQ(ui::ShortenPathInMiddle(fits, metrics, 1000), fits);
  // Only the lines that name a folder or a file change; the box wraps the others.
  const QString sentence = QStringLiteral("Create record file is failed ") + longName;
  EXPECT_EQ(ui::FitMessageBoxText(sentence + QStringLiteral("\n") + fits, metrics, 100),
            sentence + QStringLiteral("\n") + ui::ShortenPathInMiddle(fits, metrics, 100));
  EXPECT_EQ(ui::MessageBoxTextWidth(1920, 40), 460);
  EXPECT_EQ(ui::MessageBoxTextWidth(640, 40), 280);
  EXPECT_EQ(ui::MessageBoxTextWidth(100, 80), 1);
}

// The box RECORD (and the recorders) show for a folder where no record file can be created,
// with a folder of 4,071 characters: on the screen, each of its lines shown in whole, and the
// folder's two ends among them.
TEST(MessageBoxText, TheRecordFolderBoxStaysOnTheScreenAndShowsBothEnds) {
  platform::testing::ScopedMessageBox scoped(std::make_shared<ui::QtMessageBox>());
  const QString folder = LongFolder(4071);
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  QRect frame;
  QString text;
  int labelWidth = 0;
  QFontMetrics labelMetrics(QApplication::font());
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
    if (label == nullptr || !box->isVisible())
      return;
    frame = box->frameGeometry();
    text = label->text();
    labelWidth = label->contentsRect().width();
    labelMetrics = label->fontMetrics();
    box->accept();
  });
  closer.start(10);
  platform::ShowMessageBox(RecordCreateFailedText(kUserCreateFailedText, folder.toStdString()));
  closer.stop();
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromLatin1(kUserCreateFailedText));
  for (const QString& line : lines)
    EXPECT_LE(labelMetrics.horizontalAdvance(line), labelWidth) << line.toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/home/operator/"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("/last-one/"))) << lines[1].toStdString();
}

}  // namespace
