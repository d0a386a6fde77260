// A message box's line naming a folder or a file too long for the screen: shortened in its
// middle at its separators, both ends kept, to a width the box shows on one line; the program's
// boxes with a record folder of some 4,070 characters stay on the screen, show every line in
// whole, never broken, and the boxes that tell a file could not be created are error boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <string>

#include "app/snapshot.h"
#include "fakes/qt_test_environment.h"
#include "media/record/recorder.h"
#include "platform/testing/fake_message_box.h"
#include "ui/common/app_style.h"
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

// "/tmp/boxes/", names of three characters ("a-b/", "c-d/", ... "y-z/", "a-b/", ...), the first
// of them longer by what makes up the length, and "last-name/".
QString FolderOfShortNames(int length) {
  const QString first = QStringLiteral("/tmp/boxes/");
  const QString last = QStringLiteral("last-name/");
  const int names = (length - static_cast<int>(first.size() + last.size())) / 4;
  QString path = first;
  for (int n = 0; n < names; ++n) {
    path +=
        QLatin1Char('a' + (2 * n) % 26) + QStringLiteral("-") + QLatin1Char('a' + (2 * n + 1) % 26);
    if (n == 0)
      path += QString(length - names * 4 - first.size() - last.size(), QLatin1Char('b'));
    path += QLatin1Char('/');
  }
  return path + last;
}

// The lines a label has laid its text out in, each with its width, as the label draws them.
struct LaidOutLine {
  QString text;
  double width = 0;
};
std::vector<LaidOutLine> LabelLines(const QLabel& label) {
  std::vector<LaidOutLine> lines;
  const auto* document = label.findChild<QTextDocument*>();
  if (document == nullptr)
    return lines;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      lines.push_back(
          {block.text().mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
    }
  }
  return lines;
}

TEST(MessageBoxText, APathTooWideKeepsItsFirstAndLastNamesAtTheSeparators) {
  const QFont font = QApplication::font();
  const QString path = LongFolder(4071);
  ASSERT_EQ(path.size(), 4071);
  const int width = 400;
  const QString shown = ui::ShortenPathInMiddle(path, font, width);
  EXPECT_LE(ui::LaidOutWidth(shown, font), width);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/operator/"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/last-one/"))) << shown.toStdString();
  // Whole names on either side of the mark, which stands for the folders left out.
  const qsizetype mark = shown.indexOf(kEllipsis);
  ASSERT_GT(mark, 0);
  EXPECT_EQ(shown.mid(mark - 1, 3), QStringLiteral("/") + kEllipsis + QStringLiteral("/"));
  EXPECT_TRUE(path.startsWith(shown.left(mark)));
  EXPECT_TRUE(path.endsWith(shown.mid(mark + 1)));
  // As many names as fit: one more at either end would not.
  EXPECT_GT(ui::LaidOutWidth(shown + QStringLiteral("folder-0000/"), font), width);
}

TEST(MessageBoxText, ShortPathsStayAndNamesTooLongKeepCharactersOfBothEnds) {
  const QFont font = QApplication::font();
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
    const QString shown = ui::ShortenPathInMiddle(c.path, font, 200);
    EXPECT_LE(ui::LaidOutWidth(shown, font), 200) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.first)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.last)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
  }
  const QString fits = QStringLiteral("/home/operator/records/");
  EXPECT_EQ(ui::ShortenPathInMiddle(fits, font, 1000), fits);
  // Only the lines that name a folder or a file change; the box wraps the others.
  const QString sentence = QStringLiteral("Create record file is failed ") + longName;
  EXPECT_EQ(ui::FitMessageBoxText(sentence + QStringLiteral("\n") + fits, font, 100),
            sentence + QStringLiteral("\n") + ui::ShortenPathInMiddle(fits, font, 100));
  EXPECT_EQ(ui::MessageBoxTextWidth(1920, 40), 460);
  EXPECT_EQ(ui::MessageBoxTextWidth(640, 40), 280);
  EXPECT_EQ(ui::MessageBoxTextWidth(100, 80), 1);
}

// The box RECORD (and the recorders) show for a folder where no record file can be created,
// with a folder of 4,071 characters: on the screen, each of its lines shown in whole on a line of
// the box, and the folder's two ends among them.
TEST(MessageBoxText, TheRecordFolderBoxStaysOnTheScreenAndShowsBothEnds) {
  platform::testing::ScopedMessageBox scoped(std::make_shared<ui::QtMessageBox>());
  const QString folder = LongFolder(4071);
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  QRect frame;
  std::vector<LaidOutLine> lines;
  int labelWidth = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
    if (label == nullptr || !box->isVisible())
      return;
    frame = box->frameGeometry();
    lines = LabelLines(*label);
    labelWidth = label->contentsRect().width();
    box->accept();
  });
  closer.start(10);
  platform::ShowMessageBox(RecordCreateFailedText(kUserCreateFailedText, folder.toStdString()), {},
                           platform::MB_OK | platform::MB_ICONERROR);
  closer.stop();
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, QString::fromLatin1(kUserCreateFailedText));
  for (const LaidOutLine& line : lines)
    EXPECT_LE(line.width, labelWidth) << line.text.toStdString();
  EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("/home/operator/")))
      << lines[1].text.toStdString();
  EXPECT_TRUE(lines[1].text.endsWith(QStringLiteral("/last-one/"))) << lines[1].text.toStdString();
}

// The boxes that tell a record or a snapshot file could not be created, with a folder of short
// names at every length about 4,076 characters (so the last name kept falls at every place of the
// line), in Qt's look and in the program's: the folder stays on one line of the box, never broken
// at a hyphen or anywhere inside a name, each line within its label, both ends kept; and the box
// shows the error icon.
TEST(MessageBoxText, TheCreateFailedBoxesShowAFolderOfShortNamesOnOneLineWithTheErrorIcon) {
  const QString qtStyle = QApplication::style()->name();
  const QPalette qtPalette = QApplication::palette();
  for (const bool programLook : {false, true}) {
    if (programLook)
      ui::InstallAppStyle(*qApp);
    for (int length = 4056; length <= 4096; ++length) {
      const QString folder = FolderOfShortNames(length);
      ASSERT_EQ(folder.size(), length);
      for (const std::string& text :
           {RecordCreateFailedText(kAlarmCreateFailedText, folder.toStdString()),
            SnapshotCreateFailedText(folder.toStdString())}) {
        const std::string where = text.substr(0, text.find('\n')) + ", " + std::to_string(length) +
                                  (programLook ? ", the program's look" : "");
        const auto box = ui::MakeMessageBox(nullptr, QString::fromStdString(text), {},
                                            platform::MB_OK | platform::MB_ICONERROR);
        box->show();
        fakes::PumpEvents();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical) << where;
        EXPECT_TRUE(icon->isVisible() && !icon->pixmap().isNull()) << where;
        const std::vector<LaidOutLine> lines = LabelLines(*label);
        EXPECT_EQ(lines.size(), 2u) << where << ": " << lines.back().text.toStdString();
        if (lines.size() != 2)
          continue;
        for (const LaidOutLine& line : lines)
          EXPECT_LE(line.width, label->contentsRect().width()) << where;
        EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("/tmp/boxes/a-b"))) << where;
        EXPECT_TRUE(lines[1].text.endsWith(QStringLiteral("/last-name/"))) << where;
        box->hide();
      }
    }
  }
  QApplication::setStyle(qtStyle);
  QApplication::setPalette(qtPalette);
}

}  // namespace
