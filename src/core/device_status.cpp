// The device's four status bytes -> cover and paper properties and StatusUpdate events.
// Called from the enabling steps and the result mapping (control object's thread) and from
// the status monitors (their own thread); each property is one whole 32-bit store. The
// monitors write the properties inside their device work and fire the events after it.
#include "core/fiscal_printer.h"

namespace fptr {

namespace {

int32_t Bit(uint8_t byte, int bit) { return (byte >> bit) & 1; }

}  // namespace

void COPOSFiscalPrinter::ApplyDeviceStatus(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3) {
  FireStatusEvents(WriteDeviceStatus(s0, s1, s2, s3));
}

COPOSFiscalPrinter::StatusEvents COPOSFiscalPrinter::WriteDeviceStatus(uint8_t s0, uint8_t s1, uint8_t s2,
                                                                       uint8_t s3) {
  (void)s1;  // S1 and S3 carry nothing the properties show
  (void)s3;

  struct Flag {
    int32_t pidx;
    int32_t now;
    int32_t old = 0;
  };
  Flag cover{PIDXFptr_CoverOpen, Bit(s0, 5)};
  Flag recEmpty{PIDXFptr_RecEmpty, Bit(s2, 3)};
  Flag jrnEmpty{PIDXFptr_JrnEmpty, Bit(s2, 2)};
  Flag recNearEnd{PIDXFptr_RecNearEnd, Bit(s2, 1)};
  Flag jrnNearEnd{PIDXFptr_JrnNearEnd, Bit(s2, 0)};

  // Old values first, then the writes (only where the value changes), in this order.
  Flag* const flags[] = {&cover, &recEmpty, &jrnEmpty, &recNearEnd, &jrnNearEnd};
  for (Flag* f : flags) f->old = PropertyNumber(f->pidx);
  for (Flag* f : flags) {
    if (f->now != f->old) SetPropertyNumber(f->pidx, f->now);
  }

  // One event per change, judged by whether the old value was nonzero; the journal near-end
  // change is reported before the receipt near-end change.
  struct Change {
    const Flag& flag;
    int32_t set;      // the condition has arrived
    int32_t cleared;  // the condition has gone
  };
  const Change changes[] = {
      {cover, FPTR_SUE_COVER_OPEN, FPTR_SUE_COVER_OK},
      {recEmpty, FPTR_SUE_REC_EMPTY, FPTR_SUE_REC_PAPEROK},
      {jrnEmpty, FPTR_SUE_JRN_EMPTY, FPTR_SUE_JRN_PAPEROK},
      {jrnNearEnd, FPTR_SUE_JRN_NEAREMPTY, FPTR_SUE_JRN_PAPEROK},
      {recNearEnd, FPTR_SUE_REC_NEAREMPTY, FPTR_SUE_REC_PAPEROK},
  };
  StatusEvents events;
  for (const Change& c : changes) {
    const bool wasSet = c.flag.old != 0;
    if (c.flag.now != 0 && !wasSet) events.Add(c.set);
    if (c.flag.now == 0 && wasSet) events.Add(c.cleared);
  }
  return events;
}

void COPOSFiscalPrinter::FireStatusEvents(const StatusEvents& events) {
  for (size_t i = 0; i < events.count; ++i) FireStatusUpdate(events.values[i]);
}

}  // namespace fptr
