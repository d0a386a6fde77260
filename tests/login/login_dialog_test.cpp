// The login window offscreen: Enter, Escape and Cancel, the fields it refuses, its result texts,
// version digits and animation, the attempt that a second Connect replaces, a missing skin
// bitmap, and its tool buttons.
#include "ui/login/login_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/ip_record.h"
#include "fakes/fake_video_server.h"
#include "login_test_support.h"
#include "ui/common/services.h"
#include "ui/common/skin_loader.h"
#include "ui/common/testing/scripted_modal_runner.h"
#include "ui/common/testing/solid_bitmap_folder.h"
#include "ui/common/vtx_button.h"
#include "ui/login/address_book_list_dlg.h"
#include "ui/login/login_layout.h"
#include "ui/login/login_look.h"
#include "ui/login/login_setting_dlg.h"

namespace {

using fakes::FakeReply;
using fakes::WaitUntil;
using login_test::kLeftOpen;
using login_test::RunModalWith;
using namespace ui::login;

constexpr const char* kStreamReply =
    "VIDEO-FORMAT=4;USER-LEVEL=30;LIFE-TIME=-1;MPEG4-WIDTH=704;MPEG4-HEIGHT=480;JPEG-WIDTH=352;"
    "JPEG-HEIGHT=240;STREAM-PORT=6001;";

class LoginDialogTest : public login_test::LoginUiTest {
 protected:
  void SetUp() override {
    LoginUiTest::SetUp();
    m_server.SetStreamReply(kStreamReply);
    m_dialog = std::make_unique<LoginDialog>(ports::LoginEngine::Defaults());
    m_dialog->SetLayeredHelper(
        CLayeredWndHelper([this](QWidget*, std::uint32_t, std::uint8_t alpha, std::uint32_t) {
          m_alphas.push_back(alpha);
          return true;
        }));
    m_dialog->m_strHost = QStringLiteral("127.0.0.1");
    m_dialog->m_strUserName = QStringLiteral("admin");
    m_dialog->m_strPassword = QStringLiteral("secret");
    m_dialog->m_strPort = QString::number(m_server.WebPort());
    m_dialog->m_strBitRate = QStringLiteral("1200");
  }
  void TearDown() override {
    m_dialog.reset();
    LoginUiTest::TearDown();
  }

  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(m_dialog->GetDlgItem(id)); }
  void PressEnterIn(int id) {
    QLineEdit* edit = Edit(id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
  }
  std::size_t LoginRequests() const { return m_server.RequestsTo("/Login.cgi").size(); }

  fakes::FakeVideoServer m_server;
  std::unique_ptr<LoginDialog> m_dialog;
  std::vector<int> m_alphas;
};

TEST_F(LoginDialogTest, EnterInEachFieldLogsInAndNeverCloses) {
  m_server.SetCredentials("admin", "other");  // every login is refused: 202, "illegal user"
  const int result = RunModalWith(*m_dialog, [&] {
    std::size_t presses = 0;
    for (const int id : {IDC_LOGIN_USER, IDC_LOGIN_PASSWORD, IDC_LOGIN_ADDRESS, IDC_LOGIN_PORT}) {
      SCOPED_TRACE(id);
      PressEnterIn(id);
      ++presses;
      ASSERT_TRUE(WaitUntil(
          [&] { return LoginRequests() == presses && m_dialog->ShownResultText().has_value(); }));
      EXPECT_EQ(m_dialog->ShownResultText(), ui::LoadString(8534));
      EXPECT_FALSE(m_dialog->IsAnimating());
      EXPECT_TRUE(m_dialog->isVisible());
    }
    QTest::keyClick(Edit(IDC_LOGIN_USER), Qt::Key_Escape);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(m_server.RequestsTo("/Login.cgi").front().target,
            "/Login.cgi?Username=admin&Password=secret");
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
}

TEST_F(LoginDialogTest, EscapeEndsWithTwoWithoutTheFade) {
  const int result = RunModalWith(*m_dialog, [&] {
    m_alphas.clear();
    QTest::keyClick(Edit(IDC_LOGIN_PASSWORD), Qt::Key_Escape);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_TRUE(m_alphas.empty());
}

TEST_F(LoginDialogTest, CancelFadesOutIn101StepsThenEndsWithTwo) {
  const int result = RunModalWith(*m_dialog, [&] {
    m_alphas.clear();
    auto* cancel = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_CANCEL_LOGIN));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  ASSERT_EQ(m_alphas.size(), 101u);
  EXPECT_EQ(m_alphas.front(), 255);
  EXPECT_EQ(m_alphas.back(), 0);
  EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LoginDialogTest, ConnectLogsInCommitsAndEndsWithOne) {
  g_lpApp->m_SettingINI.m_byDecodeType = 4;
  const int result = RunModalWith(*m_dialog, [&] {
    auto* connect = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_CONNECT));
    ASSERT_NE(connect, nullptr);
    connect->click();
    WaitUntil([&] { return !m_dialog->isVisible(); });
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(SessionIdBuffer.Get(), "5A3F19C2");
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 30);
  EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), 704);
  EXPECT_EQ(g_lpApp->m_SettingINI.m_wWebPort, m_server.WebPort());
  EXPECT_EQ(g_lpApp->m_SettingINI.m_strPassword, "secret");
}

TEST_F(LoginDialogTest, FieldsThatCannotBeSentShowTheirMessage) {
  const struct {
    const char* user;
    const char* password;
    const char* port;  // nullptr: the server's
    std::string message;
  } cases[] = {
      {"", "secret", nullptr, Text(4081)},
      {"admin", "", nullptr, Text(4081)},
      {"admin", "secret", "70000", Text(4053)},
      {"admin", "secret", "0", Text(4053)},
      {"ad min", "secret", nullptr, ""},  // our own text about the characters
      {"admin", "a&b", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    LoginDialog dialog(ports::LoginEngine::Defaults());
    dialog.m_strUserName = QString::fromLatin1(c.user);
    dialog.m_strPassword = QString::fromLatin1(c.password);
    dialog.m_strHost = QStringLiteral("127.0.0.1");
    dialog.m_strPort = c.port ? QString::fromLatin1(c.port) : QString::number(m_server.WebPort());
    const std::size_t before = m_box->Count();
    const int result = RunModalWith(dialog, [&] {
      QTest::keyClick(&dialog, Qt::Key_Return);
      WaitUntil([&] { return m_box->Count() > before; });
      EXPECT_FALSE(dialog.IsAnimating());
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    ASSERT_EQ(m_box->Count(), before + 1);
    if (!c.message.empty())
      EXPECT_EQ(Boxes().back(), c.message);
    else
      EXPECT_NE(Boxes().back().find("'&'"), std::string::npos);
  }
  EXPECT_TRUE(m_server.Requests().empty());
}

// A message box that notes, each time it is shown, the result text the login window shows
// under its fields at that moment.
class ResultAtTheBox final : public platform::IMessageBox {
 public:
  explicit ResultAtTheBox(const LoginDialog& dialog) : m_dialog(dialog) {}
  int Show(std::string_view text, std::string_view, std::uint32_t) override {
    texts.emplace_back(text);
    shownResults.push_back(m_dialog.ShownResultText());
    return platform::IDOK;
  }
  std::vector<std::string> texts;
  std::vector<std::optional<QString>> shownResults;

 private:
  const LoginDialog& m_dialog;
};

// A press whose fields are refused with a message box is an attempt too: under the fields, no
// text of an earlier attempt stays while its box is up or after it, and an earlier attempt
// still running is given up with its answer.
TEST_F(LoginDialogTest, ABoxOfALaterPressLeavesNoEarlierResultShown) {
  struct Held {
    std::mutex lock;
    std::condition_variable released;
    bool holdNext = false;
    bool release = false;
    std::atomic<int> held{0};
  };
  const auto held = std::make_shared<Held>();
  // Every login is refused ("illegal user"); one asked to be held waits until let go.
  m_server.SetHandler("/Login.cgi", [held](const fakes::RecordedRequest&) {
    std::unique_lock guard(held->lock);
    if (std::exchange(held->holdNext, false)) {
      ++held->held;
      held->released.wait_for(guard, std::chrono::seconds(15), [&] { return held->release; });
    }
    return FakeReply::Status(202);
  });
  const auto letGo = [&] {
    const std::lock_guard guard(held->lock);
    held->release = true;
    held->released.notify_all();
  };
  const auto box = std::make_shared<ResultAtTheBox>(*m_dialog);
  platform::testing::ScopedMessageBox scopedBox(box);
  const auto type = [&](const char* user, const char* password, const char* port) {
    Edit(IDC_LOGIN_USER)->setText(QString::fromLatin1(user));
    Edit(IDC_LOGIN_PASSWORD)->setText(QString::fromLatin1(password));
    Edit(IDC_LOGIN_PORT)
        ->setText(port ? QString::fromLatin1(port) : QString::number(m_server.WebPort()));
  };
  // Presses a refused press's Enter; the result text under the fields when its box came up.
  const auto pressRefused = [&](const char* user, const char* password, const char* port) {
    type(user, password, port);
    const std::size_t boxes = box->texts.size();
    PressEnterIn(IDC_LOGIN_PASSWORD);
    EXPECT_TRUE(WaitUntil([&] { return box->texts.size() == boxes + 1; }));
    return box->shownResults.empty() ? std::optional<QString>(QStringLiteral("no box"))
                                     : box->shownResults.back();
  };
  const struct {
    const char* user;
    const char* password;
    const char* port;  // nullptr: the server's
  } refused[] = {
      {"admin", "", nullptr}, {"admin", "secret", "70000"}, {"ad min", "secret", nullptr}};
  RunModalWith(*m_dialog, [&] {
    for (const auto& r : refused) {
      SCOPED_TRACE(std::string(r.user) + "/" + r.password);
      // An attempt the server refuses: its text shows under the fields.
      type("admin", "secret", nullptr);
      const std::size_t logins = LoginRequests();
      PressEnterIn(IDC_LOGIN_USER);
      ASSERT_TRUE(WaitUntil([&] {
        return LoginRequests() == logins + 1 && m_dialog->ShownResultText().has_value();
      }));
      EXPECT_EQ(m_dialog->ShownResultText(), ui::LoadString(8534));
      // The later press's box comes up over no text of it, and none comes back after.
      EXPECT_EQ(pressRefused(r.user, r.password, r.port), std::nullopt);
      QCoreApplication::processEvents();
      EXPECT_EQ(m_dialog->ShownResultText(), std::nullopt);
    }
    // An attempt still running when a refused press comes is given up: its late answer shows
    // nothing.
    {
      const std::lock_guard guard(held->lock);
      held->holdNext = true;
    }
    type("admin", "secret", nullptr);
    PressEnterIn(IDC_LOGIN_USER);
    ASSERT_TRUE(WaitUntil([&] { return held->held.load() == 1 && m_dialog->IsAnimating(); }));
    EXPECT_EQ(pressRefused("admin", "", nullptr), std::nullopt);
    EXPECT_FALSE(m_dialog->IsAnimating());
    letGo();
    EXPECT_TRUE(WaitUntil([&] { return m_dialog->StaleResults() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dialog->ShownResultText(), std::nullopt);
    QTest::keyClick(Edit(IDC_LOGIN_USER), Qt::Key_Escape);
  });
  letGo();
  ASSERT_EQ(box->texts.size(), 4u);
  EXPECT_EQ(box->texts[0], Text(4081));
  EXPECT_EQ(box->texts[1], Text(4053));
  EXPECT_NE(box->texts[2].find("'&'"), std::string::npos);
  EXPECT_EQ(box->texts[3], Text(4081));
}

// The firmware road's login is an attempt too: its connect box comes up over no text of an
// earlier attempt.
TEST_F(LoginDialogTest, TheFirmwareRoadsConnectBoxComesUpOverNoEarlierResult) {
  auto runner = std::make_shared<ui::testing::ScriptedModalRunner>();
  ui::testing::ScopedModalRunner scoped(runner);
  std::vector<std::optional<QString>> atTheBox;
  runner->ScriptHandler(QStringLiteral("CConnectDlg"), [&](ui::UiDialog&) {
    atTheBox.push_back(m_dialog->ShownResultText());
    return 18;  // refused: "illegal user"
  });
  m_dialog->InitForPicture();
  m_dialog->ShowResult(0);
  ASSERT_EQ(m_dialog->ShownResultText(), QStringLiteral("Login procedure is failed"));
  auto* button = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_TOOL_UPGRADE));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(atTheBox, (std::vector<std::optional<QString>>{std::nullopt}));
  // The road's own result shows once it has come.
  EXPECT_TRUE(WaitUntil([&] { return m_dialog->ShownResultText().has_value(); }));
  EXPECT_EQ(m_dialog->ShownResultText(), QStringLiteral("illegal user"));
}

TEST(LoginLayout, ResultTexts) {
  const struct {
    int code;
    std::optional<QString> text;
  } cases[] = {{-1, std::nullopt},
               {0, QStringLiteral("Login procedure is failed")},
               {1, QStringLiteral("Login procedure is success")},
               {2, QStringLiteral("Login device is failed")},
               {3, QStringLiteral("Firware is not to be suitable")},
               {4, std::nullopt},
               {9, std::nullopt},
               {16, std::nullopt},
               {17, QStringLiteral("too many user login")},
               {18, QStringLiteral("illegal user")},
               {19, QStringLiteral("no \"Option\" argument for system config")},
               {20, QStringLiteral("rs485 command error")},
               {21, QStringLiteral("Upgrade firmware checksum error")},
               {22, QStringLiteral("None firmware Content Length")},
               {23, QStringLiteral("None firmware buffer")},
               {24, QStringLiteral("Burnning firmware now")},
               {25, QStringLiteral("User level too low")},
               {26, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(ResultText(c.code), c.text) << c.code;
}

TEST_F(LoginDialogTest, ACodeWithoutTextKeepsTheShownText) {
  m_dialog->InitForPicture();
  m_dialog->ShowResult(18);
  EXPECT_EQ(m_dialog->ShownResultText(), QStringLiteral("illegal user"));
  m_dialog->ShowResult(9);
  EXPECT_EQ(m_dialog->ShownResultText(), QStringLiteral("illegal user"));
  // The firmware road posts its codes without an attempt's tag.
  platform::PostMessage(m_dialog->Handle(), WM_LOGIN_RESULT, 25, 0);
  EXPECT_TRUE(
      WaitUntil([&] { return m_dialog->ShownResultText() != QStringLiteral("illegal user"); }));
  EXPECT_EQ(m_dialog->ShownResultText(), QStringLiteral("User level too low"));
}

// The pixels of the window's picture in a colour, within rect.
int PixelsOf(const QImage& image, const QColor& colour, const QRect& rect) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x)
      count += image.pixelColor(x, y) == colour ? 1 : 0;
  }
  return count;
}

TEST_F(LoginDialogTest, AFailureReadsAsOneAndSuccessDoesNot) {
  m_dialog->InitForPicture();
  const QRect text(kResultTextX, kResultTextY, kResultTextRight - kResultTextX, kResultTextHeight);
  const QRect mark(30, kResultTextY - 2, 28, 20);  // the icons' column, beside the text
  m_dialog->ShowResult(18);
  QImage shot = m_dialog->grab().toImage();
  EXPECT_GT(PixelsOf(shot, kLookFailureText, text), 20);
  EXPECT_GT(PixelsOf(shot, kLookFailureText, mark), 20);
  m_dialog->ShowResult(1);
  shot = m_dialog->grab().toImage();
  EXPECT_EQ(PixelsOf(shot, kLookFailureText, text), 0);
  EXPECT_EQ(PixelsOf(shot, kLookFailureText, mark), 0);
  EXPECT_GT(PixelsOf(shot, kLookSuccessText, text), 20);
}

// Pixels of the accent's hue (blue well above red, green above red) in rect: the accent and its
// antialiased edges on the dark ground.
int AccentPixels(const QImage& image, const QRect& rect) {
  int count = 0;
  for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y) {
    for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
      const QColor c = image.pixelColor(x, y);
      count += c.blue() > c.red() + 60 && c.green() > c.red() + 30 ? 1 : 0;
    }
  }
  return count;
}

// Where a control shows that it has the focus: a field on its own frame, a bitmap button in the
// ring around it (its face may be blue of its own).
int FocusPixels(const QImage& image, const QWidget& control) {
  const QRect face = control.geometry();
  if (qobject_cast<const CVtxButton*>(&control) == nullptr)
    return AccentPixels(image, face);
  return AccentPixels(image, face.adjusted(-3, -3, 3, 3)) - AccentPixels(image, face);
}

// Every tab stop of the window shows the keyboard focus while it has it, in the skin's accent,
// and only then. Tab goes through the four fields and the eight buttons that act (the six tools,
// Connect and Cancel) and back to the first field; the four icons beside the fields, which do
// nothing, are no stops.
TEST_F(LoginDialogTest, EveryTabStopShowsTheFocus) {
  std::vector<QWidget*> stops;
  RunModalWith(*m_dialog, [&] {
    Edit(IDC_LOGIN_USER)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    for (int press = 0; press < 40; ++press) {
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      if (press > 0 && focused == first)
        break;
      stops.push_back(focused);
      const QImage shot = m_dialog->grab().toImage();
      EXPECT_GT(FocusPixels(shot, *focused), 30)
          << focused->metaObject()->className() << " at " << focused->x() << "," << focused->y();
      // No other control shows it meanwhile.
      for (QWidget* other : m_dialog->findChildren<QWidget*>()) {
        if (other == focused || !other->isVisible() || other->focusPolicy() == Qt::NoFocus)
          continue;
        EXPECT_EQ(FocusPixels(shot, *other), 0)
            << other->metaObject()->className() << " at " << other->x() << "," << other->y();
      }
      QTest::keyClick(focused, Qt::Key_Tab);
      QCoreApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  std::vector<QWidget*> chain;
  for (const int id : {IDC_LOGIN_USER, IDC_LOGIN_PASSWORD, IDC_LOGIN_ADDRESS, IDC_LOGIN_PORT,
                       IDC_TOOL_ADDRESS, IDC_TOOL_SEARCH, IDC_TOOL_PLAYER, IDC_TOOL_UPGRADE,
                       IDC_TOOL_COPY, IDC_TOOL_LOGIN_SETTING, IDC_CONNECT, IDC_CANCEL_LOGIN})
    chain.push_back(m_dialog->GetDlgItem(id));
  EXPECT_EQ(stops, chain);
  for (const IconButton& icon : IconButtons()) {
    QWidget* button = m_dialog->GetDlgItem(icon.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << icon.id;
    EXPECT_FALSE(button->toolTip().isEmpty()) << icon.id;
  }
}

class FixedWorkArea final : public ui::IWorkArea {
 public:
  QRect Rect() override { return QRect(0, 0, 1000, 800); }
};

TEST_F(LoginDialogTest, TheWindowOpensCentredOnTheWorkArea) {
  ui::Services services;
  services.workArea = std::make_shared<FixedWorkArea>();
  const ui::Services previous = ui::InstallServices(std::move(services));
  QRect frame;
  QTimer::singleShot(0, m_dialog.get(), [&] {
    frame = m_dialog->frameGeometry();
    m_dialog->EndDialog(2);
  });
  m_dialog->DoModal();
  ui::InstallServices(previous);
  EXPECT_EQ(m_dialog->size(), QSize(kLoginWidth, kLoginHeight));
  EXPECT_EQ(frame.center(), QRect(0, 0, 1000, 800).center());
}

TEST(LoginLayout, VersionGlyphs) {
  EXPECT_EQ(VersionGlyphs("0.1.1.7"), (std::vector<int>{0, 10, 1, 10, 1, 10, 7}));
  EXPECT_EQ(VersionGlyphs("12.34-567.89"), (std::vector<int>{1, 2, 10, 3, 4, 10, 5, 6, 7}));
  EXPECT_TRUE(VersionGlyphs("").empty());
  EXPECT_EQ(GlyphBitmap(7), QStringLiteral("BMP\\LOGIN\\login_7.bmp"));
  EXPECT_EQ(GlyphBitmap(kPointGlyph), QStringLiteral("BMP\\LOGIN\\login_point.bmp"));
}

TEST(LoginLayout, TablesKeepTheirPlaces) {
  ASSERT_EQ(ToolButtons().size(), 8u);
  EXPECT_EQ(ToolButtons()[3].id, IDC_TOOL_UPGRADE);
  EXPECT_EQ(ToolButtons()[3].rect, QRect(150, 50, 34, 34));
  EXPECT_EQ(ToolButtons()[7].rect, QRect(195, 275, 32, 32));
  ASSERT_EQ(IconButtons().size(), 4u);
  EXPECT_EQ(IconButtons()[3].fieldRect, QRect(70, 208, 80, 30));
  ASSERT_EQ(FramePieces().size(), 10u);
  EXPECT_EQ(FramePieces()[0].rect, QRect(0, 0, 304, 341));
  EXPECT_EQ(FramePieces()[5].rect, QRect(0, 34, 21, 285));
  EXPECT_EQ(InitBitmaps().size(), 22u);
  // Every bitmap the window names is among the generated skin files.
  for (const char* name : InitBitmaps())
    EXPECT_FALSE(ui::ResolveSkinPath(QString::fromLatin1(name)).isEmpty()) << name;
  for (const ToolButton& b : ToolButtons()) {
    for (const char* name : {b.flat, b.focus, b.selected})
      EXPECT_FALSE(ui::ResolveSkinPath(QString::fromLatin1(name)).isEmpty()) << name;
  }
}

TEST_F(LoginDialogTest, PortFieldShowsTheLargestPortWhole) {
  m_dialog->InitForPicture();
  QLineEdit* port = Edit(IDC_LOGIN_PORT);
  ASSERT_NE(port, nullptr);
  port->ensurePolished();
  EXPECT_EQ(port->geometry(), IconButtons()[3].fieldRect);
  // The room for text: the contents rectangle the style leaves inside the field's frame and
  // padding, less the line edit's own margin of two pixels a side.
  QStyleOptionFrame option;
  option.initFrom(port);
  option.rect = port->rect();
  option.lineWidth = port->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, port);
  const QRect contents = port->style()->subElementRect(QStyle::SE_LineEditContents, &option, port);
  const int room = contents.width() - 2 * 2;
  const int needed = QFontMetrics(port->font()).horizontalAdvance(QStringLiteral("65535"));
  EXPECT_GE(room, needed) << "field " << port->width() << " px, contents " << contents.width();
  // So the field shows the whole number from its first digit, with the cursor after the last.
  port->setText(QStringLiteral("65535"));
  port->setCursorPosition(5);
  const int cursorX = port->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  EXPECT_LE(cursorX, contents.right());
  EXPECT_GE(cursorX - needed, contents.left());
}

TEST_F(LoginDialogTest, AnimationStepsWrapAfterSeventeen) {
  EXPECT_EQ(NextAnimationPosition(0), 1);
  EXPECT_EQ(NextAnimationPosition(16), 17);
  EXPECT_EQ(NextAnimationPosition(17), 0);
  m_dialog->InitForPicture();
  EXPECT_FALSE(m_dialog->IsAnimating());
  std::vector<int> positions;
  for (int i = 0; i < 19; ++i) {
    m_dialog->AnimationStep();
    positions.push_back(m_dialog->AnimationPosition());
  }
  EXPECT_TRUE(m_dialog->IsAnimating());
  EXPECT_EQ(positions[16], 17);
  EXPECT_EQ(positions[17], 0);
  EXPECT_EQ(positions[18], 1);
  EXPECT_EQ(AnimationStrip(16, 8), QRect(74, 245, 144, 8));
}

TEST_F(LoginDialogTest, ASecondConnectLeavesOnlyTheSecondAttempt) {
  // The first login reply is held until the test lets it go; the second comes at once. What
  // the server's connection thread waits on outlives the test's frame: that thread is joined
  // only when the server goes.
  struct Held {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> logins{0};
  };
  const auto held = std::make_shared<Held>();
  m_server.SetHandler("/Login.cgi", [held](const fakes::RecordedRequest&) {
    std::unique_lock guard(held->lock);
    if (++held->logins == 1) {
      held->released.wait_for(guard, std::chrono::seconds(15), [&] { return held->release; });
      return FakeReply::Text("SESSION-ID=first;PRODUCT-ID=604;");
    }
    return FakeReply::Text("SESSION-ID=second;PRODUCT-ID=604;");
  });
  m_server.SetHandler("/RequestStream.cgi", [](const fakes::RecordedRequest& request) {
    const bool first = request.Param("SessionID") == "first";
    return FakeReply::Text(std::string("USER-LEVEL=") + (first ? "10" : "20") +
                           ";MPEG4-WIDTH=" + (first ? "176" : "704") +
                           ";MPEG4-HEIGHT=" + (first ? "144" : "576") + ";");
  });
  const auto letGo = [&] {
    const std::lock_guard guard(held->lock);
    held->release = true;
    held->released.notify_all();
  };
  g_lpApp->m_SettingINI.m_byDecodeType = 4;
  const int result = RunModalWith(*m_dialog, [&] {
    PressEnterIn(IDC_LOGIN_USER);
    ASSERT_TRUE(WaitUntil([&] { return held->logins.load() == 1 && m_dialog->IsAnimating(); }));
    PressEnterIn(IDC_LOGIN_USER);
    WaitUntil([&] { return !m_dialog->isVisible(); });
  });
  letGo();
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(SessionIdBuffer.Get(), "second");
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 20);
  EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), 704);
  // The first attempt answers late; its result is dropped and changes nothing.
  EXPECT_TRUE(WaitUntil([&] { return m_dialog->StaleResults() >= 1; }));
  EXPECT_EQ(SessionIdBuffer.Get(), "second");
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 20);
  EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), 704);
  EXPECT_EQ(g_lpApp->m_wStreamMpeg4Height.load(), 576);
  // The given-up attempt never asked for a stream.
  for (const auto& request : m_server.RequestsTo("/RequestStream.cgi"))
    EXPECT_EQ(request.Param("SessionID"), "second");
}

// Every session an attempt opens on the server and the window does not take up is told ended:
// the session of each press of Enter whose stream request is refused, cut without a reply or
// slower than its time-out, of an attempt a new press gives up, and of one Cancel ends.
TEST_F(LoginDialogTest, NoSessionOfAnAttemptNotTakenUpStaysOpen) {
  struct Case {
    const char* name;
    FakeReply streamReply;
    int presses;
  };
  FakeReply cut;
  cut.closeWithoutReply = true;
  FakeReply slow = FakeReply::Text(kStreamReply);
  slow.delay = std::chrono::seconds(4);  // past the 1 s a read (2 s the reply) may take
  const Case cases[] = {{"refused", FakeReply::Status(203), 3}, {"cut", cut, 3}, {"slow", slow, 2}};
  m_server.NumberSessions();
  std::size_t opened = 0;
  const auto serveStreamRequests = [&](const FakeReply& reply) {
    m_server.SetHandler("/RequestStream.cgi",
                        [reply](const fakes::RecordedRequest&) { return reply; });
  };
  const auto streamRequests = [&] { return m_server.RequestsTo("/RequestStream.cgi").size(); };
  const int result = RunModalWith(*m_dialog, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      serveStreamRequests(c.streamReply);
      for (int press = 0; press < c.presses; ++press) {
        PressEnterIn(IDC_LOGIN_PASSWORD);
        ++opened;
        // The press hides the text of the one before; this attempt's result shows its own.
        ASSERT_TRUE(WaitUntil([&] {
          return m_server.Sessions().opened == opened && m_dialog->ShownResultText().has_value();
        }));
        EXPECT_FALSE(m_dialog->IsAnimating());
        EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
      }
    }
    // A press while a slow stream request runs gives that attempt up.
    serveStreamRequests(slow);
    PressEnterIn(IDC_LOGIN_PASSWORD);
    const std::size_t requested = streamRequests();
    ASSERT_TRUE(WaitUntil([&] { return streamRequests() == requested + 1; }));
    serveStreamRequests(FakeReply::Status(203));
    PressEnterIn(IDC_LOGIN_PASSWORD);
    opened += 2;
    ASSERT_TRUE(WaitUntil([&] {
      return m_server.Sessions().opened == opened && m_dialog->ShownResultText().has_value();
    }));
    EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
    // Cancel while a slow stream request runs.
    serveStreamRequests(slow);
    PressEnterIn(IDC_LOGIN_PASSWORD);
    ASSERT_TRUE(WaitUntil([&] { return streamRequests() == requested + 3; }));
    ++opened;
    auto* cancel = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_CANCEL_LOGIN));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
  EXPECT_EQ(m_server.Sessions().opened, opened);
  EXPECT_TRUE(m_server.OpenSessions().empty());
}

TEST_F(LoginDialogTest, AMissingSkinBitmapStillOpensAndEnterLogsIn) {
  ui::testing::SolidBitmapFolder skin;  // the frame only: the running bitmap is missing
  for (const FramePiece& piece : FramePieces())
    ASSERT_TRUE(skin.Add(QString::fromLatin1(piece.bitmap), 8, 8, QColor(40, 80, 120)));
  const int result = RunModalWith(*m_dialog, [&] {
    EXPECT_FALSE(m_dialog->IsSkinLoaded());
    EXPECT_EQ(m_dialog->GetDlgItem(IDC_CONNECT), nullptr);  // no buttons
    EXPECT_FALSE(m_dialog->grab().isNull());                // painting copes
    PressEnterIn(IDC_LOGIN_PASSWORD);
    WaitUntil([&] { return !m_dialog->isVisible(); });
  });
  EXPECT_EQ(result, ui::IDOK);
}

TEST_F(LoginDialogTest, LoginSettingsAreTakenOnTheirOkOnly) {
  auto runner = std::make_shared<ui::testing::ScriptedModalRunner>();
  ui::testing::ScopedModalRunner scoped(runner);
  int answer = IDC_LOGIN_SETTING_CANCEL;
  runner->ScriptHandler(QStringLiteral("CLoginSettingDlg"), [&](ui::UiDialog& dialog) {
    auto& settings = static_cast<CLoginSettingDlg&>(dialog);
    settings.InitForPicture();
    qobject_cast<CVtxButton*>(settings.GetDlgItem(IDC_RADIO_TCP))->click();
    qobject_cast<CVtxButton*>(settings.GetDlgItem(IDC_RADIO_MPEG4))->click();
    return answer;
  });
  m_dialog->InitForPicture();
  auto* button = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_TOOL_LOGIN_SETTING));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(g_lpApp->m_SettingINI.m_byTransmissionType, 0);
  EXPECT_EQ(g_lpApp->m_SettingINI.m_byDecodeType, 0);
  answer = IDC_LOGIN_SETTING_OK;
  button->click();
  EXPECT_EQ(g_lpApp->m_SettingINI.m_byTransmissionType, 1);
  EXPECT_EQ(g_lpApp->m_SettingINI.m_byDecodeType, 4);
  EXPECT_EQ(runner->Runs().size(), 2u);
}

TEST_F(LoginDialogTest, AChosenAddressBookEntryFillsTheFields) {
  ASSERT_TRUE(platform::WriteFileAtomically(
      m_folder / "IPRecord.dat",
      app::WriteIPRecords(std::vector<app::IPRecord>{{"admin", "10.0.0.1", "", 80},
                                                     {"viewer", "cam.example.org", "", 8080}})));
  auto runner = std::make_shared<ui::testing::ScriptedModalRunner>();
  ui::testing::ScopedModalRunner scoped(runner);
  int chooseRow = -1;  // -1: close without a choice
  runner->ScriptHandler(QStringLiteral("CAddressBookListDlg"), [&](ui::UiDialog& dialog) {
    auto& book = static_cast<CAddressBookListDlg&>(dialog);
    book.InitForPicture();
    if (chooseRow < 0)
      return ui::IDCANCEL;
    auto* list = qobject_cast<QTreeWidget*>(book.GetDlgItem(IDC_ADDRESS_LIST));
    list->setCurrentItem(list->topLevelItem(chooseRow));
    emit list->itemClicked(list->topLevelItem(chooseRow), 0);
    qobject_cast<QAbstractButton*>(book.GetDlgItem(IDC_ADDRESS_SELECT))->click();
    return book.result();
  });
  m_dialog->InitForPicture();
  m_dialog->UpdateData(false);
  auto* button = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_TOOL_ADDRESS));
  ASSERT_NE(button, nullptr);
  Edit(IDC_LOGIN_PASSWORD)->setText(QStringLiteral("typed"));
  button->click();
  EXPECT_EQ(Edit(IDC_LOGIN_USER)->text(), QStringLiteral("admin"));
  chooseRow = 1;
  button->click();
  EXPECT_EQ(Edit(IDC_LOGIN_USER)->text(), QStringLiteral("viewer"));
  EXPECT_EQ(Edit(IDC_LOGIN_ADDRESS)->text(), QStringLiteral("cam.example.org"));
  EXPECT_EQ(Edit(IDC_LOGIN_PORT)->text(), QStringLiteral("8080"));
  EXPECT_EQ(Edit(IDC_LOGIN_PASSWORD)->text(), QStringLiteral("typed"));
}

class RecordingLauncher final : public ui::IProcessLauncher {
 public:
  bool Launch(const QString& program, const QStringList& arguments) override {
    programs.push_back(program);
    argumentLists.push_back(arguments);
    return succeed;
  }
  bool succeed = true;
  QStringList programs;
  std::vector<QStringList> argumentLists;
};

TEST_F(LoginDialogTest, PlayerStartsThePlayerProgramOrSaysItCannot) {
  auto launcher = std::make_shared<RecordingLauncher>();
  ui::Services services;
  services.processLauncher = launcher;
  const ui::Services previous = ui::InstallServices(services);
  m_dialog->InitForPicture();
  auto* button = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_TOOL_PLAYER));
  ASSERT_NE(button, nullptr);
  button->click();
  ASSERT_EQ(launcher->programs.size(), 1u);
  EXPECT_EQ(launcher->programs[0], QString::fromStdString((m_folder / "Pellix").string()));
  EXPECT_TRUE(launcher->argumentLists[0].isEmpty());
  EXPECT_EQ(m_box->Count(), 0u);
  launcher->succeed = false;
  button->click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{Text(4098)});
  ui::InstallServices(previous);
}

TEST_F(LoginDialogTest, TooltipsComeFromTheStringTable) {
  m_dialog->InitForPicture();
  EXPECT_EQ(m_dialog->toolTip(), QStringLiteral("LOGIN"));
  EXPECT_EQ(m_dialog->GetDlgItem(IDC_TOOL_UPGRADE)->toolTip(), QStringLiteral("Upgrade Firmware"));
  EXPECT_EQ(m_dialog->GetDlgItem(8530)->toolTip(), QStringLiteral("IP"));
  EXPECT_EQ(Edit(IDC_LOGIN_PASSWORD)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit(IDC_LOGIN_PORT)->maxLength(), 5);
  EXPECT_EQ(Edit(IDC_LOGIN_ADDRESS)->maxLength(), 31);
  EXPECT_EQ(Edit(IDC_LOGIN_PORT)->geometry(), QRect(70, 208, 80, 30));
}

}  // namespace
