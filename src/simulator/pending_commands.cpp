// Commands not built yet: refused as unknown commands.
#include "simulator/device_model.h"
#include "simulator/fiscal_device.h"

namespace fptr::sim {

// Defines a member function whose only effect is the refusal in its result. The parameters are
// given as bare types, since an unused name could draw a warning, and the list may be empty as for
// Duplicate.
#define FPTR_SIM_PENDING(name, ...)                  \
  Reply FiscalDevice::name(__VA_ARGS__) {            \
    Reply r;                                         \
    r.result = Fail(reason::kInvalid);               \
    return r;                                        \
  }

// Each entry must match the parameter types declared in the class, or the definition does not
// compile.
FPTR_SIM_PENDING(DailyReport, std::string_view)
FPTR_SIM_PENDING(OperatorReport, std::string_view)
FPTR_SIM_PENDING(ReportByBlocks, std::string_view)
FPTR_SIM_PENDING(ReportByDates, uint8_t, std::string_view)
FPTR_SIM_PENDING(Duplicate)
FPTR_SIM_PENDING(Diagnostics)
FPTR_SIM_PENDING(FiscalMemoryTransfer)
FPTR_SIM_PENDING(JournalTransfer, std::string_view)
FPTR_SIM_PENDING(MemoryDump, std::string_view)
FPTR_SIM_PENDING(SetDateTime, std::string_view)
FPTR_SIM_PENDING(ProgramLine, std::string_view)
FPTR_SIM_PENDING(ProgramOperator, std::string_view)
FPTR_SIM_PENDING(ProgramItem, std::string_view)
FPTR_SIM_PENDING(ProgramVatRates, std::string_view)
FPTR_SIM_PENDING(ProgramParameters, std::string_view)
FPTR_SIM_PENDING(Client, std::string_view)

uint8_t FiscalDevice::LoadLogo(int, const std::vector<uint8_t>&) { return Fail(reason::kInvalid); }

// Writes nothing and reports failure; error may be null.
bool DeviceModel::SaveState(const std::string&, std::string* error) const {
  if (error) *error = "not built";
  return false;
}
// Fails in the same way and leaves the model's state as it was.
bool DeviceModel::LoadState(const std::string&, std::string* error) {
  if (error) *error = "not built";
  return false;
}

}  // namespace fptr::sim
