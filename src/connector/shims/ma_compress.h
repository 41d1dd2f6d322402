// Connector/C's mysql/client_plugin.h includes this header, which neither Debian's package nor
// its own install step ships. Only the compression plugin type, which we do not use, needs it.
#pragma once

typedef struct st_ma_compress_ctx ma_compress_ctx;
