#pragma once
// What to tell a user whom the system refused a serial port: join the port's group when that
// group may read and write it, otherwise a udev rule that gives the port to the group dialout.
#include <sys/types.h>

#include <string>

namespace fptr::tool {

// The advice for a port whose owner, group and mode are given (the port's own values, after
// following links; name: its device name, such as ttyUSB0). A group is named only when it has
// read and write access and is not the superuser's group.
std::string AccessAdvice(const std::string& name, gid_t group, const std::string& groupName, mode_t mode);

// The advice for path, from what stat says of it.
std::string AccessAdvice(const std::string& path);

}  // namespace fptr::tool
