// A wmic that answers "wmic CLASS get PROPERTY" with fixed text in wmic's own form (a header,
// value lines ended by CR CR LF), reading no file, so that both sides of the benchmark pay the
// same small cost per query.
#include <cstdio>
#include <string_view>

namespace {

struct Answer {
    std::string_view query;
    std::string_view text;
};

constexpr Answer k_answers[] = {
    {"computersystem model", "Model          \r\r\nOptiPlex 7090  \r\r\n\r\r\n"},
    {"computersystem name", "Name       \r\r\nPC-BENCH   \r\r\n\r\r\n"},
    {"computersystem manufacturer", "Manufacturer  \r\r\nDell Inc.     \r\r\n\r\r\n"},
    {"computersystem systemtype", "SystemType    \r\r\nx64-based PC  \r\r\n\r\r\n"},
    {"computersystem username", "UserName        \r\r\nEMPRESA\\bench   \r\r\n\r\r\n"},
    {"cpu name", "Name                                      \r\r\n"
                 "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz  \r\r\n\r\r\n"},
    {"diskdrive size", "Size          \r\r\n512105932800  \r\r\n1000202273280 \r\r\n\r\r\n"},
    {"memorychip capacity", "Capacity    \r\r\n8589934592  \r\r\n8589934592  \r\r\n\r\r\n"},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string_view(argv[2]) != "get") {
        std::fputs("bench wmic: usage: wmic CLASS get PROPERTY\n", stderr);
        return 2;
    }
    const std::string_view class_name = argv[1];
    const std::string_view property = argv[3];
    for (const Answer& answer : k_answers) {
        const auto space = answer.query.find(' ');
        if (answer.query.substr(0, space) == class_name &&
            answer.query.substr(space + 1) == property) {
            return std::fwrite(answer.text.data(), 1, answer.text.size(), stdout) ==
                           answer.text.size()
                       ? 0
                       : 1;
        }
    }
    std::fputs("bench wmic: no such class or property\n", stderr);
    return 1;
}
