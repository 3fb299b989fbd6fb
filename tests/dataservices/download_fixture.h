#pragma once
// A claimed and enabled "BG" device on the virtual printer for the memory downloads, with
// helpers that fill the device's fiscal memory and journal and read the downloaded files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dataservices/data_transfers.h"
#include "simulator/fiscal_device.h"
#include "support/so_fixture.h"
#include "support/temp_folder.h"

namespace fptr::testing {

enum class DownloadKind { kFiscalMemory, kJournal, kMemory };

class DownloadTest : public EnabledDeviceTest {
 protected:
  // Fills the fiscal memory with count blocks of eight sales and eight refunds each.
  void FillFiscalMemory(uint32_t count) {
    model->EditState([count](sim::DeviceState& s) {
      s.fiscalMemory.clear();
      for (uint32_t n = 1; n <= count; ++n) {
        sim::FiscalBlock b;
        b.number = n;
        b.date = sim::DateTime{2026, 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28), 0, 0, 0};
        b.receipts = n % 97;
        b.lastReceipt = n * 7;
        for (int g = 0; g < sim::kTaxGroups; ++g) {
          b.sales[static_cast<size_t>(g)] = 1000000 + n * 13 + static_cast<uint32_t>(g);
          b.refunds[static_cast<size_t>(g)] = n + static_cast<uint32_t>(g);
        }
        s.fiscalMemory.push_back(b);
      }
    });
  }
  // The text lines the fiscal memory stream carries: a header, then one line per block.
  std::string FiscalMemoryText() const {
    const sim::DeviceState s = model->State();
    std::string text = "FISCAL MEMORY;FM00000001;VF00000001;" + std::to_string(s.fiscalMemory.size()) + "\r\n";
    for (const sim::FiscalBlock& b : s.fiscalMemory) {
      text += std::to_string(b.number) + ";" + sim::FormatDate(b.date) + ";" + std::to_string(b.receipts) + ";" +
              std::to_string(b.lastReceipt);
      for (sim::Cents c : b.sales) text += ";" + sim::Money(c);
      for (sim::Cents c : b.refunds) text += ";" + sim::Money(c);
      text += "\r\n";
    }
    return text;
  }
  // Fills the journal with count lines of width characters (document n for line n).
  void FillJournal(uint32_t count, size_t width = 40) {
    model->EditState([count, width](sim::DeviceState& s) {
      s.journal.clear();
      for (uint32_t n = 1; n <= count; ++n) {
        std::string text = "Journal line " + std::to_string(n) + " ";
        while (text.size() < width) text.push_back(static_cast<char>('a' + text.size() % 26));
        s.journal.push_back(sim::JournalLine{n, sim::DateTime{2026, 1, 15, 9, 0, 0}, text.substr(0, width)});
      }
    });
  }
  std::string JournalText(const char* lineEnd = "\r\n") const {
    std::string text;
    for (const sim::JournalLine& line : model->State().journal) text += line.text + lineEnd;
    return text;
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
  static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  // Answers SODirectIO event 2 with pData -1 once pData reached stopAt.
  void StopEventsAt(int32_t stopAt) {
    vp.controlObject.SetHandler([stopAt](const std::u16string& name, ControlObjectArg* args, size_t count) {
      if (name == u"SODirectIO" && count == 3 && args[0].value == 2 && *args[1].int32Ref >= stopAt)
        *args[1].int32Ref = -1;
    });
  }

  // One download's outcome.
  struct Outcome {
    int32_t rc = -1;
    int32_t data = -1;
    std::u16string text;
  };
  Outcome Download(DownloadKind kind, const std::u16string& request, bool events = false) {
    Outcome o;
    o.text = request;
    switch (kind) {
      case DownloadKind::kFiscalMemory:
        so->Transfers().DownloadFiscalMemory(&o.text, &o.data, &o.rc, events);
        break;
      case DownloadKind::kJournal:
        so->Transfers().DownloadJournal(&o.text, &o.data, &o.rc, events);
        break;
      case DownloadKind::kMemory:
        so->Transfers().DownloadMemory(&o.text, &o.data, &o.rc, events);
        break;
    }
    return o;
  }

  TempFolder folder;
};

}  // namespace fptr::testing
