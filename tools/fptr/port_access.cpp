#include "port_access.h"

#include <grp.h>
#include <sys/stat.h>

#include <filesystem>

namespace fptr::tool {

std::string AccessAdvice(const std::string& name, gid_t group, const std::string& groupName, mode_t mode) {
  const bool groupReadsAndWrites = (mode & S_IRGRP) && (mode & S_IWGRP);
  if (groupReadsAndWrites && group != 0 && !groupName.empty()) {
    return "the user is not in the group '" + groupName + "' of the port (sudo usermod -aG " + groupName +
           " $USER, then log in again)";
  }
  // Joining a group that may not read and write the port would not help, and the
  // superuser's group would give far more than the port.
  return "the port gives no group read and write access: add a udev rule, for example "
         "/etc/udev/rules.d/99-fiscal-printer.rules with the line KERNEL==\"" + name +
         "\", GROUP=\"dialout\", MODE=\"0660\" (then sudo udevadm control --reload && sudo udevadm trigger), and "
         "join that group (sudo usermod -aG dialout $USER, then log in again)";
}

std::string AccessAdvice(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  const std::string name = (error ? std::filesystem::path(path) : real).filename().string();
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return AccessAdvice(name, 0, "", 0);
  const group* g = getgrgid(st.st_gid);
  return AccessAdvice(name, st.st_gid, g && g->gr_name ? g->gr_name : "", st.st_mode);
}

}  // namespace fptr::tool
