#pragma once

#include <string>

namespace inventario {

// One row of the table devices; the fields are its columns, in column order.
struct DeviceRecord {
    std::string cpu_name;
    std::string memories_sizes;
    std::string total_memory;
    std::string sizes_string;
    std::string total_disk;
    std::string computersystem_model;
    std::string computersystem_name;
    std::string computersystem_username;
    std::string computersystem_manufacturer;
    std::string computersystem_systemtype;
    std::string user_name;
};

} // namespace inventario
