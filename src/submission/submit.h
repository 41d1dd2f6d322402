#pragma once

#include <expected>
#include <string_view>

#include "connector/database_error.h"
#include "submission/device_record.h"

namespace inventario {

// Stores the record as one new row of devices; every connection it opened is closed on return.
std::expected<void, DatabaseError> submit_device_record(const DeviceRecord& record,
                                                        std::string_view database_url);

} // namespace inventario
