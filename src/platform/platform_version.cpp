// Keeps the service object library non-empty while subsystems are added.
namespace fptr {
const char* PlatformName() { return "posix"; }
}  // namespace fptr
