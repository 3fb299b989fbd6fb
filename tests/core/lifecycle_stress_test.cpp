// The service object's lifecycle under load: a thousand claim cycles with no growth of
// threads, descriptors or memory; the status monitor, method calls and asynchronous
// completions at the same time (the ThreadSanitizer build checks them for races); and two
// service objects on two lines of one process.
#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/lifecycle_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes keep their own heap; this is their count of the bytes in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fptr::testing {
namespace {

size_t Entries(const char* folder) {
  size_t count = 0;
  if (DIR* dir = ::opendir(folder)) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

size_t ThreadCount() { return Entries("/proc/self/task"); }

// A thread that was joined can stay listed for a moment, until the kernel has reaped it (on a
// loaded machine longer): a count above `limit` is taken again after short pauses. A thread
// that really stays keeps the count up.
size_t SettledThreadCount(size_t limit) {
  size_t count = ThreadCount();
  for (int i = 0; i < 100 && count > limit; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    count = ThreadCount();
  }
  return count;
}
size_t DescriptorCount() { return Entries("/proc/self/fd"); }

// Bytes of heap in use.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class LifecycleStressTest : public DeviceTest {
 protected:
  // Claim, enable, one sales receipt with one line, release; the device forgets its paper,
  // journal and frame list, so that only the service object could grow.
  void Cycle() {
    ASSERT_EQ(Claim(), OPOS_SUCCESS);
    Set(PIDX_DeviceEnabled, 1);
    Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
    int32_t rc = -1;
    so->BeginFiscalReceipt(1, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    so->PrintRecItem(u"Milk", 24000, 1000, 2, 0, u"", &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    so->PrintRecTotal(24000, 24000, u"", &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    so->EndFiscalReceipt(0, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    ASSERT_EQ(Release(), OPOS_SUCCESS);
    model->paper().Clear();
    model->ClearFrames();
    model->EditState([](sim::DeviceState& s) {
      s.journal.clear();
      s.journal.shrink_to_fit();
    });
  }
};

TEST_F(LifecycleStressTest, AThousandClaimCyclesGrowNoThreadsDescriptorsOrMemory) {
  Open();
  const size_t threadsBefore = ThreadCount();
  for (int i = 0; i < 100; ++i) ASSERT_NO_FATAL_FAILURE(Cycle());  // caches and pools settle
  const size_t descriptors = DescriptorCount();
  const size_t heap = HeapInUse();
  size_t mostThreads = 0;
  for (int i = 100; i < 1000; ++i) {
    ASSERT_NO_FATAL_FAILURE(Cycle()) << "cycle " << i;
    mostThreads = std::max(mostThreads, SettledThreadCount(threadsBefore + 1));
  }
  // At most the monitor of the last claim, still ending, besides the threads of before.
  EXPECT_LE(mostThreads, threadsBefore + 1);
  EXPECT_EQ(DescriptorCount(), descriptors);
  const size_t heapAfter = HeapInUse();
  EXPECT_LT(heapAfter, heap + 64 * 1024) << "heap grew from " << heap << " to " << heapAfter << " bytes";
  RecordProperty("heap_growth_bytes", static_cast<int>(heapAfter > heap ? heapAfter - heap : 0));
}

// The status monitor of an automatic-status device reports sensor changes while the
// application sells items asynchronously and their completion threads deliver the events.
class ConcurrentUseTest : public DeviceTest {
 protected:
  ConcurrentUseTest() : DeviceTest(/*threaded=*/true) {}
  size_t EventCount(const std::u16string& name) { return vp.controlObject.CallsOf(name).size(); }
};

TEST_F(ConcurrentUseTest, MonitorCallsAndCompletionsTogether) {
  options.autoStatus = true;
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  int32_t rc = -1;
  so->BeginFiscalReceipt(1, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  Set(PIDXFptr_AsyncMode, 1);

  std::atomic<bool> done{false};
  std::thread sensors([&] {
    for (bool on = true; !done.load(); on = !on) {
      model->SetCoverOpen(on);
      model->SetNearEnd(on);
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    model->SetCoverOpen(false);
    model->SetNearEnd(false);
  });
  // Items until the monitor has reported some changes meanwhile (its period is 500 ms; it
  // reads a status block when the line is free between two items).
  size_t items = 0;
  while (items < 30 || (EventCount(u"SOStatusUpdate") < 2 && items < 400)) {
    so->PrintRecItem(u"Milk", 10000, 1000, 2, 0, u"", &rc);
    EXPECT_EQ(rc, OPOS_SUCCESS);
    ++items;
    int32_t value = 0;
    so->GetPropertyNumber(PIDXFptr_CoverOpen, &value);  // read while the monitor writes
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(20000));
  done = true;
  sensors.join();
  EXPECT_EQ(EventCount(u"SOOutputComplete") + EventCount(u"SOError"), items);
  EXPECT_GE(EventCount(u"SOStatusUpdate"), 2u) << items << " items";
  EXPECT_EQ(Release(), OPOS_SUCCESS);
}

TEST_F(ConcurrentUseTest, TwoServiceObjectsOnTwoLines) {
  OpenAndClaim();
  sim::DeviceModel secondModel;
  vp.AddLine("/dev/ttyS1", &secondModel);
  const std::u16string secondKey = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV2";
  vp.config.SetString(ConfigHive::kLocalMachine, secondKey, u"Port", u"COM2");
  COPOSFiscalPrinter* second = COPOSFiscalPrinter::Create(vp.platform());
  int32_t rc = -1;
  second->OpenService(u"FiscalPrinter", u"DEV2", &vp.controlObject, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  second->ClaimDevice(1000, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);

  constexpr int kReceipts = 10;
  auto sell = [](COPOSFiscalPrinter* object, const std::u16string& item, std::atomic<int>* sold) {
    object->SetPropertyNumber(PIDX_DeviceEnabled, 1);
    for (int i = 0; i < kReceipts; ++i) {
      int32_t result = -1;
      object->SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
      object->BeginFiscalReceipt(1, &result);
      if (result != OPOS_SUCCESS) continue;
      object->PrintRecItem(item, 10000, 1000, 2, 0, u"", &result);
      if (result != OPOS_SUCCESS) continue;
      object->PrintRecTotal(10000, 10000, u"", &result);
      object->EndFiscalReceipt(0, &result);
      if (result == OPOS_SUCCESS) ++*sold;
    }
  };
  std::atomic<int> firstSold{0};
  std::atomic<int> secondSold{0};
  std::thread a(sell, so, u"Apples", &firstSold);
  std::thread b(sell, second, u"Pears", &secondSold);
  a.join();
  b.join();
  EXPECT_EQ(firstSold.load(), kReceipts);
  EXPECT_EQ(secondSold.load(), kReceipts);
  const std::string firstPaper = model->paper().Text();
  const std::string secondPaper = secondModel.paper().Text();
  EXPECT_NE(firstPaper.find("Apples"), std::string::npos);
  EXPECT_EQ(firstPaper.find("Pears"), std::string::npos);
  EXPECT_NE(secondPaper.find("Pears"), std::string::npos);
  EXPECT_EQ(secondPaper.find("Apples"), std::string::npos);

  second->ReleaseDevice(&rc);
  second->Release();
  vp.lines.RemoveLine("/dev/ttyS1");
}

}  // namespace
}  // namespace fptr::testing
