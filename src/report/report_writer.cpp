/*
 * Buffers the page and up to two CSVs, then installs them together. write fills each buffer from
 * one fleet. finish then prepares every file and renames them all in one install_together call, so
 * write comes first. A file's failure becomes a writing error that names its path, unless an
 * interruption is pending, in which case the interruption is reported instead.
 */
#include "report/report_writer.h"

#include <string>
#include <utility>
#include <vector>

#include "report/csv_files.h"
#include "report/interruption.h"

namespace inventario {

namespace {

// The failure of one file, named.
ReportError file_failure(const BufferedFile& file, const Failure& failure)
{
    // The path's UTF-8 bytes are copied one by one into the detail, which holds plain char.
    const std::u8string path = file.destination().u8string();
    std::string detail{path.begin(), path.end()};
    detail += ": ";
    detail += describe(failure);
    return ReportError{ReportErrorKind::writing, std::move(detail)};
}

} // namespace

ReportWriter::ReportWriter(BufferedFile page, std::optional<BufferedFile> csv,
                           std::optional<BufferedFile> changes_csv, std::int64_t stale_days,
                           ReportMoment moment)
    : page_{std::move(page)}, csv_{std::move(csv)}, changes_csv_{std::move(changes_csv)},
      stale_days_{stale_days}, moment_{std::move(moment)}
{
}

ReportError ReportWriter::write_failure(const BufferedFile& file, const Failure& failure) const
{
    // A write stopped by an interruption, or failed after one: the interruption is the news.
    if (interruption()) {
        return ReportError{ReportErrorKind::interrupted, {}};
    }
    return file_failure(file, failure);
}

std::expected<void, ReportError> ReportWriter::write(const Fleet& fleet)
{
    // The page goes first, then each CSV that was asked for; the first failure returns at once and
    // leaves the later files unwritten.
    if (auto written = write_page(page_, fleet, moment_, stale_days_); !written) {
        return std::unexpected(write_failure(page_, written.error()));
    }
    if (csv_) {
        if (auto written = write_machines_csv(*csv_, fleet, moment_.now); !written) {
            return std::unexpected(write_failure(*csv_, written.error()));
        }
    }
    if (changes_csv_) {
        if (auto written = write_changes_csv(*changes_csv_, fleet); !written) {
            return std::unexpected(write_failure(*changes_csv_, written.error()));
        }
    }
    return {};
}

std::expected<void, ReportError> ReportWriter::finish()
{
    std::vector<BufferedFile*> files;
    for (std::optional<BufferedFile>* csv : {&csv_, &changes_csv_}) {
        if (*csv) {
            files.push_back(&**csv);
        }
    }
    // The page is pushed last, so both the prepare loop and the renames handle it after the CSVs.
    files.push_back(&page_);
    for (BufferedFile* file : files) {
        if (auto prepared = file->prepare(); !prepared) {
            return std::unexpected(write_failure(*file, prepared.error()));
        }
    }
    // The last look: past it the renames, each one system call, go to their end.
    if (interruption()) {
        return std::unexpected(ReportError{ReportErrorKind::interrupted, {}});
    }
    std::vector<ReplacementFile*> replacements;
    for (BufferedFile* file : files) {
        replacements.push_back(&file->replacement());
    }
    // On failure, error().failed is the index in files of the rename that failed, and every file
    // before it has already been renamed into place.
    const auto installed = install_together(replacements);
    if (!installed) {
        const std::size_t failed = installed.error().failed;
        ReportError error = file_failure(*files[failed], installed.error().failure);
        // Example: with both CSVs and the page, failed == 2 means the page's rename failed, and
        // the detail ends "; ya se instalaron los nuevos " followed by the two CSV paths joined by
        // ", ".
        if (failed > 0) {
            error.detail +=
                failed == 1 ? "; ya se instaló el nuevo " : "; ya se instalaron los nuevos ";
        }
        for (std::size_t i = 0; i < failed; ++i) {
            const std::u8string path = files[i]->destination().u8string();
            error.detail += i == 0 ? "" : ", ";
            error.detail.append(path.begin(), path.end());
        }
        return std::unexpected(std::move(error));
    }
    return {};
}

} // namespace inventario
