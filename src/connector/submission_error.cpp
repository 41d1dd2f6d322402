/*
 * Builds the display text of submission errors: a label chosen by the error's kind, then its
 * detail inside braces, as in "IoError { detail }". URL parse failures get the same shape under a
 * fixed label.
 */
#include "connector/submission_error.h"

namespace inventario {

namespace {

std::string_view label(SubmissionErrorKind kind)
{
    switch (kind) {
    case SubmissionErrorKind::url:
        return "UrlError";
    case SubmissionErrorKind::server:
        return "ServerError";
    case SubmissionErrorKind::client:
        return "ClientError";
    case SubmissionErrorKind::io:
        return "IoError";
    case SubmissionErrorKind::packet:
        return "PacketError";
    }
    // Reached only for a kind value outside the listed ones, such as one cast from an integer.
    return "Error";
}

} // namespace

std::string SubmissionError::display_text() const
{
    std::string text{label(kind)};
    text += " { ";
    text += detail;
    text += " }";
    return text;
}

std::string url_parse_failure_text(std::string_view parser_text)
{
    std::string text = "URL ParseError { ";
    text += parser_text;
    text += " }";
    return text;
}

} // namespace inventario
