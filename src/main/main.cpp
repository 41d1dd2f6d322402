#include "main/run.h"

int main()
{
    return inventario::run_program();
}
