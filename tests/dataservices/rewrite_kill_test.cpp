// A process killed at random moments while it synchronises leaves every item and client file
// it rewrites whole: the old content or the new one, never a mix or a cut file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "dataservices/data_services.h"
#include "dataservices/sync_fixture.h"

namespace fptr {
namespace {

// Files of a few hundred lines: longer than one write of the file buffer, and read from the
// device for long enough that a kill often lands in the middle of a rewrite.
constexpr uint32_t kItems = 400;
constexpr uint32_t kClients = 200;

class RewriteKillTest : public testing::SyncTest {
 protected:
  RewriteKillTest() {
    itemCount = kItems;
    clientCount = kClients;
  }
  void SetItemPrices(sim::Cents base) {
    std::vector<std::pair<uint32_t, std::pair<std::string, sim::Cents>>> items;
    for (uint32_t n = 1; n <= kItems; ++n) items.push_back({n, {"Item " + std::to_string(n), base + n}});
    DeviceItems(items);
  }
  void SetClients(const std::string& suffix) {
    std::vector<std::pair<uint32_t, std::string>> clients;
    for (uint32_t n = 1; n <= kClients; ++n) clients.push_back({n, "C" + std::to_string(n) + suffix});
    DeviceClients(clients);
  }
  // One round of every rewrite: whole reads, single-record reads and programming from a file
  // into the mirror, over two device states. After each step the files' contents go into seen.
  void Cycle(std::set<std::string>* items, std::set<std::string>* clients) {
    auto note = [&] {
      if (items) items->insert(Slurp(itemsPath));
      if (clients) clients->insert(Slurp(clientsPath));
    };
    for (const sim::Cents base : {100, 900}) {
      SetItemPrices(base);
      SetClients(base == 100 ? "a" : "b");
      Call(261);
      note();
      Call(265);
      note();
      SetItemPrices(base == 100 ? 900 : 100);
      SetClients(base == 100 ? "b" : "a");
      Call(260, u"#2");
      note();
      Call(264, u"#2");
      note();
      Call(262, Wide("+" + inputPath));
      note();
    }
  }
  std::string inputPath;
};

TEST_F(RewriteKillTest, EveryRewrittenFileIsOldOrNewWhole) {
  inputPath = folder.File("input.txt");
  WriteLines(inputPath, {"00003\tProgrammed\t7.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t12345"});
  so->Data().DeviceItemCount = kItems;
  std::set<std::string> items{Slurp(itemsPath)};
  std::set<std::string> clients{Slurp(clientsPath)};
  Cycle(&items, &clients);
  Cycle(&items, &clients);  // the second round starts from where the first one left the files
  ASSERT_GE(items.size(), 4u);
  ASSERT_GE(clients.size(), 3u);

  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  int kills = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) Cycle(nullptr, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++kills;
    ASSERT_TRUE(items.count(Slurp(itemsPath))) << "seed " << seed << ", kill " << kills << ":\n" << Slurp(itemsPath);
    ASSERT_TRUE(clients.count(Slurp(clientsPath))) << "seed " << seed << ", kill " << kills;
  }
  EXPECT_GE(kills, 20);
  // What the killed writers left behind goes with the next rewrite of each file.
  Call(261);
  Call(265);
  Call(262, Wide("+" + inputPath));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace fptr
