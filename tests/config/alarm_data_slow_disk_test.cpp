// The Event Record List page on a disk whose sync does not answer (a network share, a USB disk):
// opening the page while an alarm record's entry is being written, opening it over a missing
// list, and writing its deletions back never hold the window for the disk; what the page shows
// meanwhile is the list as the writes under way leave it.
#include <algorithm>
#include <thread>

#include "config_fixture.h"
#include "fakes/held_syncs.h"
#include "page_controls.h"
#include "platform/save_queue.h"
#include "ui/config/engine/sys_conf_engine.h"
#include "ui/config/pages/alarm_data_page.h"

namespace {

using namespace config_testing;
using D = AlarmDataPage;

class AlarmDataSlowDiskTest : public ConfigTest {
 public:
  std::filesystem::path DatabaseFile() const { return folder.Path() / "AlarmData.dat"; }
  // Enters an alarm record of that name (on a disk that answers, before the test holds it).
  void Enter(const std::string& name) {
    g_AlarmDatabase.SetRecordFileName((folder.Path() / name).string());
    ASSERT_TRUE(g_AlarmDatabase.AppendRecord(100, "192.168.1.50"));
  }
  // The rows the page shows when opened.
  std::size_t RowsShown() {
    std::size_t rows = 0;
    sheet.reset();
    RunSheet([&](CSysConfPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(&s.m_AlarmDataPage));
      rows = ListRows(s.m_AlarmDataPage, D::IDC_LIST).size();
    });
    return rows;
  }
};

TEST_F(AlarmDataSlowDiskTest, ThePageOpensWhileAnEntryOfThisProcessWaitsForTheDisk) {
  Enter("a.vs4");
  ASSERT_EQ(Load(), 1);
  fakes::HeldSyncs syncs;
  g_AlarmDatabase.SetRecordFileName((folder.Path() / "b.vs4").string());
  std::thread alarmEnd([] { EXPECT_TRUE(g_AlarmDatabase.AppendRecord(100, "192.168.1.50")); });
  ASSERT_TRUE(fakes::WaitUntil([&] { return syncs.Entered() == 1; }));
  std::size_t shown = 0;
  EXPECT_TRUE(fakes::ReturnsWhileHeld(syncs, [&] { shown = RowsShown(); }));
  // The list before the entry's rewrite or after it, whole either way.
  EXPECT_EQ(shown, 1u);
  syncs.Release();
  alarmEnd.join();
  EXPECT_EQ(RowsShown(), 2u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AlarmDataSlowDiskTest, AMissingListIsShownEmptyWithoutMakingItOnTheWindowsThread) {
  ASSERT_EQ(Load(), 1);
  fakes::HeldSyncs syncs;
  std::size_t shown = 1;
  EXPECT_TRUE(fakes::ReturnsWhileHeld(syncs, [&] { shown = RowsShown(); }));
  EXPECT_EQ(shown, 0u);
  EXPECT_EQ(syncs.Entered(), 0u);
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile()));
  EXPECT_TRUE(Messages().empty());
}

// The sheet's apply hands the page's deletions to the program's saves and returns; the page
// opened again before they are on the disk shows the list as they leave it, and an entry the
// alarm recorder adds meanwhile is kept.
TEST_F(AlarmDataSlowDiskTest, TheWriteBackIsDoneOffTheWindowAndThePageShowsItMeanwhile) {
  Enter("a.vs4");
  Enter("b.vs4");
  Enter("c.vs4");
  ASSERT_EQ(Load(), 1);
  const ports::SysConfEngine engine = ports::SysConfEngine::Defaults();
  fakes::HeldSyncs syncs;
  std::size_t shownAgain = 0;
  EXPECT_TRUE(fakes::ReturnsWhileHeld(syncs, [&] {
    RunSheet([&](CSysConfPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(&s.m_AlarmDataPage));
      SelectRow(s.m_AlarmDataPage, D::IDC_LIST, 0);
      Click(s.m_AlarmDataPage, D::IDC_DELETE);
    });
    // As the sheet's apply calls it.
    engine.reloadAlarmDatabase();
    ASSERT_TRUE(fakes::WaitUntil([&] { return syncs.Entered() == 1; }));
    shownAgain = RowsShown();
  }));
  EXPECT_EQ(shownAgain, 2u);
  // An alarm record ends meanwhile: its entry waits for the write-back's rewrite.
  std::thread alarmEnd([this] {
    g_AlarmDatabase.SetRecordFileName((folder.Path() / "d.vs4").string());
    EXPECT_TRUE(g_AlarmDatabase.AppendRecord(100, "192.168.1.50"));
  });
  syncs.Release();
  alarmEnd.join();
  EXPECT_TRUE(platform::ProgramSaves().WaitUntilDone());
  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> names;
  for (const AlarmDataRecord& record : *list)
    names.push_back(std::filesystem::path(record.FileName()).filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.vs4", "c.vs4", "d.vs4"}));
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
