// Keeps the simulator library non-empty while the device model is added.
namespace fptr::sim {
const char* SimulatorName() { return "fptr-sim"; }
}  // namespace fptr::sim
