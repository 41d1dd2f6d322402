#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wmic_provider {

// One processor name per physical package of a /proc/cpuinfo text, in the order the packages
// first appear; without package ids (ARM, some virtual machines) one name, "model name" of the
// first processor, else the "Processor" or "Hardware" line, else empty.
std::vector<std::string> processor_names(std::string_view cpuinfo);

// The order in which the kernel names its disks: digit runs by value (nvme2n1 before nvme10n1),
// letter runs shorter first and then alphabetically (sdz before sdaa).
bool kernel_name_less(std::string_view a, std::string_view b);

// Windows' words for a kernel machine name ("x64-based PC" for x86_64); empty for a machine that
// Windows has no words for.
std::string_view windows_system_type(std::string_view machine);

} // namespace wmic_provider
