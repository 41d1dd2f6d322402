#pragma once

#include <cstdint>

namespace inventario::testing {

// A loopback TCP port that nothing listened on a moment ago: bound, read back and closed.
int free_loopback_port();

// A listener on 127.0.0.1 at a chosen port, which accepts nothing; closed when it ends.
class LoopbackListener {
public:
    // Listens on the port; listening() is false when the port could not be had.
    explicit LoopbackListener(int port);
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    bool listening() const { return listening_; }

    // True when a connection has arrived and waits to be accepted.
    bool has_pending_connection() const;

private:
    std::uintptr_t socket_ = 0;
    bool listening_ = false;
};

} // namespace inventario::testing
