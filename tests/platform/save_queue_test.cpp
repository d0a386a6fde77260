#include "platform/save_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/held_syncs.h"
#include "fakes/temp_folder.h"
#include "fakes/wait_until.h"
#include "platform/folders.h"
#include "platform/sync.h"

namespace platform {
namespace {

using fakes::TempFolder;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The queue's thread held in a job until the test opens the gate. The job keeps the events it
// waits on: it may still be leaving its wait when the HeldQueue goes.
class HeldQueue {
 public:
  explicit HeldQueue(SaveQueue& saves) {
    saves.Post([running = m_running, gate = m_gate] {
      running->Set();
      gate->Wait();
    });
    EXPECT_TRUE(m_running->Wait(static_cast<std::uint32_t>(fakes::kWaitLimit.count())));
  }
  ~HeldQueue() { Release(); }
  HeldQueue(const HeldQueue&) = delete;
  HeldQueue& operator=(const HeldQueue&) = delete;
  void Release() { m_gate->Set(); }

 private:
  std::shared_ptr<Event> m_running = std::make_shared<Event>(ResetMode::Manual);
  std::shared_ptr<Event> m_gate = std::make_shared<Event>(ResetMode::Manual);
};

// The saves run on the queue's thread in the order asked for; the caller goes on at once, and a
// wait for them returns only once every save asked for before it is over.
TEST(SaveQueueTest, SavesRunInTheirOrderOffTheCallersThreadAndAWaitCoversThemAll) {
  TempFolder folder;
  SaveQueue saves;
  std::mutex mutex;
  std::vector<std::string> order;
  const auto note = [&](std::string what) {
    const std::lock_guard lock(mutex);
    order.push_back(std::move(what));
  };
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> onCaller{false};
  HeldQueue held(saves);
  saves.Post([&] {
    onCaller = std::this_thread::get_id() == caller;
    note("first");
  });
  saves.WriteFile(folder / "a.dat", Bytes("a"),
                  [&](bool written) { note(written ? "a written" : "a failed"); });
  saves.Post([&] { note("last"); });
  EXPECT_FALSE(saves.WaitUntilDone(0));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.dat"));
  held.Release();
  EXPECT_TRUE(saves.WaitUntilDone());
  EXPECT_FALSE(onCaller.load());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "a written", "last"}));
  EXPECT_EQ(TempFolder::Read(folder / "a.dat"), "a");
  EXPECT_TRUE(saves.WaitUntilDone(0));
}

// A write of a file not begun yet takes the bytes of a later write of that file: the disk is
// written once, with the latest, and each caller is told. A reader meanwhile gets the bytes the
// file will hold; one that is running still counts, and a write asked for while it runs is a
// write of its own after it.
TEST(SaveQueueTest, TheLatestWriteOfAFileWinsAndItsBytesAreReadBeforeItIsDone) {
  TempFolder folder;
  const std::filesystem::path file = folder / "book.dat";
  TempFolder::Write(file, "old");
  SaveQueue saves;
  std::atomic<int> told{0};
  const auto done = [&](bool written) { told += written ? 1 : 100; };
  {
    HeldQueue held(saves);
    EXPECT_FALSE(saves.PendingBytes(file));
    saves.WriteFile(file, Bytes("one"), done);
    saves.WriteFile(folder / "other.dat", Bytes("x"));
    saves.WriteFile(file, Bytes("two"), done);
    EXPECT_EQ(saves.PendingBytes(file), Bytes("two"));
    EXPECT_EQ(TempFolder::Read(file), "old");
    fakes::HeldSyncs syncs;
    held.Release();
    ASSERT_TRUE(fakes::WaitUntil([&] { return syncs.Entered() == 1; }));
    EXPECT_EQ(saves.PendingBytes(file), Bytes("two"));
    saves.WriteFile(file, Bytes("three"), done);
    EXPECT_EQ(saves.PendingBytes(file), Bytes("three"));
    syncs.Release();
    EXPECT_TRUE(saves.WaitUntilDone());
    // Each write syncs its file and its folder: book.dat, other.dat, book.dat again.
    EXPECT_EQ(syncs.Entered(), 6u);
  }
  EXPECT_EQ(told.load(), 3);
  EXPECT_EQ(TempFolder::Read(file), "three");
  EXPECT_EQ(TempFolder::Read(folder / "other.dat"), "x");
  EXPECT_FALSE(saves.PendingBytes(file));
}

// A write that cannot be done is told so, and the file it was to replace stays whole.
TEST(SaveQueueTest, AWriteThatFailsIsToldAndLeavesTheFileAsItWas) {
  TempFolder folder;
  SaveQueue saves;
  std::atomic<int> failed{0};
  const auto done = [&](bool written) { failed += written ? 0 : 1; };
  saves.WriteFile(folder / "no" / "such" / "folder.dat", Bytes("x"), done);
  std::filesystem::create_directory(folder / "taken");
  saves.WriteFile(folder / "taken", Bytes("x"), done);
  EXPECT_TRUE(saves.WaitUntilDone());
  EXPECT_EQ(failed.load(), 2);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
}

// A queue that goes does the saves still waiting first: none asked for is lost.
TEST(SaveQueueTest, AQueueThatGoesDoesTheSavesStillWaiting) {
  TempFolder folder;
  std::atomic<bool> ran{false};
  {
    SaveQueue saves;
    HeldQueue held(saves);
    saves.WriteFile(folder / "a.dat", Bytes("a"));
    saves.Post([&] { ran = true; });
    held.Release();
  }
  EXPECT_EQ(TempFolder::Read(folder / "a.dat"), "a");
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace platform
