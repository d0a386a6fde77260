// The Event Record List page over AlarmData.dat fixtures: what it lists, the path of a record
// and its missing file, Play through the launcher, Delete and Clear All (written back by the
// database's ReadAll), Refresh while the alarm recorder writes, and a database lock another
// process keeps.
#include <fstream>

#include "config_fixture.h"
#include "fakes/other_process.h"
#include "fakes/skipping_clock.h"
#include "page_controls.h"
#include "recording_services.h"
#include "ui/common/program_files.h"
#include "ui/config/pages/alarm_data_page.h"

namespace {

using namespace config_testing;
using D = AlarmDataPage;

// Builds one record for the fake file: the name and server are copied into their fixed fields, cut
// at the field's size and left unterminated when they fill it. Only the minute varies, so the
// three rows of ThreeRecords differ by one minute in their shown time.
AlarmDataRecord Record(const std::string& file, std::uint16_t minute, std::uint32_t frames,
                       const std::string& server = "192.168.1.50") {
  AlarmDataRecord r;
  r.StartTime = {2024, 3, 1, 18, 9, minute, 5, 0};
  // copy_n with the smaller of the two sizes never writes past the field.
  // TextsAreReadWithinTheirFields fills both fields to the end to check that the reader also stops
  // at the field's end.
  std::copy_n(file.begin(), std::min<std::size_t>(file.size(), r.szFileName.size()),
              r.szFileName.begin());
  std::copy_n(server.begin(), std::min<std::size_t>(server.size(), r.szServer.size()),
              r.szServer.begin());
  r.dwFrames = frames;
  return r;
}

// Lays out the file as a four-byte header, the magic then the count, each with its low byte first,
// followed by each record's bytes. For example, the default magic with two records gives 87 99 02
// 00 and then the records. The count can be given apart from the records, which builds a file that
// claims more records than it holds.
std::vector<std::uint8_t> Database(const std::vector<AlarmDataRecord>& records,
                                   std::uint16_t magic = 0x9987,
                                   std::optional<std::uint16_t> count = std::nullopt) {
  // Without a given count, the header carries the real number of records, cut to 16 bits.
  const std::uint16_t n = count.value_or(static_cast<std::uint16_t>(records.size()));
  std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(magic), static_cast<std::uint8_t>(magic >> 8),
      static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
  for (const AlarmDataRecord& r : records) {
    const auto b = r.Bytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

// Writes database files and record files into the test's folder and opens the sheet on the Event
// Record List page. The page's reads and writes go through the global g_AlarmDatabase.
class AlarmDataTest : public ConfigTest {
 public:
  std::filesystem::path DatabaseFile() const { return folder.Path() / "AlarmData.dat"; }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before
  // Load or the page reads the file.
  void WriteDatabase(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(DatabaseFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Creates a one-byte file, with its parent folders, so the page finds the record's file on disk.
  // Returns the full path as a record stores it.
  std::string Touch(const std::string& name) {
    const std::filesystem::path path = folder.Path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path).put('x');
    return path.string();
  }
  // Three records whose second file is gone.
  std::vector<std::string> ThreeRecords() {
    // The middle path is built but never created, so its row is the one shown as "(File not
    // found)".
    const std::vector<std::string> files = {Touch("a.vs4"), (folder.Path() / "b.vs4").string(),
                                            Touch("c.vs4")};
    WriteDatabase(Database({Record(files[0], 1, 1800), Record(files[1], 2, 2400),
                            Record(files[2], 3, 900, "10.0.0.9")}));
    return files;
  }
  // An ASSERT inside the lambda returns only from that lambda, so the body is skipped when the
  // page cannot be made active. RunSheet still ends the run either way.
  int RunOnPage(const std::function<void(CSysConfPropSheet&, D&)>& body) {
    return RunSheet([&](CSysConfPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(&s.m_AlarmDataPage));
      body(s, s.m_AlarmDataPage);
    });
  }
  // Holds the fake launcher. Its programs and argumentLists record each Play that reaches it.
  ScopedServices services;
};

// The rows are numbered from 0 in file order, the first row is selected, and the path box shows
// the first record's file.
TEST_F(AlarmDataTest, ListsTheRecordsAndShowsTheFirstFile) {
  const auto files = ThreeRecords();
  ASSERT_EQ(Load(), 1);
  RunOnPage([&](CSysConfPropSheet&, D& page) {
    const std::vector<QStringList> expected = {{"0", "192.168.1.50", "2024.03.18 09:01:05", "1800"},
                                               {"1", "192.168.1.50", "2024.03.18 09:02:05", "2400"},
                                               {"2", "10.0.0.9", "2024.03.18 09:03:05", "900"}};
    // The columns are number, server, start time and frame count, in that order.
    EXPECT_EQ(ListRows(page, D::IDC_LIST), expected);
    EXPECT_EQ(TextOf(page, D::IDC_PATH), QString::fromStdString(files[0]));
    EXPECT_EQ(Ctl<ui::ListCtrl>(page, D::IDC_LIST)->GetFirstSelected(), 0);
    EXPECT_EQ(g_AlarmDatabase.m_List.size(), 3u);
  });
  EXPECT_TRUE(Messages().empty());
}

// Only a file cut short, in its header or in its records, shows the read-failure message. A
// missing file, a wrong magic and an empty record list each show an empty list with no message.
TEST_F(AlarmDataTest, DatabaseFilesThatListNothing) {
  const struct {
    const char* name;
    std::optional<std::vector<std::uint8_t>> file;  // nullopt: no file
    bool message;
  } cases[] = {
      {"missing file", std::nullopt, false},
      {"wrong magic", Database({Record("/x.vs4", 1, 1)}, 0x1234), false},
      {"short header", std::vector<std::uint8_t>{0x87, 0x99}, true},
      {"fewer records than counted", Database({Record("/x.vs4", 1, 1)}, 0x9987, 2), true},
      {"no records", Database({}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new sheet and a new message box, so messages from one case cannot
    // reach the next. The old box is reset before the new one is put in its place.
    sheet.reset();
    messages = std::make_shared<platform::testing::FakeMessageBox>();
    scopedBox.reset();
    scopedBox.emplace(messages);
    // Removing the file first keeps the previous case's file from being read in the missing-file
    // case.
    std::filesystem::remove(DatabaseFile());
    if (c.file)
      WriteDatabase(*c.file);
    ASSERT_EQ(Load(), 1);
    RunOnPage([](CSysConfPropSheet&, D& page) {
      EXPECT_TRUE(ListRows(page, D::IDC_LIST).empty());
      EXPECT_EQ(TextOf(page, D::IDC_PATH), "");
    });
    EXPECT_EQ(Messages(), c.message ? std::vector<std::string>{syscfg::kReadAlarmDatabaseFailedText}
                                    : std::vector<std::string>{});
  }
  // The missing file is shown empty, not made: the first entry makes it.
  std::filesystem::remove(DatabaseFile());
  // Opening the page over a missing file must only read. The file is made later, by the first
  // entry written.
  sheet.reset();
  RunOnPage([](CSysConfPropSheet&, D&) {});
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile()));
}

// A row whose file is missing gets a suffix in the path box and launches nothing, by key or by
// double click. Rows with files launch the player with the path as the only argument.
TEST_F(AlarmDataTest, AMissingFileIsMarkedAndNotPlayed) {
  const auto files = ThreeRecords();
  ASSERT_EQ(Load(), 1);
  RunOnPage([&](CSysConfPropSheet&, D& page) {
    SelectRow(page, D::IDC_LIST, 1);
    page.OnRowClicked(1);
    EXPECT_EQ(TextOf(page, D::IDC_PATH), QString::fromStdString(files[1]) + " (File not found)");
    Click(page, D::IDC_PLAY);
    page.OnRowDoubleClicked(1);
    EXPECT_TRUE(services.launcher->programs.isEmpty());
    // Play then launches files[2], and the double click on row 0 launches files[0]. The launcher
    // therefore records them in that order.
    page.OnRowClicked(2);
    Click(page, D::IDC_PLAY);
    page.OnRowDoubleClicked(0);
  });
  EXPECT_EQ(services.launcher->programs,
            QStringList({ui::PlayerProgramPath(), ui::PlayerProgramPath()}));
  EXPECT_EQ(services.launcher->argumentLists,
            (std::vector<QStringList>{{QString::fromStdString(files[2])},
                                      {QString::fromStdString(files[0])}}));
}

// Touch adds one separator, so the file is the start, plus one separator, plus the run of 'f',
// plus the six characters of " 1.vs4". The run of 'f' is 258 - start.size() - 7 long, so the total
// is always 258.
TEST_F(AlarmDataTest, ThePlayerGetsAPathWithBlanksAndBeyond255CharactersWhole) {
  // 258 characters: more than 255, within the record's 260-byte field.
  const std::string start = (folder.Path() / "Alarm Records" / std::string(100, 'd')).string();
  const std::string file = Touch("Alarm Records/" + std::string(100, 'd') + "/" +
                                 std::string(258 - start.size() - 7, 'f') + " 1.vs4");
  ASSERT_EQ(file.size(), 258u);
  WriteDatabase(Database({Record(file, 1, 10)}));
  // The launch fails, but the recorded argument list still shows what was handed over: one
  // argument, blanks and all.
  services.launcher->succeed = false;
  ASSERT_EQ(Load(), 1);
  RunOnPage([](CSysConfPropSheet&, D& page) { Click(page, D::IDC_PLAY); });
  ASSERT_EQ(services.launcher->argumentLists.size(), 1u);
  EXPECT_EQ(services.launcher->argumentLists[0], QStringList{QString::fromStdString(file)});
  EXPECT_EQ(Messages(), std::vector<std::string>{syscfg::kCreateProcessFailedText});
}

// Both fields are filled to their last byte with no terminator. The shown texts have the field
// widths, 32 and 260, so the reader bounds each text by its field.
TEST_F(AlarmDataTest, TextsAreReadWithinTheirFields) {
  AlarmDataRecord r = Record("", 1, 1);
  std::fill(r.szFileName.begin(), r.szFileName.end(), 'n');
  std::fill(r.szServer.begin(), r.szServer.end(), '9');
  WriteDatabase(Database({r}));
  ASSERT_EQ(Load(), 1);
  RunOnPage([](CSysConfPropSheet&, D& page) {
    EXPECT_EQ(ListRows(page, D::IDC_LIST).at(0).at(1), QString(32, '9'));
    EXPECT_EQ(TextOf(page, D::IDC_PATH), QString(260, 'n') + " (File not found)");
  });
}

// After row 0 is deleted, the rows are renumbered from 0 and the selection stays at index 0, now
// the old second record. Deleting the last row selects the row before it. APPLY only marks the
// list as changed, and ReadAll then writes it.
TEST_F(AlarmDataTest, DeleteRenumbersAndApplyWritesTheListBack) {
  const auto files = ThreeRecords();
  ASSERT_EQ(Load(), 1);
  RunOnPage([&](CSysConfPropSheet& s, D& page) {
    SelectRow(page, D::IDC_LIST, 0);
    Click(page, D::IDC_DELETE);
    EXPECT_EQ(ListRows(page, D::IDC_LIST).size(), 2u);
    EXPECT_EQ(ListRows(page, D::IDC_LIST).at(0).at(0), "0");
    EXPECT_EQ(ListRows(page, D::IDC_LIST).at(1).at(0), "1");
    EXPECT_EQ(ListRows(page, D::IDC_LIST).at(1).at(2), "2024.03.18 09:03:05");
    EXPECT_EQ(Ctl<ui::ListCtrl>(page, D::IDC_LIST)->GetFirstSelected(), 0);
    EXPECT_EQ(TextOf(page, D::IDC_PATH), QString::fromStdString(files[1]) + " (File not found)");
    SelectRow(page, D::IDC_LIST, 1);
    Click(page, D::IDC_DELETE);  // the row before it is selected
    EXPECT_EQ(Ctl<ui::ListCtrl>(page, D::IDC_LIST)->GetFirstSelected(), 0);
    config_testing::ApplyAndWait(s);
  });
  // APPLY sends no record for this page. The only engine call is ReadAll.
  EXPECT_EQ(calls, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(g_AlarmDatabase.m_bListChanged.load(), 1u);
  // The program's ReadAll writes the edited list.
  ASSERT_TRUE(g_AlarmDatabase.ReadAll());
  const auto left = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(left.has_value());
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->at(0).FileName(), files[1]);
}

// Deleting the only record empties both the list and the path box. The second Delete, with no rows
// left, shows the one message.
TEST_F(AlarmDataTest, DeletingTheLastRecordEmptiesThePath) {
  WriteDatabase(Database({Record(Touch("only.vs4"), 1, 1)}));
  ASSERT_EQ(Load(), 1);
  RunOnPage([](CSysConfPropSheet&, D& page) {
    SelectRow(page, D::IDC_LIST, 0);
    Click(page, D::IDC_DELETE);
    EXPECT_TRUE(ListRows(page, D::IDC_LIST).empty());
    EXPECT_EQ(TextOf(page, D::IDC_PATH), "");
    Click(page, D::IDC_DELETE);
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(4045)});
}

// Delete with no selected row leaves all three rows and the change flag at 0. Clear All empties
// the page, the database's list and the path, and it sets the flag. The two clicks show exactly
// one message between them.
TEST_F(AlarmDataTest, DeleteNeedsASelectedRowAndClearAllEmptiesEverything) {
  ThreeRecords();
  ASSERT_EQ(Load(), 1);
  RunOnPage([](CSysConfPropSheet&, D& page) {
    SelectRow(page, D::IDC_LIST, -1);
    Click(page, D::IDC_DELETE);
    EXPECT_EQ(ListRows(page, D::IDC_LIST).size(), 3u);
    EXPECT_EQ(g_AlarmDatabase.m_bListChanged.load(), 0u);
    Click(page, D::IDC_CLEAR_ALL);
    EXPECT_TRUE(ListRows(page, D::IDC_LIST).empty());
    EXPECT_TRUE(g_AlarmDatabase.m_List.empty());
    EXPECT_EQ(TextOf(page, D::IDC_PATH), "");
    EXPECT_EQ(g_AlarmDatabase.m_bListChanged.load(), 1u);
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(4086)});
}

// A Refresh while alarmRecording is true is refused with the still-recording message, and the list
// stays at three rows. Once recording ends, a Refresh rereads the file and shows the appended
// fourth record.
TEST_F(AlarmDataTest, RefreshWaitsForTheAlarmRecorder) {
  ThreeRecords();
  ASSERT_EQ(Load(), 1);
  RunOnPage([this](CSysConfPropSheet&, D& page) {
    // A record appended meanwhile shows only after a refresh the recorder allows.
    g_AlarmDatabase.SetRecordFileName(Touch("d.vs4"));
    ASSERT_TRUE(g_AlarmDatabase.AppendRecord(50, "192.168.1.50"));
    alarmRecording = true;
    Click(page, D::IDC_REFRESH);
    EXPECT_EQ(ListRows(page, D::IDC_LIST).size(), 3u);
    alarmRecording = false;
    Click(page, D::IDC_REFRESH);
    EXPECT_EQ(ListRows(page, D::IDC_LIST).size(), 4u);
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{syscfg::kAlarmStillRecordingText});
}

// Another process holds the database's lock file and keeps it (a copy stopped in its rewrite, a
// lock a network share keeps for a client that is gone). Opening the page and writing its edit
// back each wait for it a bounded time on the window's thread, then go on without it: the list
// is shown and the deletion written while the other process still holds the lock.
TEST_F(AlarmDataTest, ThePageWaitsABoundedTimeForALockAnotherProcessKeeps) {
  // OtherProcess holds AlarmData.dat.lock and keeps holding it. The SkippingClock lets each
  // bounded wait reach its limit without real time passing.
  const auto files = ThreeRecords();
  fakes::OtherProcess other(folder.Path() / "AlarmData.dat.lock");
  ASSERT_TRUE(other.Locked());
  fakes::SkippingClock clock;
  g_AlarmDatabase.SetClock(&clock);
  // Puts the database's clock back to nullptr when the test returns, including an early return
  // from a failed ASSERT.
  struct ClockBack {
    ~ClockBack() { g_AlarmDatabase.SetClock(nullptr); }
  } clockBack;
  ASSERT_EQ(Load(), 1);
  RunOnPage([](CSysConfPropSheet& s, D& page) {
    EXPECT_EQ(ListRows(page, D::IDC_LIST).size(), 3u);
    SelectRow(page, D::IDC_LIST, 0);
    Click(page, D::IDC_DELETE);
    config_testing::ApplyAndWait(s);
  });
  EXPECT_EQ(calls, std::vector<std::string>{"ReadAll"});
  // The program's ReadAll, on the window's thread as the sheet's apply runs it.
  EXPECT_TRUE(g_AlarmDatabase.ReadAll());
  // The holder is never ended or forced. The page and ReadAll both went on without the lock.
  EXPECT_TRUE(other.StillRuns());
  // Two full waits passed: one when the page read the list, one when ReadAll wrote it back. Each
  // gave up at kAlarmDataListLockWaitMs.
  EXPECT_EQ(clock.Ticks(), 2 * kAlarmDataListLockWaitMs);
  std::ifstream in(DatabaseFile(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // The bytes on disk are parsed directly, not through g_AlarmDatabase, to show what was actually
  // written.
  const auto left = ParseAlarmData(bytes);
  ASSERT_TRUE(left.has_value());
  ASSERT_EQ(left->size(), 2u);
  EXPECT_EQ(left->at(0).FileName(), files[1]);
  EXPECT_EQ(left->at(1).FileName(), files[2]);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
