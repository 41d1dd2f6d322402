// Writes the page's data contract as the report writes it into the data, for the page's Node
// tests: every name the page's script reads must be one the contract defines.
#include <cstdio>
#include <string>

#include "report/data_contract.h"

int main()
{
    std::string out;
    inventario::append_data_contract(out);
    out += '\n';
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
