/*
 * Answers each Fact on Linux from kernel interfaces and files: sysfs DMI attributes, uname, /proc
 * entries, /sys/block and the SMBIOS table, with every path prefixed by sources.root. read_facts
 * calls read_linux_facts, which switches to one helper per fact. Each helper returns Facts or a
 * one-line error string, and read_facts wraps any error string as a FactsError. Model, name,
 * manufacturer, system type and user name give one value. Disks and memory chips give one value
 * per device. memory_capacities returns no error: when the SMBIOS table yields no sizes, it falls
 * back to the machine's memory and sets a notice.
 */
#include "wmic_provider/facts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <dirent.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/files.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/whole_number.h"
#include "wmic_provider/kernel_text.h"
#include "wmic_provider/smbios.h"

namespace wmic_provider {

using inventario::parse_unsigned_number;
using inventario::trim_ascii_white_space;

namespace {

// Values from /sys/block/<dev>/size are multiplied by this, so 1953525168 sectors give
// 1000204886016 bytes.
constexpr std::uint64_t k_sector_size = 512;
// The kernel's "no login uid" value: (uid_t)-1.
constexpr std::string_view k_unset_login_uid = "4294967295";

// Deleter for unique_ptr<DIR>, so an opened directory is closed on every return, including the
// early error returns.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Error text for a failed read, e.g. "cannot read /proc/cpuinfo: " followed by the failure's own
// message.
std::string unreadable(const std::string& path, const inventario::Failure& failure)
{
    return "cannot read " + path + ": " + failure.message;
}

// A file's content without surrounding white space, empty when the file does not exist.
std::expected<std::string, std::string> read_optional_value(const std::string& path)
{
    const auto content = inventario::read_whole_file(path);
    if (!content) {
        // Only a missing file counts as empty; any other failure, such as a permission error, is
        // still reported.
        if (inventario::is_missing_file(content.error())) {
            return std::string{};
        }
        return std::unexpected{unreadable(path, content.error())};
    }
    return std::string{trim_ascii_white_space(*content)};
}

// Like read_optional_value, except that a missing file is an error too.
std::expected<std::string, std::string> read_value(const std::string& path)
{
    const auto content = inventario::read_whole_file(path);
    if (!content) {
        return std::unexpected{unreadable(path, content.error())};
    }
    return std::string{trim_ascii_white_space(*content)};
}

// The one instance's value, for classes with a single instance.
std::expected<Facts, std::string> one_value(std::expected<std::string, std::string> value)
{
    if (!value) {
        return std::unexpected{std::move(value.error())};
    }
    return Facts{{std::move(*value)}, {}};
}

// With a fixture root the name comes from the tree's hostname file, otherwise from uname's
// nodename field.
std::expected<std::string, std::string> host_name(const FactSources& sources)
{
    if (!sources.root.empty()) {
        return read_value(sources.root + "/proc/sys/kernel/hostname");
    }
    utsname names{};
    if (::uname(&names) != 0) {
        return std::unexpected{"cannot get the host name: " + inventario::os_error_text(errno)};
    }
    return std::string{names.nodename};
}

// uname's machine field, or the fixture tree's /proc/sys/kernel/arch when a root is set.
std::expected<std::string, std::string> machine(const FactSources& sources)
{
    if (!sources.root.empty()) {
        return read_value(sources.root + "/proc/sys/kernel/arch");
    }
    utsname names{};
    if (::uname(&names) != 0) {
        return std::unexpected{"cannot get the machine type: " + inventario::os_error_text(errno)};
    }
    return std::string{names.machine};
}

// The account name of a uid, the uid itself when it has none.
std::string account_name(std::uint64_t uid, const FactSources& sources)
{
    if (sources.root.empty()) {
        // getpwuid_r leaves found null when no account has the uid; a nonzero return, e.g. for a
        // record too large for the buffer, also falls back to the number.
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer, sizeof buffer, &found) == 0 &&
            found != nullptr) {
            return found->pw_name;
        }
        return std::to_string(uid);
    }
    // A fixture tree has its own accounts; NSS cannot be pointed at it.
    const auto passwd_text = inventario::read_whole_file(sources.root + "/etc/passwd");
    // A missing or unreadable passwd file counts as empty text, so the uid comes back as a number.
    std::string_view text = passwd_text ? std::string_view{*passwd_text} : std::string_view{};
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The uid lies between the second and third colons: in
        // "alice:x:1000:1000::/home/alice:/bin/sh", first=5, second=7 and third=12, so the field
        // is "1000". A missing colon carries npos forward, so third stays npos and the line is
        // skipped.
        const auto first = line.find(':');
        const auto second = line.find(':', first == std::string_view::npos ? first : first + 1);
        const auto third = line.find(':', second == std::string_view::npos ? second : second + 1);
        if (third != std::string_view::npos &&
            parse_unsigned_number(line.substr(second + 1, third - second - 1)) == uid) {
            return std::string{line.substr(0, first)};
        }
    }
    return std::to_string(uid);
}

std::expected<std::uint64_t, std::string> effective_uid(const FactSources& sources)
{
    if (sources.root.empty()) {
        return ::geteuid();
    }
    const std::string path = sources.root + "/proc/self/status";
    const auto status = read_value(path);
    if (!status) {
        return std::unexpected{status.error()};
    }
    // "Uid:\treal\teffective\tsaved\tfilesystem"
    const auto line = status->find("Uid:");
    if (line != std::string::npos) {
        // Keeps the rest of the "Uid:" line and drops its first field, the real uid, so the second
        // field is parsed. "Uid:\t1000\t0\t0\t0" gives 0.
        std::string_view fields = std::string_view{*status}.substr(line + 4);
        fields = fields.substr(0, fields.find('\n'));
        fields = trim_ascii_white_space(fields);
        // min keeps remove_prefix in range when the line holds one field: the line becomes empty
        // and parsing fails.
        fields.remove_prefix(std::min(fields.find_first_of(" \t"), fields.size()));
        fields = trim_ascii_white_space(fields);
        if (const auto uid = parse_unsigned_number(fields.substr(0, fields.find_first_of(" \t")))) {
            return *uid;
        }
    }
    return std::unexpected{"no effective uid in " + path};
}

// The person logged on: who ran sudo, else the session's login uid, else the effective user.
std::expected<std::string, std::string> login_name(const FactSources& sources)
{
    if (!sources.sudo_user.empty()) {
        return sources.sudo_user;
    }
    // The unset value marks a process outside any login session. A missing or unreadable loginuid
    // file, or text that is not a number, also falls through to the effective uid.
    if (const auto login_uid = read_value(sources.root + "/proc/self/loginuid");
        login_uid && *login_uid != k_unset_login_uid) {
        if (const auto uid = parse_unsigned_number(*login_uid)) {
            return account_name(*uid, sources);
        }
    }
    const auto uid = effective_uid(sources);
    if (!uid) {
        return std::unexpected{uid.error()};
    }
    return account_name(*uid, sources);
}

std::expected<Facts, std::string> user_name(const FactSources& sources)
{
    const auto host = host_name(sources);
    if (!host) {
        return std::unexpected{host.error()};
    }
    const auto user = login_name(sources);
    if (!user) {
        return std::unexpected{user.error()};
    }
    // Host, backslash, user, e.g. "build01\alice"; an error in either part fails the query.
    return Facts{{*host + "\\" + *user}, {}};
}

std::expected<Facts, std::string> system_type(const FactSources& sources)
{
    const auto name = machine(sources);
    if (!name) {
        return std::unexpected{name.error()};
    }
    // Getting the machine name is the only step that can fail; windows_system_type turns the name
    // into the row's text.
    return Facts{{std::string{windows_system_type(*name)}}, {}};
}

std::expected<Facts, std::string> processor_name(const FactSources& sources)
{
    // processor_names turns the whole cpuinfo text into one value per entry; only the read can
    // fail.
    const auto cpuinfo = inventario::read_whole_file(sources.root + "/proc/cpuinfo");
    if (!cpuinfo) {
        return std::unexpected{unreadable(sources.root + "/proc/cpuinfo", cpuinfo.error())};
    }
    return Facts{processor_names(*cpuinfo), {}};
}

// Loop, ram, zram, device-mapper and md devices live under /sys/devices/virtual.
bool is_virtual_block_device(const std::string& entry)
{
    char target[4096];
    // Each /sys/block entry is a symlink into the device tree, and its target shows whether the
    // device is virtual. If the link cannot be read, the device counts as not virtual and is kept.
    const ssize_t length = ::readlink(entry.c_str(), target, sizeof target);
    if (length <= 0) {
        return false;
    }
    const std::string_view path{target, static_cast<std::size_t>(length)};
    return path.starts_with("devices/virtual/") ||
           path.find("/devices/virtual/") != std::string_view::npos;
}

// SCSI peripheral type 5 is a CD/DVD drive, which Windows lists apart from its disk drives.
bool is_optical_drive(const std::string& entry)
{
    // A missing or unreadable type file keeps the drive.
    const auto type = inventario::read_whole_file(entry + "/device/type");
    return type && trim_ascii_white_space(*type) == "5";
}

std::expected<Facts, std::string> disk_sizes(const FactSources& sources)
{
    const std::string folder = sources.root + "/sys/block";
    const std::unique_ptr<DIR, DirCloser> dir{::opendir(folder.c_str())};
    if (!dir) {
        return std::unexpected{unreadable(folder, inventario::os_failure(errno))};
    }
    std::vector<std::pair<std::string, std::uint64_t>> disks;
    // readdir gives no set order, so disks are collected with their names and sorted afterwards.
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        // Skips "." and "..", and any other name that starts with a dot.
        if (name.starts_with('.')) {
            continue;
        }
        const std::string entry = folder + "/" + std::string{name};
        if (is_virtual_block_device(entry) || is_optical_drive(entry)) {
            continue;
        }
        const auto sectors = read_value(entry + "/size");
        if (!sectors) {
            // One unreadable or malformed size fails the whole query; the disk is not just
            // dropped.
            return std::unexpected{sectors.error()};
        }
        const auto count = parse_unsigned_number(*sectors);
        if (!count) {
            return std::unexpected{"not a sector count in " + entry + "/size: " + *sectors};
        }
        // A drive without a medium (an empty card reader) has nothing to count.
        if (*count != 0) {
            disks.emplace_back(std::string{name}, *count * k_sector_size);
        }
    }
    // Sorted by kernel name with kernel_name_less, so the values follow device name order and not
    // directory order.
    std::ranges::sort(disks, kernel_name_less,
                      [](const auto& disk) { return std::string_view{disk.first}; });
    Facts facts;
    for (const auto& disk : disks) {
        facts.values.push_back(std::to_string(disk.second));
    }
    return facts;
}

// Accepts only a string made entirely of hexadecimal digits. Empty text, a "0x" prefix, trailing
// bytes or a value beyond 64 bits give nullopt.
std::optional<std::uint64_t> parse_hexadecimal(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The memory that the kernel has online, in bytes: the memory blocks of /sys/devices/system/memory
// (the block size times the blocks online), which count the installed memory but for the holes
// of the firmware; else MemTotal of /proc/meminfo, which is less by what the kernel keeps.
// The path it came from, or why neither could be read.
std::expected<std::pair<std::uint64_t, std::string>, std::string>
machine_memory(const FactSources& sources)
{
    // block_size_bytes holds hexadecimal: "8000000" is 134217728 bytes.
    const std::string blocks = sources.root + "/sys/devices/system/memory";
    if (const auto block_size = read_value(blocks + "/block_size_bytes")) {
        const std::unique_ptr<DIR, DirCloser> dir{::opendir(blocks.c_str())};
        const auto size = parse_hexadecimal(*block_size);
        std::uint64_t online = 0;
        // If the folder will not open, or the block size is unparsable or zero, the loop does not
        // run. online then stays 0, and the code falls through to /proc/meminfo.
        while (dir && size && *size != 0) {
            const dirent* item = ::readdir(dir.get());
            if (item == nullptr) {
                break;
            }
            const std::string_view name = item->d_name;
            // Counts entries named "memory" plus a number, e.g. memory32, whose online file reads
            // "1"; an unreadable online file counts as offline. 128 online blocks of 134217728
            // bytes give 17179869184.
            if (name.starts_with("memory") && parse_unsigned_number(name.substr(6)) &&
                read_value(blocks + "/" + std::string{name} + "/online").value_or("") == "1") {
                ++online;
            }
        }
        if (online != 0) {
            return std::pair{online * *size, blocks};
        }
    }
    const std::string meminfo = sources.root + "/proc/meminfo";
    const auto text = inventario::read_whole_file(meminfo);
    if (!text) {
        return std::unexpected{unreadable(meminfo, text.error())};
    }
    // "MemTotal:       16318412 kB"
    for (std::string_view rest = *text; !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Scans line by line; only the first MemTotal line is looked at.
        if (!line.starts_with("MemTotal:")) {
            continue;
        }
        line = trim_ascii_white_space(line.substr(9));
        // A unit other than kB, a malformed number, or a number too large to multiply by 1024
        // stops the scan and gives the error below.
        if (!line.ends_with(" kB")) {
            break;
        }
        const auto kib =
            parse_unsigned_number(trim_ascii_white_space(line.substr(0, line.size() - 3)));
        if (!kib || *kib > UINT64_MAX / 1024) {
            break;
        }
        // "MemTotal:       16318412 kB" gives 16710053888 bytes.
        return std::pair{*kib * 1024, meminfo};
    }
    return std::unexpected{"no MemTotal in kB in " + meminfo};
}

// Without a memory device from the SMBIOS table (none listed, a table that is missing, that only
// root may read, or that is broken) the row would say 0 B: the machine's memory stands in for
// the chips as one value, and standard error says so.
Facts machine_memory_instead(const FactSources& sources, const std::string& why)
{
    // If the fallback fails too, the notice carries both reasons and the answer has no values; it
    // still succeeds and is not an error.
    const auto memory = machine_memory(sources);
    if (!memory) {
        return Facts{{},
                     "no memory devices listed: " + why +
                         "; nor the machine's memory: " + memory.error()};
    }
    return Facts{{std::to_string(memory->first)},
                 "no memory devices listed: " + why +
                     "; one value instead, the machine's memory from " + memory->second};
}

Facts memory_capacities(const FactSources& sources)
{
    const std::string path = sources.root + "/sys/firmware/dmi/tables/DMI";
    const auto table = inventario::read_whole_file(path);
    if (!table) {
        std::string why = unreadable(path, table.error());
        // EACCES adds a hint; any other read failure keeps the plain message.
        if (table.error().code == EACCES) {
            why += " (the SMBIOS table needs root)";
        }
        return machine_memory_instead(sources, why);
    }
    // The raw table goes to memory_device_sizes as bytes. A parse error, or a table that lists no
    // device, falls back just like an unreadable file.
    const auto sizes = memory_device_sizes(std::as_bytes(std::span{*table}));
    if (!sizes) {
        return machine_memory_instead(sources, path + ": " + describe(sizes.error()));
    }
    if (sizes->empty()) {
        return machine_memory_instead(sources, "no memory device in " + path);
    }
    Facts facts;
    for (const std::uint64_t size : *sizes) {
        facts.values.push_back(std::to_string(size));
    }
    return facts;
}

std::expected<Facts, std::string> read_linux_facts(Fact fact, const FactSources& sources)
{
    // Every Fact has a case; the trailing return only covers a value outside the enumeration.
    switch (fact) {
    case Fact::computer_model:
    case Fact::computer_manufacturer:
        // Model and manufacturer read the row's linux_dmi_file, product_name or sys_vendor; a
        // missing file gives one empty value, not an error.
        return one_value(read_optional_value(sources.root + "/sys/class/dmi/id/" +
                                             std::string{fact_query(fact).linux_dmi_file}));
    case Fact::computer_name:
        return one_value(host_name(sources));
    case Fact::computer_system_type:
        return system_type(sources);
    case Fact::computer_user_name:
        return user_name(sources);
    case Fact::processor_name:
        return processor_name(sources);
    case Fact::disk_size:
        return disk_sizes(sources);
    case Fact::memory_capacity:
        return memory_capacities(sources);
    }
    return std::unexpected{std::string{"unknown fact"}};
}

} // namespace

// Files and the kernel answer at once, so the time limit plays no part here.
std::expected<Facts, FactsError> read_facts(Fact fact, const FactSources& sources)
{
    // Each helper's error string becomes FactsFailure::unreadable. Facts with a notice pass
    // through as a success.
    auto facts = read_linux_facts(fact, sources);
    if (!facts) {
        return std::unexpected{FactsError{FactsFailure::unreadable, std::move(facts.error())}};
    }
    return std::move(*facts);
}

} // namespace wmic_provider
