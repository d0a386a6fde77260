// The alarm list's file mechanics: what a read takes of a file, and how a rewrite that swapped
// its file in tells whether the file it displaced is still the one it read (else another copy
// wrote it meanwhile, and its records must be looked at).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "media/alarm_db/alarm_data_file.h"

namespace {

class AlarmDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kavelin_alarmfile_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path Database() const { return dir / kAlarmDataFileName; }
  static void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir;
  AlarmDataFileCalls calls;
};

// A read takes the whole of a regular file up to the most a list can hold, and nothing of a
// FIFO (which would hold it for ever) or of a file that is not there.
TEST_F(AlarmDataFileTest, AReadTakesARegularFileUpToTheMostAListHolds) {
  const struct Case {
    const char* name;
    std::optional<std::size_t> size;  // nothing: a FIFO
    std::size_t maxBytes;
    std::optional<std::size_t> read;
    int error;
  } cases[] = {
      {"empty", 0, 100, 0, 0},
      {"smaller", 99, 100, 99, 0},
      {"as large", 100, 100, 100, 0},
      {"larger", 3'000'000, 100, 100, 0},
      {"FIFO", std::nullopt, 100, std::nullopt, EINVAL},
  };
  const AlarmDataFile file(dir.string() + "/", calls);
  int error = 0;
  EXPECT_FALSE(file.Read(100, &error).has_value());
  EXPECT_EQ(error, ENOENT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Database());
    std::vector<std::uint8_t> bytes;
    if (c.size) {
      for (std::size_t i = 0; i < *c.size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
      Write(Database(), bytes);
    } else {
      ASSERT_EQ(::mkfifo(Database().c_str(), 0644), 0);
    }
    error = 0;
    const auto read = file.Read(c.maxBytes, &error);
    ASSERT_EQ(read.has_value(), c.read.has_value());
    EXPECT_EQ(error, c.error);
    if (read) {
      bytes.resize(*c.read);
      EXPECT_EQ(read->bytes, bytes);
    }
  }
}

// After a rewrite swapped its file in, the file it displaced needs no second look only while it
// is the very file read, as it was read. Another file put in place meanwhile is looked at even
// when its size and modification time are those of the file read; so is the file read when
// something was added to it.
TEST_F(AlarmDataFileTest, TheFileASwapDisplacedIsLookedAtUnlessItIsTheOneRead) {
  using Displaced = AlarmDataFile::Displaced;
  const std::vector<std::uint8_t> old = {1, 2, 3, 4};
  const std::vector<std::uint8_t> other = {5, 6, 7, 8};
  const struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> meanwhile;
    Displaced displaced;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"untouched", [](const std::filesystem::path&) {}, Displaced::kSameAsRead, {}},
      {"another file of the same size and time put in place",
       [&](const std::filesystem::path& path) {
         struct stat read {};
         ASSERT_EQ(::stat(path.c_str(), &read), 0);
         const std::filesystem::path next = path.string() + ".other";
         Write(next, other);
         const timespec times[2] = {read.st_atim, read.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
         std::filesystem::rename(next, path);
       },
       Displaced::kRead, other},
      {"added to in place",
       [&](const std::filesystem::path& path) {
         std::ofstream(path, std::ios::binary | std::ios::app).put(9);
       },
       Displaced::kRead,
       {1, 2, 3, 4, 9}},
      {"a FIFO put in place",
       [](const std::filesystem::path& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       Displaced::kNoList,
       {}},
  };
  const AlarmDataFile file(dir.string() + "/", calls);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Database());
    Write(Database(), old);
    int error = 0;
    const auto read = file.Read(100, &error);
    ASSERT_TRUE(read.has_value());
    c.meanwhile(Database());
    AlarmDataFileStamp placed;
    ASSERT_EQ(file.Put(std::vector<std::uint8_t>{0}, true, &placed),
              AlarmDataFile::Placed::kSwapped);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(file.ReadDisplaced(read->stamp, 100, &bytes), c.displaced);
    EXPECT_EQ(bytes, c.bytes);
    file.RemoveTemp();
  }
  // The file a rewrite put in place, displaced by its next round, is its own as it wrote it.
  AlarmDataFileStamp own;
  AlarmDataFileStamp next;
  ASSERT_EQ(file.Put(std::vector<std::uint8_t>{0, 1}, true, &own), AlarmDataFile::Placed::kSwapped);
  file.RemoveTemp();
  ASSERT_EQ(file.Put(std::vector<std::uint8_t>{0, 1, 2}, true, &next),
            AlarmDataFile::Placed::kSwapped);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(file.ReadDisplaced(own, 100, &bytes), Displaced::kSameAsRead);
  file.RemoveTemp();
}

}  // namespace
