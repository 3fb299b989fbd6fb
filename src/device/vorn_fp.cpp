#include "device/vorn_fp.h"

namespace fptr {

CVornFP::CVornFP(Clock& clock, std::unique_ptr<SerialPort> port) : serial(clock, std::move(port)) {}

CVornFP::~CVornFP() = default;

}  // namespace fptr
