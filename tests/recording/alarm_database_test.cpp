#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fakes/other_process.h"
#include "fakes/skipping_clock.h"
#include "media/alarm_db/alarm_database.h"
#include "platform/testing/fake_message_box.h"

namespace {

class AlarmDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kavelin_alarmdb_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    db.SetProgramDir(dir.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::vector<std::uint8_t> FileBytes() {
    std::ifstream in(dir / "AlarmData.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteFile(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / "AlarmData.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void Append(const std::string& name, std::uint32_t frames) {
    db.SetRecordStartTime({2026, 12, 0, 9, 23, 1, 2, 0});
    db.SetRecordFileName(name);
    ASSERT_TRUE(db.AppendRecord(frames, "192.168.1.20"));
  }
  // A database file of entries of these names, written as it stands (equal names included).
  static std::vector<std::uint8_t> FileOfEntries(const std::vector<std::string>& names) {
    std::vector<std::uint8_t> file{0x87, 0x99, static_cast<std::uint8_t>(names.size()), 0};
    for (const std::string& name : names) {
      AlarmDataRecord record;
      record.StartTime = {2026, 12, 0, 9, 23, 1, 2, 0};
      record.SetFileName(name);
      record.dwFrames = 1;
      record.SetServer("192.168.1.20");
      const auto bytes = record.Bytes();
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
  }
  // The database a case starts from: a file of entries of these names, or none.
  void StartFrom(const std::optional<std::vector<std::string>>& names) {
    std::filesystem::remove(dir / "AlarmData.dat");
    if (names)
      WriteFile(FileOfEntries(*names));
  }
  // The alarm-log page loads the list, and the operator deletes the entry of this row.
  void PageDeletes(std::size_t row) {
    db.m_List = db.LoadListForPage().value();
    db.m_List.erase(db.m_List.begin() + static_cast<std::ptrdiff_t>(row));
    db.m_bListChanged = 1;
  }
  // The file names of the entries, read from the file without its lock.
  std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    if (const auto list = ParseAlarmData(FileBytes())) {
      for (const AlarmDataRecord& record : *list)
        names.push_back(record.FileName());
    }
    return names;
  }
  // Another copy of the program appends entries of these names as Append does, in a process of
  // its own. A lock file this process holds meanwhile is waited for on a skipping clock: the
  // other copy then goes on without it at once.
  void AppendInAnotherCopy(const std::vector<std::string>& names) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      fakes::SkippingClock clock;
      CAlarmDatabase other;
      other.SetProgramDir(dir.string());
      other.SetClock(&clock);
      bool ok = true;
      for (const std::string& name : names) {
        other.SetRecordStartTime({2026, 12, 0, 9, 23, 1, 2, 0});
        other.SetRecordFileName(name);
        ok = other.AppendRecord(1, "192.168.1.20") && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Each rewrite of db puts its file in place through renameat2 as the system has it, after
  // before(n) for its n-th call (from 0): what another process did while this one was held up
  // between the write of its temporary file and its rename.
  void BeforeEachRename(std::function<void(std::size_t)> before) {
    renames = 0;
    db.SetRenameCall([this, before](const char* from, const char* to, unsigned flags) {
      before(renames++);
      return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    });
  }
  // The names in the program folder other than the database and its lock file: temporary files
  // left behind.
  std::vector<std::string> OtherFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "AlarmData.dat" && name != "AlarmData.dat.lock")
        names.push_back(name);
    }
    return names;
  }

  std::filesystem::path dir;
  CAlarmDatabase db;
  std::size_t renames = 0;
};

TEST_F(AlarmDatabaseTest, TwoAppendsToANewFile) {
  Append("/rec/ALARM_MP4_261209T230102_AB12.vs4", 120);
  Append("/rec/second.vs4", 25000);  // entered as 18,000
  const auto bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 636u);
  EXPECT_EQ(bytes[0], 0x87);
  EXPECT_EQ(bytes[1], 0x99);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4 + 4], 2026 & 0xFF);  // start time after the reserved u32

  auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].FileName(), "/rec/ALARM_MP4_261209T230102_AB12.vs4");
  EXPECT_EQ((*list)[0].dwFrames, 120u);
  EXPECT_EQ((*list)[1].dwFrames, 18000u);
  EXPECT_EQ((*list)[1].Server(), "192.168.1.20");
  EXPECT_EQ((*list)[1].StartTime, (SystemTime{2026, 12, 0, 9, 23, 1, 2, 0}));
}

TEST_F(AlarmDatabaseTest, LongTextsAreCutToTheirFields) {
  db.SetRecordFileName(std::string(400, 'p'));
  ASSERT_TRUE(db.AppendRecord(1, std::string(40, 's')));
  auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ((*list)[0].FileName().size(), 259u);  // NUL-terminated
  EXPECT_EQ((*list)[0].Server().size(), 32u);     // NUL-padded, may fill the field
}

TEST_F(AlarmDatabaseTest, ReadAllWritesTheEditedListWithTheRecordsAppendedMeanwhile) {
  Append("a", 1);
  Append("b", 2);
  Append("c", 3);
  auto list = db.LoadListForPage();
  ASSERT_TRUE(list.has_value());
  db.m_List = {(*list)[0], (*list)[2]};  // the user deleted "b"
  db.m_bListChanged = 1;
  Append("d", 4);  // the recorder meanwhile

  ASSERT_TRUE(db.ReadAll());
  EXPECT_TRUE(db.m_List.empty());
  EXPECT_EQ(db.m_bListChanged.load(), 0u);
  auto reloaded = db.LoadList();
  ASSERT_TRUE(reloaded.has_value());
  std::vector<std::string> names;
  for (const auto& r : *reloaded) {
    names.push_back(r.FileName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(AlarmDatabaseTest, ReadAllWithoutAppendsRewritesFromTheListAlone) {
  Append("a", 1);
  Append("b", 2);
  auto list = db.LoadListForPage();
  db.m_List = {(*list)[1]};
  db.m_bListChanged = 1;
  ASSERT_TRUE(db.ReadAll());
  EXPECT_EQ(FileBytes().size(), 4u + 316u);

  // Unchanged list: nothing written, the list emptied.
  db.m_List = {(*list)[0], (*list)[1]};
  ASSERT_TRUE(db.ReadAll());
  EXPECT_TRUE(db.m_List.empty());
  EXPECT_EQ(FileBytes().size(), 4u + 316u);
}

TEST_F(AlarmDatabaseTest, CorruptFilesAreRefusedAndLeftAsTheyAre) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    AlarmDataError error;
  } cases[] = {
      {"empty", {}, AlarmDataError::kUnreadable},
      {"half header", {0x87}, AlarmDataError::kUnreadable},
      {"wrong magic", {0x88, 0x99, 0, 0}, AlarmDataError::kBadMagic},
      {"count past the end", {0x87, 0x99, 2, 0, 1, 2, 3}, AlarmDataError::kTruncated},
  };
  auto box = std::make_shared<platform::testing::FakeMessageBox>();
  platform::testing::ScopedMessageBox scoped(box);
  for (const Case& c : cases) {
    WriteFile(c.bytes);
    AlarmDataError error{};
    EXPECT_FALSE(db.LoadList(&error).has_value()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    db.SetRecordFileName("x");
    EXPECT_FALSE(db.AppendRecord(1, "s")) << c.name;
    db.m_bListChanged = 1;
    EXPECT_FALSE(db.ReadAll()) << c.name;
    EXPECT_EQ(FileBytes(), c.bytes) << c.name;
  }
  // The unreadable cases tell the user; a wrong magic does not.
  ASSERT_EQ(box->Count(), 3u);
  EXPECT_EQ(box->Shown()[0].text, "Read alarm database file is failed");
}

// A FIFO where the database or this process's temporary file belongs (nothing writes into it)
// holds up no read, append or start-up: the database is refused as unreadable and left as it is,
// and the temporary file's name is made afresh, as is a symbolic link there, whose target is
// not written. Run in a process of its own, which an alarm ends should an open wait.
TEST_F(AlarmDatabaseTest, AFifoOrALinkInPlaceOfItsFilesHoldsNothingUp) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);
    const std::filesystem::path file = dir / "AlarmData.dat";
    const std::filesystem::path temp =
        dir / ("AlarmData.dat." + std::to_string(::getpid()) + ".tmp");
    const std::filesystem::path victim = dir / "victim";
    std::ofstream(victim) << "kept";
    CAlarmDatabase other;
    other.SetProgramDir(dir.string());
    other.SetRecordFileName("/rec/a.vs4");
    int failed = 0;
    AlarmDataError error{};
    failed |= ::mkfifo(file.c_str(), 0644) == 0 ? 0 : 1;
    failed |= !other.LoadList(&error) && error == AlarmDataError::kUnreadable ? 0 : 2;
    failed |= !other.AppendRecord(1, "s") && std::filesystem::is_fifo(file) ? 0 : 4;
    std::filesystem::remove(file);
    failed |= ::mkfifo(temp.c_str(), 0644) == 0 && other.AppendRecord(1, "s") ? 0 : 8;
    std::filesystem::create_symlink(victim, temp);
    other.SetRecordFileName("/rec/b.vs4");
    failed |= other.AppendRecord(1, "s") ? 0 : 16;
    std::string kept;
    std::ifstream(victim) >> kept;
    const auto list = other.LoadList();
    failed |= kept == "kept" && !std::filesystem::is_symlink(file) && list && list->size() == 2 &&
                      !std::filesystem::exists(std::filesystem::symlink_status(temp))
                  ? 0
                  : 32;
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AlarmDatabaseTest, MissingFileIsCreatedEmptyByTheList) {
  auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(FileBytes(), (std::vector<std::uint8_t>{0x87, 0x99, 0, 0}));
}

// A database file of count empty records: the magic, the count, the records.
std::vector<std::uint8_t> FileOfEmptyRecords(std::uint16_t count) {
  std::vector<std::uint8_t> file(4 + 316 * std::size_t{count}, 0);
  file[0] = 0x87;
  file[1] = 0x99;
  file[2] = static_cast<std::uint8_t>(count);
  file[3] = static_cast<std::uint8_t>(count >> 8);
  return file;
}

TEST_F(AlarmDatabaseTest, TheCountNeverWraps) {
  const std::vector<std::uint8_t> full = FileOfEmptyRecords(65535);
  WriteFile(full);
  db.SetRecordFileName("one too many");
  EXPECT_FALSE(db.AppendRecord(1, "s"));
  EXPECT_EQ(FileBytes().size(), full.size());
}

// The records of one batch (the alarm records finished at one start) go in with one rewrite,
// in order, their frames cut to 18,000, as many as fit below the maximum.
TEST_F(AlarmDatabaseTest, ABatchIsAppendedInOneRewrite) {
  Append("first", 1);
  std::vector<AlarmDataRecord> batch(3);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i].StartTime = {2026, 5, 0, 14, 10, 20, static_cast<std::uint16_t>(i), 0};
    batch[i].SetFileName("batch" + std::to_string(i));
    batch[i].SetServer("camera.example");
    batch[i].dwFrames = i == 2 ? 25000 : static_cast<std::uint32_t>(i);
  }
  EXPECT_EQ(db.AppendRecords(batch), std::vector<bool>(3, true));
  const auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 4u);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    AlarmDataRecord expected = batch[i];
    expected.dwFrames = std::min(expected.dwFrames, 18000u);
    EXPECT_EQ((*list)[i + 1], expected) << i;
  }
  // Near the maximum: as many as fit.
  const std::vector<std::uint8_t> almost = FileOfEmptyRecords(65534);
  WriteFile(almost);
  EXPECT_EQ(db.AppendRecords(batch), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(FileBytes().size(), almost.size() + 316);
  // The first is held already, the others do not fit.
  EXPECT_EQ(db.AppendRecords(batch), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(FileBytes().size(), almost.size() + 316);
}

// A record file the list names already is not entered again, alone or in a batch (also twice in
// one batch): the file is left as it is, and what is held counts as entered. An entry the
// alarm-log page deleted is not brought back by anything but a new append of its file.
TEST_F(AlarmDatabaseTest, ARecordFileTheListNamesIsNotEnteredTwice) {
  Append("/rec/a.vs4", 10);
  Append("/rec/b.vs4", 20);
  const auto before = FileBytes();
  db.SetRecordFileName("/rec/a.vs4");
  EXPECT_TRUE(db.AppendRecord(11, "other"));
  EXPECT_EQ(FileBytes(), before);

  std::vector<AlarmDataRecord> batch(4);
  const char* names[] = {"/rec/b.vs4", "/rec/c.vs4", "/rec/c.vs4", "/rec/d.vs4"};
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i].SetFileName(names[i]);
    batch[i].dwFrames = static_cast<std::uint32_t>(100 + i);
  }
  EXPECT_EQ(db.AppendRecords(batch), std::vector<bool>(4, true));
  EXPECT_EQ(db.AppendRecords(batch), std::vector<bool>(4, true));
  const auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  for (const AlarmDataRecord& record : *list) {
    entries.emplace_back(record.FileName(), record.dwFrames);
  }
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"/rec/a.vs4", 10}, {"/rec/b.vs4", 20}, {"/rec/c.vs4", 101}, {"/rec/d.vs4", 103}};
  EXPECT_EQ(entries, expected);
}

// In a record folder whose path fills most of the entry's file-name field, the names of its
// records are cut to the field and may read alike. Two copies of the program recording one alarm
// (the set-up the lock file exists for) write entries equal in every field, to the millisecond of
// the first frame; the files of two sessions of one second differ only after the cut. None of
// them is taken for another: twelve records, twelve entries, whether entered one by one as
// their alarms end or in one batch as a start finds them.
TEST_F(AlarmDatabaseTest, RecordsWhoseNamesAreCutToTheFieldAreEachEntered) {
  // Six alarms, each recorded twice: the first four by two copies (sessions AB12 and CD34), the
  // last two by two sessions of one id prefix in one second ("_2").
  std::vector<std::pair<std::string, std::uint16_t>> names;  // name, second of the first frame
  for (const std::uint16_t second : {2, 7, 11, 19, 23, 31}) {
    const std::string time =
        "261209T2301" + std::string(second < 10 ? "0" : "") + std::to_string(second) + "_";
    names.emplace_back("ALARM_MP4_" + time + "AB12.vs4", second);
    names.emplace_back("ALARM_MP4_" + time + (second < 23 ? "CD34.vs4" : "AB12_2.vs4"), second);
  }
  for (const std::size_t folderLength : {229, 240}) {
    const std::string folder = "/" + std::string(folderLength - 1, 'f');
    std::vector<AlarmDataRecord> records;
    for (const auto& [name, second] : names) {
      AlarmDataRecord& record = records.emplace_back();
      record.StartTime = {2026, 12, 3, 9, 23, 1, second, 480};
      record.SetFileName(folder + "/" + name);
      record.dwFrames = 18000;
      record.SetServer("192.168.1.20");
    }
    ASSERT_NE(records[0].FileName(), folder + "/" + names[0].first);  // cut
    for (const bool batch : {false, true}) {
      SCOPED_TRACE(std::to_string(folderLength) + (batch ? ", one batch" : ", one by one"));
      std::filesystem::remove(dir / "AlarmData.dat");
      if (batch) {
        EXPECT_EQ(db.AppendRecords(records), std::vector<bool>(records.size(), true));
      }
      for (const AlarmDataRecord& record : batch ? std::span<const AlarmDataRecord>() : records) {
        db.SetRecordStartTime(record.StartTime);
        db.SetRecordFileName(folder + "/" + names[&record - records.data()].first);
        EXPECT_TRUE(db.AppendRecord(record.dwFrames, record.Server()));
      }
      const auto list = ParseAlarmData(FileBytes());
      ASSERT_TRUE(list.has_value());
      EXPECT_EQ(list->size(), records.size());
      EXPECT_TRUE(*list == records);
    }
  }
}

// Two copies of the program run from one program folder append at the same time: every record
// is kept, none written over by the other's rewrite.
TEST_F(AlarmDatabaseTest, TwoProcessesAppendingAtOnceLoseNothing) {
  constexpr int kProcesses = 2;
  constexpr int kAppends = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CAlarmDatabase own;
      own.SetProgramDir(dir.string());
      bool ok = true;
      for (int i = 0; i < kAppends; ++i) {
        own.SetRecordFileName("p" + std::to_string(p) + "_" + std::to_string(i));
        ok = own.AppendRecord(1, "s") && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto list = db.LoadList();
  ASSERT_TRUE(list.has_value());
  std::set<std::string> names;
  for (const AlarmDataRecord& record : *list) {
    names.insert(record.FileName());
  }
  EXPECT_EQ(list->size(), std::size_t{kProcesses * kAppends});
  EXPECT_EQ(names.size(), std::size_t{kProcesses * kAppends});
}

// The alarm-log page loads the list, the operator deletes entries, and meanwhile this copy's
// alarm recorder and another copy of the program run from the same folder append. The write-back
// keeps the operator's deletions and every entry added since the page loaded the list, by either
// copy, in the file's order.
TEST_F(AlarmDatabaseTest, TheWriteBackKeepsWhatAnyCopyAddedWhileThePageWasOpen) {
  const struct Case {
    const char* name;
    std::vector<std::string> file;
    std::vector<std::size_t> deleted;  // rows, highest first
    std::vector<std::string> ownBefore;
    std::vector<std::string> other;
    std::vector<std::string> ownAfter;
    std::vector<std::string> expected;
  } cases[] = {
      {"other copy's entry", {"a", "b", "c"}, {1}, {}, {"x"}, {}, {"a", "c", "x"}},
      {"other, then own", {"a", "b", "c"}, {1}, {}, {"x"}, {"d"}, {"a", "c", "x", "d"}},
      {"own, then other", {"a", "b", "c"}, {1}, {"d"}, {"x", "y"}, {}, {"a", "c", "d", "x", "y"}},
      {"cleared, other copy's", {"a", "b"}, {1, 0}, {}, {"x"}, {}, {"x"}},
      // Equal entries (a file an older build wrote: an append no longer enters a name twice)
      // count one by one: one of two deleted stays deleted.
      {"equal entries", {"a", "a", "b"}, {0}, {}, {"x"}, {}, {"a", "b", "x"}},
      {"nothing added", {"a", "b"}, {0}, {}, {}, {}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(FileOfEntries(c.file));
    const auto loaded = db.LoadListForPage();
    ASSERT_TRUE(loaded.has_value());
    db.m_List = *loaded;
    for (const std::size_t row : c.deleted)
      db.m_List.erase(db.m_List.begin() + static_cast<std::ptrdiff_t>(row));
    db.m_bListChanged = 1;
    for (const std::string& name : c.ownBefore)
      Append(name, 1);
    AppendInAnotherCopy(c.other);
    for (const std::string& name : c.ownAfter)
      Append(name, 1);

    ASSERT_TRUE(db.ReadAll());
    EXPECT_EQ(EntryNames(), c.expected);
    EXPECT_TRUE(db.m_List.empty());
    EXPECT_EQ(db.m_bListChanged.load(), 0u);
  }
}

// Another process holds the lock file: a copy stopped in its rewrite, or a share that keeps the
// lock of a client that is gone. Each operation waits for it a bounded time on its clock (the
// alarm recorder's append longer than the alarm-log page's load and write-back on the window's
// thread), then goes on without it as a single copy's would, the entry written all the same; a
// lock let go while waited for is taken. A rewrite's temporary file left by a process that no
// longer runs is removed only by a rewrite that holds the lock.
TEST_F(AlarmDatabaseTest, AnotherProcesssLockIsWaitedForWithinABound) {
  enum class Step { kAppend, kPageLoad, kWriteBack };
  const struct Case {
    const char* name;
    Step step;
    std::optional<std::size_t> letGoAfterTries;
    std::uint32_t waitedMs;
    std::vector<std::string> expected;
    bool leftoverRemoved;
  } cases[] = {
      {"append, held on", Step::kAppend, std::nullopt, 500, {"a", "b", "c"}, false},
      {"append, let go", Step::kAppend, 3, 30, {"a", "b", "c"}, true},
      {"page load, held on", Step::kPageLoad, std::nullopt, 250, {"a", "b"}, false},
      {"page load, let go", Step::kPageLoad, 3, 30, {"a", "b"}, false},  // no rewrite
      {"write-back, held on", Step::kWriteBack, std::nullopt, 250, {"b"}, false},
      {"write-back, let go", Step::kWriteBack, 3, 30, {"b"}, true},
  };
  const std::filesystem::path leftover =
      dir / ("AlarmData.dat." + std::to_string(fakes::EndedProcessId()) + ".tmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "AlarmData.dat");
    Append("a", 1);
    Append("b", 1);
    if (c.step == Step::kWriteBack) {
      PageDeletes(0);
    }
    std::ofstream(leftover).put('x');
    fakes::OtherProcess other(dir / "AlarmData.dat.lock");
    ASSERT_TRUE(other.Locked());
    fakes::SkippingClock clock;
    if (c.letGoAfterTries) {
      clock.OnWait([&](std::size_t waits) {
        if (waits == *c.letGoAfterTries)
          other.End();
      });
    }
    db.SetClock(&clock);
    switch (c.step) {
      case Step::kAppend:
        Append("c", 1);
        break;
      case Step::kPageLoad:
        EXPECT_EQ(db.LoadListForPage().value_or(std::vector<AlarmDataRecord>{}).size(), 2u);
        break;
      case Step::kWriteBack:
        EXPECT_TRUE(db.ReadAll());
        break;
    }
    db.SetClock(nullptr);
    // Returned while the other process still held the lock, or once it let go.
    EXPECT_EQ(other.StillRuns(), !c.letGoAfterTries.has_value());
    EXPECT_EQ(clock.Ticks(), c.waitedMs);
    EXPECT_EQ(EntryNames(), c.expected);
    EXPECT_EQ(std::filesystem::exists(leftover), !c.leftoverRemoved);
  }
}

// A copy of the program is held up in its rewrite between the write of its temporary file and
// its rename (stopped by a signal or a debugger, swapped out); meanwhile another copy, which
// waited for the lock file in vain, writes the database without it. The rewrite that resumes
// keeps what the other copy added, after its own append or the page's edited list (whose
// deletions stay), also when the other copy writes again at its next rename or had made the
// database the first. Another copy that writes at every rename is not followed for ever.
TEST_F(AlarmDatabaseTest, ARewriteHeldUpBeforeItsRenameKeepsWhatAnotherCopyWroteMeanwhile) {
  enum class Step { kAppend, kWriteBack };
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> file;  // nothing: no database
    Step step;                                     // append "c", or the page deletes "b"
    std::vector<std::vector<std::string>> otherAtRename;
    std::vector<std::string> expected;
    std::size_t renames;
  };
  // Another copy writing at every rename: the rewrite gives up after its eighth.
  std::vector<std::vector<std::string>> everyRename;
  std::vector<std::string> keptOfEvery = {"a", "b", "c"};
  for (int n = 1; n <= 10; ++n) {
    everyRename.push_back({"x" + std::to_string(n)});
    if (n < 8)
      keptOfEvery.push_back("x" + std::to_string(n));
  }
  const Case cases[] = {
      {"append", {{"a", "b"}}, Step::kAppend, {{"x"}}, {"a", "b", "c", "x"}, 2},
      {"append, at every rename", {{"a", "b"}}, Step::kAppend, everyRename, keptOfEvery, 8},
      {"append, two entries",
       {{"a", "b"}},
       Step::kAppend,
       {{"x", "y"}},
       {"a", "b", "c", "x", "y"},
       2},
      {"append, again at the second rename",
       {{"a", "b"}},
       Step::kAppend,
       {{"x"}, {"y"}},
       {"a", "b", "c", "x", "y"},
       3},
      {"append, no database before", std::nullopt, Step::kAppend, {{"x"}}, {"c", "x"}, 3},
      {"write-back", {{"a", "b", "c"}}, Step::kWriteBack, {{"x"}}, {"a", "c", "x"}, 2},
      {"write-back, again at the second rename",
       {{"a", "b", "c"}},
       Step::kWriteBack,
       {{"x"}, {"y"}},
       {"a", "c", "x", "y"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFrom(c.file);
    if (c.step == Step::kWriteBack) {
      PageDeletes(1);
    }
    BeforeEachRename([&](std::size_t n) {
      if (n < c.otherAtRename.size())
        AppendInAnotherCopy(c.otherAtRename[n]);
    });
    if (c.step == Step::kAppend)
      Append("c", 1);
    else
      EXPECT_TRUE(db.ReadAll());
    db.SetRenameCall(nullptr);
    EXPECT_EQ(EntryNames(), c.expected);
    EXPECT_EQ(renames, c.renames);
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
  }
  // A database removed meanwhile is made anew.
  WriteFile(FileOfEntries({"a", "b"}));
  BeforeEachRename([&](std::size_t) { std::filesystem::remove(dir / "AlarmData.dat"); });
  Append("c", 1);
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"a", "b", "c"}));
}

// A file system or kernel that cannot swap two files (renameat2 refused with EINVAL or ENOSYS,
// as on some network shares): each rewrite renames its file over the old one.
TEST_F(AlarmDatabaseTest, WhereFilesCannotBeSwappedTheRewriteRenamesOverTheOldFile) {
  for (const int refusal : {EINVAL, ENOSYS}) {
    SCOPED_TRACE(refusal);
    std::filesystem::remove(dir / "AlarmData.dat");
    std::size_t refused = 0;
    db.SetRenameCall([&](const char*, const char*, unsigned) {
      ++refused;
      errno = refusal;
      return -1;
    });
    EXPECT_EQ(db.LoadList().value_or(std::vector<AlarmDataRecord>{1}).size(), 0u);
    EXPECT_EQ(FileBytes(), (std::vector<std::uint8_t>{0x87, 0x99, 0, 0}));
    Append("a", 1);
    Append("b", 1);
    Append("c", 1);
    PageDeletes(1);
    EXPECT_TRUE(db.ReadAll());
    db.SetRenameCall(nullptr);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
    EXPECT_EQ(refused, 5u);
  }
}

// What was put in place of the database while a rewrite was held up before its rename and is no
// valid database (another program's file, a FIFO) is not replaced: the rewrite puts it back and
// fails, as it fails on such a file it reads.
TEST_F(AlarmDatabaseTest, ANonDatabasePutInPlaceMeanwhileIsNotReplaced) {
  const struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;  // nothing: a FIFO
  } cases[] = {
      {"empty", {{}}},
      {"half header", {{0x87}}},
      {"wrong magic", {{0x88, 0x99, 0, 0}}},
      {"count past the end", {{0x87, 0x99, 2, 0, 1, 2, 3}}},
      {"FIFO", std::nullopt},
  };
  const std::filesystem::path file = dir / "AlarmData.dat";
  for (const Case& c : cases) {
    for (const bool writeBack : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (writeBack ? ", write-back" : ", append"));
      std::filesystem::remove(file);
      WriteFile(FileOfEntries({"a", "b"}));
      if (writeBack) {
        PageDeletes(0);
      }
      BeforeEachRename([&](std::size_t) {
        std::filesystem::remove(file);
        if (c.bytes)
          WriteFile(*c.bytes);
        else
          ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
      });
      db.SetRecordFileName("c");
      EXPECT_FALSE(writeBack ? db.ReadAll() : db.AppendRecord(1, "s"));
      db.SetRenameCall(nullptr);
      if (c.bytes)
        EXPECT_EQ(FileBytes(), *c.bytes);
      else
        EXPECT_TRUE(std::filesystem::is_fifo(file));
      EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
    }
  }
}

// A rewrite that fails (a full disk, an I/O error, a folder not writable for a while) says, for
// each record, whether the list on the disk holds it: only those it held already. Nothing is
// kept in memory to be entered later (the record stays looking cut short on the disk instead):
// a later append enters its own record only, so that an entry the page deleted meanwhile is not
// brought back.
TEST_F(AlarmDatabaseTest, ARewriteThatFailsTellsWhichRecordsTheListHoldsAndKeepsNothing) {
  const auto renameFails = [this] {
    db.SetRenameCall([](const char*, const char*, unsigned) {
      errno = EIO;
      return -1;
    });
  };
  WriteFile(FileOfEntries({"a"}));
  renameFails();
  db.SetRecordFileName("b");
  EXPECT_FALSE(db.AppendRecord(1, "s"));
  // A record of the batch whose file an earlier one names shares its fate.
  std::vector<AlarmDataRecord> batch(4);
  batch[0].SetFileName("c");
  batch[1].SetFileName("a");
  batch[2].SetFileName("b");
  batch[3].SetFileName("c");
  EXPECT_EQ(db.AppendRecords(batch), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"a"});
  db.SetRenameCall(nullptr);
  Append("d", 1);
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"a", "d"}));
}

// An append tells a record held only once a power cut can no longer take its entry: the rewrite's
// file synced, then put in place, then the program folder synced (until then the rename may be
// lost while the record's header, written next, is not). A record the list holds already is held
// for good once the folder is synced too: the rename that put it there may be another copy's, not
// synced yet. A sync that fails is a failed append or write-back; the page's edit is then kept
// for the next try.
TEST_F(AlarmDatabaseTest, ARecordIsHeldOnlyOnceItsEntryIsOnTheDiskForGood) {
  enum class Step { kAppend, kWriteBack };
  enum class Fails { kNothing, kFileSync, kFolderSync };
  const std::vector<std::string> rewrite = {"sync file", "rename", "sync folder"};
  const struct Case {
    const char* name;
    std::optional<std::vector<std::string>> file;  // nothing: no database
    Step step;                                     // append "a", or the page deletes the first
    Fails fails;
    std::vector<std::string> calls;
    bool done;
  } cases[] = {
      {"append to a new list", std::nullopt, Step::kAppend, Fails::kNothing, rewrite, true},
      {"append", {{"x"}}, Step::kAppend, Fails::kNothing, rewrite, true},
      {"held already", {{"a"}}, Step::kAppend, Fails::kNothing, {"sync folder"}, true},
      {"write-back", {{"x", "y"}}, Step::kWriteBack, Fails::kNothing, rewrite, true},
      {"append, the file's sync fails",
       {{"x"}},
       Step::kAppend,
       Fails::kFileSync,
       {"sync file"},
       false},
      {"append, the folder's sync fails",
       {{"x"}},
       Step::kAppend,
       Fails::kFolderSync,
       rewrite,
       false},
      {"held already, the folder's sync fails",
       {{"a"}},
       Step::kAppend,
       Fails::kFolderSync,
       {"sync folder"},
       false},
      {"write-back, the folder's sync fails",
       {{"x", "y"}},
       Step::kWriteBack,
       Fails::kFolderSync,
       rewrite,
       false},
  };
  struct stat folder {};
  ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFrom(c.file);
    if (c.step == Step::kWriteBack) {
      PageDeletes(0);
    }
    std::vector<std::string> calls;
    db.SetRenameCall([&](const char* from, const char* to, unsigned flags) {
      calls.push_back("rename");
      return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    });
    db.SetSyncCall([&](int fd) {
      struct stat info {};
      EXPECT_EQ(::fstat(fd, &info), 0);
      const bool isFolder = S_ISDIR(info.st_mode) && info.st_ino == folder.st_ino;
      calls.push_back(isFolder ? "sync folder" : S_ISREG(info.st_mode) ? "sync file" : "sync ?");
      if (c.fails == (isFolder ? Fails::kFolderSync : Fails::kFileSync)) {
        errno = EIO;
        return -1;
      }
      return ::fsync(fd);
    });
    if (c.step == Step::kAppend) {
      db.SetRecordFileName("a");
      EXPECT_EQ(db.AppendRecord(1, "s"), c.done);
    } else {
      EXPECT_EQ(db.ReadAll(), c.done);
      EXPECT_EQ(db.m_bListChanged.load(), c.done ? 0u : 1u);
      EXPECT_EQ(db.m_List.size(), c.done ? 0u : c.file->size() - 1);
    }
    db.SetRenameCall(nullptr);
    db.SetSyncCall(nullptr);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
  }
}

// What a rewrite under the lock removes from the program folder: the temporary files of
// processes that no longer run, and nothing else.
TEST_F(AlarmDatabaseTest, ARewriteRemovesTheTemporaryFilesOfProcessesThatNoLongerRun) {
  const std::string ended = std::to_string(fakes::EndedProcessId());
  const std::string endedToo = std::to_string(fakes::EndedProcessId());
  const std::string endedAlso = std::to_string(fakes::EndedProcessId());
  fakes::OtherProcess running;
  const std::string runs = std::to_string(running.Pid());
  // Written by a copy running elsewhere (another machine on a share): locked while written.
  const std::string lockedName = "AlarmData.dat." + endedAlso + ".tmp";
  std::ofstream(dir / lockedName).put('x');
  fakes::OtherProcess writer(dir / lockedName);
  ASSERT_TRUE(writer.Locked());
  const struct Case {
    std::string name;
    enum { kFile, kFolder, kLink } kind;
    bool removed;
  } cases[] = {
      {"AlarmData.dat." + ended + ".tmp", Case::kFile, true},
      {"AlarmData.dat." + runs + ".tmp", Case::kFile, false},
      {lockedName, Case::kFile, false},
      {"AlarmData.dat.0" + ended + ".tmp", Case::kFile, false},
      {"AlarmData.dat." + ended + ".tmp.bak", Case::kFile, false},
      {"AlarmData.dat." + ended + "x.tmp", Case::kFile, false},
      {"Other.dat." + ended + ".tmp", Case::kFile, false},
      {"AlarmData.dat." + endedToo + ".tmp", Case::kFolder, false},
      {"AlarmData.dat." + endedToo + "0.tmp", Case::kLink, false},
  };
  std::ofstream(dir / "target").put('t');
  for (const Case& c : cases) {
    if (c.kind == Case::kFile && c.name != lockedName)
      std::ofstream(dir / c.name).put('x');
    if (c.kind == Case::kFolder)
      std::filesystem::create_directory(dir / c.name);
    if (c.kind == Case::kLink)
      std::filesystem::create_symlink(dir / "target", dir / c.name);
  }
  Append("a", 1);
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::symlink_status(dir / c.name).type() ==
                  std::filesystem::file_type::not_found,
              c.removed)
        << c.name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "target"));
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"a"});
  EXPECT_TRUE(writer.StillRuns());
}

// The process id is read only from a name as a rewrite writes it.
TEST(AlarmDataTempFilePid, OnlyTheWritersOwnNamesGiveAProcessId) {
  const struct {
    std::string name;
    std::optional<int> pid;
  } cases[] = {
      {"AlarmData.dat.1234.tmp", 1234},
      {"AlarmData.dat.1.tmp", 1},
      {"AlarmData.dat.2147483647.tmp", 2147483647},
      {"AlarmData.dat.2147483648.tmp", std::nullopt},  // beyond any process id
      {"AlarmData.dat.99999999999999999999999.tmp", std::nullopt},
      {"AlarmData.dat.0.tmp", std::nullopt},
      {"AlarmData.dat.01234.tmp", std::nullopt},
      {"AlarmData.dat.-5.tmp", std::nullopt},
      {"AlarmData.dat.+5.tmp", std::nullopt},
      {"AlarmData.dat. 5.tmp", std::nullopt},
      {"AlarmData.dat.5 .tmp", std::nullopt},
      {"AlarmData.dat.12a.tmp", std::nullopt},
      {"AlarmData.dat..tmp", std::nullopt},
      {"AlarmData.dat.tmp", std::nullopt},
      {"AlarmData.dat.12.tmp.bak", std::nullopt},
      {"AlarmData.dat.12.tm", std::nullopt},
      {"AlarmData.dat.12", std::nullopt},
      {"AlarmData.dat", std::nullopt},
      {"AlarmData.dat.lock", std::nullopt},
      {"alarmdata.dat.12.tmp", std::nullopt},
      {"xAlarmData.dat.12.tmp", std::nullopt},
      {"AlarmData.dat_12.tmp", std::nullopt},
      {std::string("AlarmData.dat.1\0.tmp", 20), std::nullopt},
      {"", std::nullopt},
      {std::string(4096, '7'), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AlarmDataTempFilePid(c.name), c.pid) << c.name;
}

TEST(OnlineUsers, StoresTheTableFromTheReplyBody) {
  CAlarmDatabase db;
  std::vector<std::uint8_t> body(56, 0);
  const char name[] = "admin";
  std::copy(name, name + 5, body.begin());
  body[16] = 192;
  body[17] = 168;
  body[20] = 3;
  ASSERT_TRUE(db.StoreOnlineUsers(body));
  EXPECT_EQ(db.UsedFlags()[0], 1);
  EXPECT_EQ(db.UsedFlags()[1], 0);
  EXPECT_EQ(std::string(db.OnlineUsers()[0].szName.data()), "admin");
  EXPECT_EQ(db.OnlineUsers()[0].dwAddress, 0xA8C0u);
  EXPECT_EQ(db.OnlineUsers()[0].dwLevel, 3u);

  // 281 bytes: an empty table, the flags as they were.
  EXPECT_FALSE(db.StoreOnlineUsers(std::vector<std::uint8_t>(281, 'x')));
  EXPECT_EQ(db.OnlineUsers()[0].szName[0], '\0');
  EXPECT_EQ(db.UsedFlags()[0], 1);

  EXPECT_TRUE(db.StoreOnlineUsers(std::vector<std::uint8_t>(280, 'x')));
  EXPECT_EQ(db.UsedFlags()[9], 1);
}

}  // namespace
