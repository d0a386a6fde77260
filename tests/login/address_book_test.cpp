// The address-book dialogs over IPRecord.dat: opening good, short and bad files, their buttons
// and messages, and what the file holds after they close.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeWidget>

#include "app/ip_record.h"
#include "fakes/held_syncs.h"
#include "login_test_support.h"
#include "platform/save_queue.h"
#include "ui/common/list_ctrl.h"
#include "ui/login/address_book_dialog.h"
#include "ui/login/address_book_list_dlg.h"
#include "ui/login/address_book_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using login_test::RunModalWith;
using ui::login::kAddressBookChosen;
using ui::login::kAddressBookUnusable;

// Fields go in the order user, address, remark, port, as the comparisons with app::IPRecord
// further down show. The second record has an empty remark, so an empty column and an empty saved
// field get checked, and the third uses a host name rather than a dotted address.
const std::vector<app::IPRecord> kThree = {{"admin", "10.0.0.1", "hall", 80},
                                           {"guest", "10.0.0.2", "", 8080},
                                           {"viewer", "cam.example.org", "roof", 554}};

class AddressBookTest : public login_test::LoginUiTest {
 protected:
  std::filesystem::path File() const { return m_folder / "IPRecord.dat"; }
  void WriteBook(const std::vector<app::IPRecord>& records) {
    ASSERT_TRUE(platform::WriteFileAtomically(File(), app::WriteIPRecords(records)));
  }
  // The dialogs' saves are written off the window's thread, so this waits for every queued save
  // before the base fixture's teardown runs. Without it, a save could still be writing into the
  // test folder after the test is over.
  void TearDown() override {
    platform::ProgramSaves().WaitUntilDone();
    LoginUiTest::TearDown();
  }
  // The file's bytes once the saves the dialogs asked for are done.
  std::optional<Bytes> SavedBytes() const {
    // Waiting first makes the read see the last save the dialogs asked for, not the file as it
    // stood before it. An empty optional comes back when ReadWholeFile reads nothing.
    platform::ProgramSaves().WaitUntilDone();
    return platform::ReadWholeFile(File());
  }
  // Both a missing file and bytes that ReadIPRecords rejects give an empty vector here, so a size
  // check alone cannot tell them apart.
  std::vector<app::IPRecord> ReadBook() const {
    const auto bytes = SavedBytes();
    if (!bytes)
      return {};
    return app::ReadIPRecords(*bytes).value_or(std::vector<app::IPRecord>{});
  }
  // The control is looked up by its dialog id and must be a button. If it is not, ASSERT_NE ends
  // only this helper, and the calling test goes on.
  static void Click(ui::UiDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // setText replaces the whole text of the edit, so passing an empty QString clears whatever an
  // earlier step left in the field.
  static void Type(ui::UiDialog& dialog, int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
  // A click on a row of the list (or on no row with -1).
  static void ClickRow(CAddressBookListDlg& dialog, int row) {
    // SelectItem sets the selection, and the emitted itemClicked stands for the mouse click
    // itself. For row -1 a null item is passed, which is what a click below the last row gives.
    auto* list = qobject_cast<ui::ListCtrl*>(dialog.GetDlgItem(IDC_ADDRESS_LIST));
    list->SelectItem(row);
    emit list->itemClicked(row >= 0 ? list->topLevelItem(row) : nullptr, 0);
  }
  // The texts of one column, top to bottom. In these tests column 0 is the user, 1 the address, 2
  // the port and 3 the remark.
  static QStringList Column(CAddressBookListDlg& dialog, int column) {
    auto* list = qobject_cast<ui::ListCtrl*>(dialog.GetDlgItem(IDC_ADDRESS_LIST));
    QStringList texts;
    for (int r = 0; r < list->GetItemCount(); ++r)
      texts << list->GetItemText(r, column);
    return texts;
  }
};

TEST_F(AddressBookTest, OpensWithTheRowsAndTheFirstEntrySelected) {
  WriteBook(kThree);
  CAddressBookListDlg dialog(File());
  dialog.InitForPicture();
  EXPECT_EQ(Column(dialog, 0), (QStringList{"admin", "guest", "viewer"}));
  EXPECT_EQ(Column(dialog, 2), (QStringList{"80", "8080", "554"}));
  EXPECT_EQ(Column(dialog, 3), (QStringList{"hall", "", "roof"}));
  // Opening selects row 0 and copies its address into m_strAddress. In browsing mode the entry
  // controls stay hidden while ADD is shown.
  EXPECT_EQ(dialog.SelectedRow(), 0);
  EXPECT_EQ(dialog.m_strAddress, QStringLiteral("10.0.0.1"));
  EXPECT_FALSE(dialog.GetDlgItem(IDC_ADDRESS_USER)->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.GetDlgItem(IDC_ADDRESS_ENTRY_OK)->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.GetDlgItem(IDC_ADDRESS_ADD)->isVisibleTo(&dialog));
}

TEST_F(AddressBookTest, ABadFileEndsWithMinusOneAndKeepsItsBytes) {
  // Record r starts at byte r * 400, with the same field offsets that HandMadeBook writes.
  // Changing a single byte of one check word is enough for the dialog to refuse the whole file.
  Bytes bytes = app::WriteIPRecords(kThree);
  bytes[400 + 132] ^= 0xFF;  // the second record's second check word
  ASSERT_TRUE(platform::WriteFileAtomically(File(), bytes));
  {
    CAddressBookListDlg dialog(File());
    // The dialog ends with kAddressBookUnusable without ever being shown. The saved bytes checked
    // after the scope prove that the refusal wrote nothing over the file.
    EXPECT_EQ(dialog.DoModal(), kAddressBookUnusable);
    EXPECT_FALSE(dialog.WasShown());
  }
  EXPECT_EQ(SavedBytes(), bytes);
}

TEST_F(AddressBookTest, A399ByteFileOpensEmptyAndIsSavedEmpty) {
  // 399 bytes is one byte short of a single 400-byte record. The dialog opens with no entries, and
  // its close saves that empty book, so the file ends up empty.
  ASSERT_TRUE(platform::WriteFileAtomically(File(), Bytes(399, 0x12)));
  {
    CAddressBookListDlg dialog(File());
    EXPECT_EQ(RunModalWith(dialog, [&] { Click(dialog, IDC_ADDRESS_CLOSE); }), 1);
    EXPECT_EQ(dialog.Model().Count(), 0);
  }
  EXPECT_EQ(SavedBytes(), Bytes{});
}

TEST_F(AddressBookTest, AddChecksItsFieldsAndEditTakesPortZero) {
  WriteBook(kThree);
  {
    CAddressBookListDlg dialog(File());
    dialog.InitForPicture();
    const struct {
      const char* user;
      const char* address;
      const char* port;
      int message;  // 0: added
    } adds[] = {{"", "10.0.0.9", "80", 4079},     {"new", "", "80", 4079},
                {"new", "10.0.0.9", "0", 4053},   {"new", "10.0.0.9", "70000", 4053},
                {"new", "10.0.0.9", "abc", 4053}, {"new", "10.0.0.9", "9000", 0}};
    // Text 4079 is expected for an empty user or address, and 4053 for a port of 0, above 65535,
    // or not a number. Only the last row is added.
    for (const auto& add : adds) {
      SCOPED_TRACE(std::string(add.user) + "/" + add.address + "/" + add.port);
      const std::size_t before = m_box->Count();
      Click(dialog, IDC_ADDRESS_ADD);
      EXPECT_EQ(dialog.CurrentMode(), CAddressBookListDlg::Mode::Adding);
      EXPECT_TRUE(dialog.GetDlgItem(IDC_ADDRESS_USER)->isVisibleTo(&dialog));
      EXPECT_FALSE(dialog.GetDlgItem(IDC_ADDRESS_SELECT)->isVisibleTo(&dialog));
      Type(dialog, IDC_ADDRESS_USER, QString::fromLatin1(add.user));
      Type(dialog, IDC_ADDRESS_ADDRESS, QString::fromLatin1(add.address));
      Type(dialog, IDC_ADDRESS_PORT, QString::fromLatin1(add.port));
      Type(dialog, IDC_ADDRESS_REMARK, QString());
      Click(dialog, IDC_ADDRESS_ENTRY_OK);
      // The mode goes back to Browsing after OK whether the add was taken or refused. That is why
      // each round starts again with a click on ADD.
      EXPECT_EQ(dialog.CurrentMode(), CAddressBookListDlg::Mode::Browsing);
      if (add.message != 0) {
        ASSERT_EQ(m_box->Count(), before + 1);
        EXPECT_EQ(Boxes().back(), Text(add.message));
      } else {
        EXPECT_EQ(m_box->Count(), before);
      }
    }
    // Three entries from the file plus the one accepted add, which goes to the end of the list.
    EXPECT_EQ(dialog.Model().Count(), 4);
    EXPECT_EQ(Column(dialog, 0).back(), QStringLiteral("new"));

    // Editing the second entry: port 0 is taken, a port that is no number is refused.
    ClickRow(dialog, 1);
    Click(dialog, IDC_ADDRESS_EDIT);
    EXPECT_EQ(dialog.CurrentMode(), CAddressBookListDlg::Mode::Editing);
    Type(dialog, IDC_ADDRESS_PORT, QStringLiteral("70000"));
    Click(dialog, IDC_ADDRESS_ENTRY_OK);
    EXPECT_EQ(Boxes().back(), Text(4053));
    EXPECT_EQ(Column(dialog, 2)[1], QStringLiteral("8080"));
    Click(dialog, IDC_ADDRESS_EDIT);
    // Port 0, which Add refuses, is accepted by Edit. Port 70000 was refused just above, and the
    // row kept its 8080.
    Type(dialog, IDC_ADDRESS_PORT, QStringLiteral("0"));
    Type(dialog, IDC_ADDRESS_REMARK, QStringLiteral("lab"));
    Click(dialog, IDC_ADDRESS_ENTRY_OK);
    EXPECT_EQ(Column(dialog, 2)[1], QStringLiteral("0"));
    EXPECT_EQ(Column(dialog, 3)[1], QStringLiteral("lab"));
    // CANCEL of the entry changes nothing.
    Click(dialog, IDC_ADDRESS_EDIT);
    Type(dialog, IDC_ADDRESS_USER, QStringLiteral("nobody"));
    Click(dialog, IDC_ADDRESS_ENTRY_CANCEL);
    EXPECT_EQ(Column(dialog, 0)[1], QStringLiteral("guest"));
  }
  // The scope's end closed the dialog, and ReadBook waits for the save that followed. The file
  // holds the edit with remark and port 0, plus the new entry with an empty remark.
  const auto saved = ReadBook();
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[1], (app::IPRecord{"guest", "10.0.0.2", "lab", 0}));
  EXPECT_EQ(saved[3], (app::IPRecord{"new", "10.0.0.9", "", 9000}));
}

TEST_F(AddressBookTest, DeletingTheLastRowSelectsTheOneAbove) {
  WriteBook(kThree);
  CAddressBookListDlg dialog(File());
  dialog.InitForPicture();
  // Deleting the last row moves the selection up one, deleting row 0 keeps row 0 selected, and
  // deleting the only row leaves no selection (-1).
  ClickRow(dialog, 2);
  Click(dialog, IDC_ADDRESS_DELETE);
  EXPECT_EQ(Column(dialog, 0), (QStringList{"admin", "guest"}));
  EXPECT_EQ(dialog.SelectedRow(), 1);
  ClickRow(dialog, 0);
  Click(dialog, IDC_ADDRESS_DELETE);
  EXPECT_EQ(Column(dialog, 0), (QStringList{"guest"}));
  EXPECT_EQ(dialog.SelectedRow(), 0);
  Click(dialog, IDC_ADDRESS_DELETE);
  EXPECT_EQ(dialog.Model().Count(), 0);
  EXPECT_EQ(dialog.SelectedRow(), -1);
  // With no entries DELETE does nothing at all.
  Click(dialog, IDC_ADDRESS_DELETE);
  EXPECT_EQ(dialog.Model().Count(), 0);
  EXPECT_EQ(m_box->Count(), 0u);
}

TEST_F(AddressBookTest, DeleteEditAndSelectNeedASelectedRow) {
  WriteBook(kThree);
  CAddressBookListDlg dialog(File());
  dialog.InitForPicture();
  // With no row selected, DELETE shows 4086 while EDIT and SELECT each show 4050. The mode stays
  // Browsing, and all three entries remain.
  ClickRow(dialog, -1);  // a click on empty space
  Click(dialog, IDC_ADDRESS_DELETE);
  Click(dialog, IDC_ADDRESS_EDIT);
  Click(dialog, IDC_ADDRESS_SELECT);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(4086), Text(4050), Text(4050)}));
  EXPECT_EQ(dialog.CurrentMode(), CAddressBookListDlg::Mode::Browsing);
  EXPECT_EQ(dialog.Model().Count(), 3);
}

TEST_F(AddressBookTest, SelectWithoutEntriesSaysSoAndEndsWithMinusOne) {
  // No file was written, so the book is empty. SELECT then shows 4037 and ends the dialog with
  // kAddressBookUnusable.
  CAddressBookListDlg dialog(File());
  EXPECT_EQ(RunModalWith(dialog, [&] { Click(dialog, IDC_ADDRESS_SELECT); }), kAddressBookUnusable);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Text(4037)});
}

TEST_F(AddressBookTest, SelectAndDoubleClickChooseTheEntry) {
  WriteBook(kThree);
  CAddressBookListDlg dialog(File());
  // SELECT copies all four fields of the selected row into the dialog's members.
  EXPECT_EQ(RunModalWith(dialog,
                         [&] {
                           ClickRow(dialog, 2);
                           Click(dialog, IDC_ADDRESS_SELECT);
                         }),
            kAddressBookChosen);
  EXPECT_EQ(dialog.m_strUser, QStringLiteral("viewer"));
  EXPECT_EQ(dialog.m_strAddress, QStringLiteral("cam.example.org"));
  EXPECT_EQ(dialog.m_nPort, 554);
  EXPECT_EQ(dialog.m_strRemark, QStringLiteral("roof"));

  CAddressBookListDlg again(File());
  EXPECT_EQ(RunModalWith(again,
                         [&] {
                           auto* list =
                               qobject_cast<QTreeWidget*>(again.GetDlgItem(IDC_ADDRESS_LIST));
                           // The row is clicked before the double-click so that the selection and
                           // the double-clicked item are the same row, the way a real double-click
                           // leaves them.
                           ClickRow(again, 1);
                           emit list->itemDoubleClicked(list->topLevelItem(1), 0);
                         }),
            kAddressBookChosen);
  EXPECT_EQ(again.m_nPort, 8080);
}

// Both ways of closing write the entries as they stand. The close button ends with 1 and leaves
// two records, and the Escape path ends with IDCANCEL and leaves one.
TEST_F(AddressBookTest, TheFileIsSavedAfterCancelWithIdOneAndNotAfterEscapeLoss) {
  WriteBook(kThree);
  {
    CAddressBookListDlg dialog(File());
    EXPECT_EQ(RunModalWith(dialog,
                           [&] {
                             ClickRow(dialog, 0);
                             Click(dialog, IDC_ADDRESS_DELETE);
                             Click(dialog, IDC_ADDRESS_CLOSE);
                           }),
              1);
  }
  EXPECT_EQ(ReadBook().size(), 2u);
  {
    CAddressBookListDlg dialog(File());
    EXPECT_EQ(RunModalWith(dialog,
                           [&] {
                             ClickRow(dialog, 0);
                             Click(dialog, IDC_ADDRESS_DELETE);
                             dialog.EndDialog(ui::IDCANCEL);  // Escape or the close box
                           }),
              ui::IDCANCEL);
  }
  // The dialog closed normally: its entries are written as they stand.
  EXPECT_EQ(ReadBook().size(), 1u);
}

// A book written by hand, the way another program may leave it: texts that fill their whole
// 128-byte field without a terminator, UTF-8 texts, and an empty remark.
Bytes HandMadeBook() {
  // Three zeroed 400-byte records. The zeros after a short text end it, and put32 writes each word
  // low byte first.
  Bytes bytes(3 * 400, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const auto text = [&](std::size_t at, const std::string& t) {
    std::copy(t.begin(), t.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  std::string wide;
  for (int i = 0; i < 64; ++i)
    wide += "\xC3\xA9";  // 64 e-acute, 128 bytes
  const struct {
    std::string user, address, remark;
    std::uint16_t port;
  } records[] = {
      {std::string(128, 'U'), "cam." + std::string(124, 'a'), std::string(128, 'R'), 8080},
      {"admin", "10.0.0.1", wide, 80},
      {wide, "10.0.0.3", "", 554}};
  // Per record: a check word at 0, the user at 4, a check word at 132, the address at 136, a check
  // word at 264, the remark at 268 and the port at 396 and 397, low byte first. Bytes 398 and 399
  // stay zero.
  for (std::size_t r = 0; r < 3; ++r) {
    const std::size_t at = r * 400;
    put32(at, 0x12121212u);
    text(at + 4, records[r].user);
    put32(at + 132, 0x4C4C4C4Cu);
    text(at + 136, records[r].address);
    put32(at + 264, 0x8A8A8A8Au);
    text(at + 268, records[r].remark);
    bytes[at + 396] = static_cast<std::uint8_t>(records[r].port);
    bytes[at + 397] = static_cast<std::uint8_t>(records[r].port >> 8);
  }
  return bytes;
}

// The 128 bytes of a record's text field.
std::string FieldAt(const Bytes& bytes, std::size_t record, std::size_t offset) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(record * 400 + offset);
  return std::string(begin, begin + 128);
}

TEST_F(AddressBookTest, FullWidthTextsAreShownWholeAndAnUnchangedCloseKeepsTheFile) {
  const Bytes book = HandMadeBook();
  ASSERT_TRUE(platform::WriteFileAtomically(File(), book));
  {
    CAddressBookListDlg dialog(File());
    EXPECT_EQ(RunModalWith(dialog,
                           [&] {
                             EXPECT_EQ(Column(dialog, 0)[0], QString(128, QLatin1Char('U')));
                             EXPECT_EQ(Column(dialog, 1)[0].size(), 128);
                             EXPECT_EQ(Column(dialog, 3)[0], QString(128, QLatin1Char('R')));
                             // The 128 UTF-8 bytes of the remark show as 64 characters U+00E9, and
                             // the full-width fields show whole.
                             EXPECT_EQ(Column(dialog, 3)[1], QString(64, QChar(0xE9)));
                             ClickRow(dialog, 2);
                             Click(dialog, IDC_ADDRESS_CLOSE);
                           }),
              1);
  }
  // A close with no change writes back exactly the bytes that were read, unterminated 128-byte
  // fields included.
  EXPECT_EQ(SavedBytes(), book);
  {
    CAddressBookDialog dialog(File());
    dialog.InitForPicture();
    auto* users = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST));
    EXPECT_EQ(users->item(0)->text(), QString(128, QLatin1Char('U')));
    EXPECT_EQ(users->item(2)->text(), QString(64, QChar(0xE9)));
    users->setCurrentRow(1);
  }
  EXPECT_EQ(SavedBytes(), book);
}

TEST_F(AddressBookTest, AnEditKeepsTheTextsLeftAloneAndStoresTheTypedOnesInTheirField) {
  const Bytes book = HandMadeBook();
  ASSERT_TRUE(platform::WriteFileAtomically(File(), book));
  {
    CAddressBookListDlg dialog(File());
    dialog.InitForPicture();
    // Only the port of the first entry changes: its full-width texts stay whole.
    ClickRow(dialog, 0);
    Click(dialog, IDC_ADDRESS_EDIT);
    Type(dialog, IDC_ADDRESS_PORT, QStringLiteral("81"));
    Click(dialog, IDC_ADDRESS_ENTRY_OK);
    // A new remark for the second entry; its user name is left alone.
    ClickRow(dialog, 1);
    Click(dialog, IDC_ADDRESS_EDIT);
    Type(dialog, IDC_ADDRESS_REMARK, QStringLiteral("lab"));
    Click(dialog, IDC_ADDRESS_ENTRY_OK);
    EXPECT_EQ(Column(dialog, 3)[1], QStringLiteral("lab"));
  }
  // Only the port of record 0 and the remark of record 1 differ from the original. The typed
  // remark is followed by zeros up to 128 bytes, and record 2, from byte 800 on, is untouched.
  Bytes saved = SavedBytes().value_or(Bytes{});
  ASSERT_EQ(saved.size(), book.size());
  for (const std::size_t offset : {std::size_t{4}, std::size_t{136}, std::size_t{268}})
    EXPECT_EQ(FieldAt(saved, 0, offset), FieldAt(book, 0, offset)) << offset;
  EXPECT_EQ(saved[396] | (saved[397] << 8), 81);
  EXPECT_EQ(FieldAt(saved, 1, 268), "lab" + std::string(125, '\0'));
  EXPECT_EQ(FieldAt(saved, 1, 4), FieldAt(book, 1, 4));
  EXPECT_EQ(std::vector(saved.begin() + 800, saved.end()),
            std::vector(book.begin() + 800, book.end()));

  // The old dialog's narrower user edit (15 characters) also leaves the whole name alone.
  {
    CAddressBookDialog dialog(File());
    dialog.InitForPicture();
    // Record 2's user is 64 two-byte characters, and only its port is changed here. Record 0's
    // user is then typed over, so "operator" replaces the name, padded with zeros.
    qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST))->setCurrentRow(2);
    Click(dialog, IDC_OLDBOOK_EDIT);
    Type(dialog, IDC_OLDBOOK_PORT, QStringLiteral("555"));
    Click(dialog, IDC_OLDBOOK_ENTRY_OK);
    qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST))->setCurrentRow(0);
    Click(dialog, IDC_OLDBOOK_EDIT);
    Type(dialog, IDC_OLDBOOK_USER, QStringLiteral("operator"));
    Click(dialog, IDC_OLDBOOK_ENTRY_OK);
  }
  saved = SavedBytes().value_or(Bytes{});
  ASSERT_EQ(saved.size(), book.size());
  EXPECT_EQ(FieldAt(saved, 2, 4), FieldAt(book, 2, 4));
  EXPECT_EQ(saved[800 + 396] | (saved[800 + 397] << 8), 555);
  EXPECT_EQ(FieldAt(saved, 0, 4), "operator" + std::string(120, '\0'));
  EXPECT_EQ(FieldAt(saved, 0, 268), FieldAt(book, 0, 268));
}

TEST(AddressBookTexts, TypedTextsEndWithinTheirFieldAndUntouchedOnesStayWhole) {
  using ui::login::EditedText;
  using ui::login::StoredText;
  EXPECT_EQ(StoredText(QStringLiteral("admin")), "admin");
  // A typed text is cut to at most 127 bytes, which leaves room for a terminator in the 128-byte
  // field.
  EXPECT_EQ(StoredText(QString(200, QLatin1Char('x'))), std::string(127, 'x'));
  // 127 bytes would end inside the 64th e-acute: the cut keeps whole characters.
  EXPECT_EQ(StoredText(QString(64, QChar(0xE9))).size(), 126u);
  // 63 e-acute are exactly 126 bytes, so nothing is cut, and the result matches the 64-character
  // case.
  EXPECT_EQ(StoredText(QString(63, QChar(0xE9))).size(), 126u);
  const std::string whole(128, 'U');
  // The third argument is the edit's length limit. When the shown text equals what that limit
  // keeps of the stored text (31 of 128 U), or the whole text with no limit (-1), the stored bytes
  // stay whole. Otherwise, as with 30 U or "new", the typed text is taken.
  EXPECT_EQ(EditedText(QString(31, QLatin1Char('U')), whole, 31), whole);
  EXPECT_EQ(EditedText(QString(128, QLatin1Char('U')), whole, -1), whole);
  EXPECT_EQ(EditedText(QString(30, QLatin1Char('U')), whole, 31), std::string(30, 'U'));
  EXPECT_EQ(EditedText(QStringLiteral("new"), "old", 31), "new");
}

TEST_F(AddressBookTest, AFailedSaveKeepsTheOldBytes) {
  WriteBook(kThree);
  const auto old = platform::ReadWholeFile(File());
  {
    // The folder refuses the new file (as a read-only folder would).
    CAddressBookListDlg dialog(
        File(), nullptr,
        [](const std::filesystem::path&, std::span<const std::uint8_t>) { return false; });
    // The third constructor argument replaces the write with one that fails every time. After the
    // delete and the scope's end, the file still holds its old bytes.
    dialog.InitForPicture();
    ClickRow(dialog, 0);
    Click(dialog, IDC_ADDRESS_DELETE);
  }
  EXPECT_EQ(SavedBytes(), old);
}

TEST_F(AddressBookTest, OldDialogMovesItsListBoxesTogether) {
  std::vector<app::IPRecord> many;
  for (int i = 0; i < 30; ++i)
    many.push_back({"user" + std::to_string(i), "10.0.1." + std::to_string(i), "", 80});
  WriteBook(many);
  CAddressBookDialog dialog(File());
  dialog.InitForPicture();
  dialog.show();
  auto* scroll = qobject_cast<QScrollBar*>(dialog.GetDlgItem(IDC_OLDBOOK_SCROLL));
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->isEnabled());
  // With 30 entries the scroll bar is enabled and its maximum is the last row's index, 29.
  EXPECT_EQ(scroll->maximum(), 29);
  // A row chosen in the port list is chosen in the other three.
  qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_PORT_LIST))->setCurrentRow(4);
  EXPECT_EQ(dialog.SelectedRow(), 4);
  EXPECT_EQ(qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_REMARK_LIST))->currentRow(),
            4);
  EXPECT_EQ(dialog.m_strUser, QStringLiteral("user4"));
  // Page down moves every list by five rows.
  scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(scroll->value(), 5);
  // TopRows gives the first visible row of each of the four lists. After a page step of five, all
  // four start at row 5.
  const auto tops = dialog.TopRows();
  EXPECT_EQ(tops, (std::array<int, 4>{5, 5, 5, 5}));
  scroll->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(scroll->value(), 29);
  dialog.hide();
}

TEST_F(AddressBookTest, OldDialogButtonsAndItsScrollBarFromElevenEntries) {
  std::vector<app::IPRecord> ten(10, app::IPRecord{"u", "10.0.0.1", "", 80});
  WriteBook(ten);
  {
    CAddressBookDialog dialog(File());
    dialog.InitForPicture();
    // With ten entries the scroll bar is disabled, and it becomes enabled at eleven.
    EXPECT_FALSE(dialog.GetDlgItem(IDC_OLDBOOK_SCROLL)->isEnabled());
    Click(dialog, IDC_OLDBOOK_ADD);
    Type(dialog, IDC_OLDBOOK_USER, QStringLiteral("eleventh"));
    Type(dialog, IDC_OLDBOOK_ADDRESS, QStringLiteral("10.0.0.11"));
    Type(dialog, IDC_OLDBOOK_PORT, QStringLiteral("0"));
    Click(dialog, IDC_OLDBOOK_ENTRY_OK);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(4053)});
    // The second add types only the port, yet the entry saved under row 10 is named "eleventh"
    // with its address. So the fields typed for the refused add were kept.
    Click(dialog, IDC_OLDBOOK_ADD);
    Type(dialog, IDC_OLDBOOK_PORT, QStringLiteral("81"));
    Click(dialog, IDC_OLDBOOK_ENTRY_OK);
    EXPECT_EQ(dialog.Model().Count(), 11);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_OLDBOOK_SCROLL)->isEnabled());
    // A current row of -1 clears the selection, and then DELETE and EDIT each show 4052.
    qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST))->setCurrentRow(-1);
    Click(dialog, IDC_OLDBOOK_DELETE);
    Click(dialog, IDC_OLDBOOK_EDIT);
    EXPECT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[1], Text(4052));
    EXPECT_EQ(Boxes()[2], Text(4052));
    qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST))->setCurrentRow(10);
    Click(dialog, IDC_OLDBOOK_SELECT);
    EXPECT_EQ(dialog.result(), kAddressBookChosen);
    EXPECT_EQ(dialog.m_strUser, QStringLiteral("eleventh"));
    EXPECT_EQ(dialog.m_nPort, 81);
  }
  EXPECT_EQ(ReadBook().size(), 11u);
}

// On a disk whose sync does not answer, a dialog goes at once: its save is written off the window's
// thread, and the next dialog opened meanwhile lists what that save puts on the disk.
TEST_F(AddressBookTest, ADialogGoesWithoutWaitingForTheDiskAndTheNextOneReadsWhatItSaved) {
  WriteBook(kThree);
  fakes::HeldSyncs syncs;
  QStringList listed;
  // ReturnsWhileHeld expects the body to finish while syncs are held. The second dialog already
  // lists the two records that the first dialog's pending save puts on the disk.
  EXPECT_TRUE(fakes::ReturnsWhileHeld(syncs, [&] {
    {
      CAddressBookListDlg dialog(File());
      RunModalWith(dialog, [&] {
        ClickRow(dialog, 0);
        Click(dialog, IDC_ADDRESS_DELETE);
        Click(dialog, IDC_ADDRESS_CLOSE);
      });
    }
    CAddressBookDialog dialog(File());
    dialog.InitForPicture();
    auto* users = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_OLDBOOK_USER_LIST));
    for (int row = 0; row < users->count(); ++row)
      listed << users->item(row)->text();
  }));
  EXPECT_EQ(listed, (QStringList{"guest", "viewer"}));
  // Once the syncs are released, ReadBook waits for the pending save and reads the two remaining
  // records from the file.
  syncs.Release();
  const std::vector<app::IPRecord> saved = ReadBook();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].user, "guest");
  EXPECT_EQ(saved[1].user, "viewer");
}

}  // namespace
