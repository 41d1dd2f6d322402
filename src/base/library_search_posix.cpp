#include "base/library_search.h"

namespace inventario {

// The dynamic loader searches neither the working directory nor PATH for a bare name.
void restrict_library_search() {}

} // namespace inventario
