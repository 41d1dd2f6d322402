#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace inventario {

// The drawing shown after a stored row: 25 lines of ASCII punctuation and a line of two spaces.
// clang-format off
inline constexpr std::array<std::string_view, 26> k_success_picture{
    R"(     __________________________________________)",
    R"(    /                                          \)",
    R"(   |  ::::::::::::::::::::::::::::::::::::::::  |)",
    R"(   |  ::                                    ::  |)",
    R"(   |  ::                              ##    ::  |)",
    R"(   |  ::                             ##     ::  |)",
    R"(   |  ::                            ##      ::  |)",
    R"(   |  ::                           ##       ::  |)",
    R"(   |  ::        ##                ##        ::  |)",
    R"(   |  ::         ##              ##         ::  |)",
    R"(   |  ::          ##            ##          ::  |)",
    R"(   |  ::           ##          ##           ::  |)",
    R"(   |  ::            ##        ##            ::  |)",
    R"(   |  ::             ##      ##             ::  |)",
    R"(   |  ::              ##    ##              ::  |)",
    R"(   |  ::               ##  ##               ::  |)",
    R"(   |  ::                ####                ::  |)",
    R"(   |  ::                                    ::  |)",
    R"(   |  ::::::::::::::::::::::::::::::::::::::::  |)",
    R"(    \__________________________________________/)",
    R"(  _________________|__________|_________________)",
    R"( |                /____________\                 |)",
    R"( |   . . . . . . . . . . . . . . . . . . . . .   |)",
    R"( |   : : : : : : : : : : : : : : : : : : : : :   |)",
    R"( |_______________________________________________|)",
    "  ",
};
// clang-format on

inline constexpr std::string_view k_name_prompt = "Por favor, ingresa tu nombre completo:";
inline constexpr std::string_view k_thanks_line = "Gracias! Ya puedes cerrar la ventana";

// What a stored row ends with, written at once: the picture, then the thanks line.
inline constexpr auto k_success_screen = [] {
    std::array<std::string_view, k_success_picture.size() + 1> lines{};
    std::ranges::copy(k_success_picture, lines.begin());
    lines.back() = k_thanks_line;
    return lines;
}();

inline constexpr std::string_view k_database_error_prefix = "Error enviando información: ";
inline constexpr std::string_view k_final_prompt = "Presiona cualquier tecla para terminar...";

// The line that asks the user to report a failed submission to the support contact, or to
// their support team when no contact has been configured.
std::string report_request_line(const std::optional<std::string>& support_contact);

} // namespace inventario
