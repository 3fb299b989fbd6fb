// Benchmarks of the item-line paths: the bar-code lookup in a full PC item index of 30000
// items (hit and miss) and the item-number lookup, and whole item lines against the virtual fiscal
// printer on the virtual line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr {
namespace {

// A service object with ItemCodePrefix "##" and an item file of 30000 items whose codes are
// 100000000000 + i.
class FullIndex {
 public:
  FullIndex() : so_(COPOSFiscalPrinter::Create(vp_.platform())) {
    so_->Config().ItemCodePrefix = u"##";
    path_ = "/tmp/fptr_bench_items.txt";
    std::ofstream file(path_);
    for (int i = 0; i < ItemIndex::kCapacity; ++i) file << i + 1 << "\tItem " << i << "\t1.00\t1\t" << 100000000000LL + i << "\n";
    file.close();
    so_->Data().itemIndex.Build(path_, -1);
  }
  ~FullIndex() {
    so_->Release();
    std::remove(path_.c_str());
  }
  COPOSFiscalPrinter* so() { return so_; }

 private:
  VirtualPlatform vp_;
  COPOSFiscalPrinter* so_;
  std::string path_;
};

void BM_BarCodeLookupMiss(benchmark::State& state) {
  FullIndex index;
  for (auto _ : state) benchmark::DoNotOptimize(index.so()->ItemCodeLookup(u"##9999999999999"));
}
BENCHMARK(BM_BarCodeLookupMiss);

void BM_BarCodeLookupFirstItem(benchmark::State& state) {
  FullIndex index;
  for (auto _ : state) benchmark::DoNotOptimize(index.so()->ItemCodeLookup(u"##1000000000005"));
}
BENCHMARK(BM_BarCodeLookupFirstItem);

void BM_ItemNumberLookup(benchmark::State& state) {
  FullIndex index;
  for (auto _ : state) benchmark::DoNotOptimize(index.so()->ItemCodeLookup(u"##15"));
}
BENCHMARK(BM_ItemNumberLookup);

// One free-text PrintRecItem in an open sales receipt, against the device model on virtual
// time (the service object's own work plus one exchange).
void BM_PrintRecItemFreeText(benchmark::State& state) {
  VirtualPlatform vp;
  const std::u16string key = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\BENCH";
  vp.config.SetString(ConfigHive::kLocalMachine, key, u"Port", u"COM1");
  vp.config.SetDword(ConfigHive::kLocalMachine, key, u"StatusPingPeriod", 0);
  sim::ModelOptions options;
  options.factoryPassword = "0";
  options.journalCapacityLines = 100000000;
  sim::DeviceModel model(options);
  vp.AddLine("/dev/ttyS0", &model);
  COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(vp.platform());
  int32_t rc = -1;
  so->OpenService(u"FiscalPrinter", u"BENCH", &vp.controlObject, &rc);
  if (rc == 0) so->ClaimDevice(1000, &rc);
  if (rc == 0) {
    so->SetPropertyNumber(PIDX_DeviceEnabled, 1);
    so->BeginFiscalReceipt(1, &rc);
  }
  if (rc != 0) {
    state.SkipWithError("no open receipt");
  } else {
    for (auto _ : state) {
      so->PrintRecItem(u"Milk", 100, 1000, 2, 0, u"", &rc);
      if (rc != 0) {
        state.SkipWithError("item refused");
        break;
      }
    }
  }
  so->Release();
}
BENCHMARK(BM_PrintRecItemFreeText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fptr
