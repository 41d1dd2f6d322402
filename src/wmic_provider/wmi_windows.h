#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include <wbemidl.h>

#include "wmic_provider/facts.h"

// The part of a WMI query that waits for WMI, apart so that tests can hand it enumerators of
// their own; Windows only.
namespace wmic_provider {

// When a query must have its answer, and the limit that set it, for the message.
struct WmiDeadline {
    std::chrono::steady_clock::time_point at;
    std::chrono::milliseconds limit;
};

// The deadline of a query that starts now.
WmiDeadline deadline_from_now(std::chrono::milliseconds limit);

// "Win32_DiskDrive did not answer within 20 s".
FactsError timed_out(const wchar_t* class_name, const WmiDeadline& deadline);

// The property's value of every instance that a semi-synchronous query enumerates, each Next
// waiting no longer than the time left; timed out once the deadline has passed.
std::expected<std::vector<std::string>, FactsError> collect_values(IEnumWbemClassObject& instances,
                                                                   const wchar_t* class_name,
                                                                   const wchar_t* property,
                                                                   const WmiDeadline& deadline);

} // namespace wmic_provider
