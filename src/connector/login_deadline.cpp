#include "connector/login_deadline.h"

#include <algorithm>
#include <limits>

#include <connector_plugin.h>

#include "connector/socket_calls.h"
#include "connector/socket_errors.h"
#include "connector/socket_layer.h"

namespace inventario {

namespace {

// The connection's own store of named pointers, so that the socket layer, which is shared by
// every connection, finds the deadline of the one that it serves.
constexpr const char* k_key = "inventario.login_deadline";
// What the key names once the login is over: Connector/C keeps no null there.
constexpr char k_detached = 0;

bool store(MYSQL* connection, const void* data)
{
    return mysql_optionsv(connection, MARIADB_OPT_USERDATA, const_cast<char*>(k_key),
                          const_cast<void*>(data)) == 0;
}

LoginDeadline* attached_deadline(MARIADB_PVIO* pvio)
{
    if (pvio == nullptr || pvio->mysql == nullptr) {
        return nullptr;
    }
    void* data = nullptr;
    mysql_get_optionv(pvio->mysql, MARIADB_OPT_USERDATA, const_cast<char*>(k_key), &data);
    return data == &k_detached ? nullptr : static_cast<LoginDeadline*>(data);
}

struct LibraryMethods {
    ssize_t (*read)(MARIADB_PVIO*, uchar*, size_t) = nullptr;
    ssize_t (*async_read)(MARIADB_PVIO*, uchar*, size_t) = nullptr;
    ssize_t (*write)(MARIADB_PVIO*, const uchar*, size_t) = nullptr;
    int (*wait)(MARIADB_PVIO*, my_bool, int) = nullptr;
    my_bool (*get_handle)(MARIADB_PVIO*, void*) = nullptr;
};

const LibraryMethods& library_methods(MYSQL* connection);

// The milliseconds that the next read or write of the connection (or a wait for one) may take:
// its own limit, as far as the login's time goes; 0 once that is up, none outside a login.
std::optional<int> login_limit(MARIADB_PVIO* pvio, bool read)
{
    LoginDeadline* deadline = attached_deadline(pvio);
    const std::optional<int> left = deadline != nullptr ? deadline->left(read) : std::nullopt;
    if (!left) {
        return std::nullopt;
    }
    // The layer's limits are in milliseconds, 0 and below for none. Connector/C's TLS code passes
    // its own waits the limits in seconds where milliseconds are meant (2 ms for 2 s), so these
    // are used in their place.
    const int own = pvio->timeout[read ? PVIO_READ_TIMEOUT : PVIO_WRITE_TIMEOUT];
    return own <= 0 ? *left : std::min(own, *left);
}

// Sets the socket's time limit for the next read or write within the login; false, with the
// socket error code of an expired limit, when the login's time is up.
bool limit_transfer(MARIADB_PVIO* pvio, bool read)
{
    const std::optional<int> limit = login_limit(pvio, read);
    if (!limit) {
        return true;
    }
    my_socket socket{};
    if (*limit > 0 && library_methods(nullptr).get_handle(pvio, &socket) == 0 &&
        set_socket_time_limit(socket, read, *limit)) {
        return true;
    }
    set_socket_timeout_error();
    return false;
}

// With a cancellation, a read waits first for the socket or for it: a blocking read (on Windows
// every read of a login, Schannel's too) cannot be woken otherwise.
bool wait_readable_unless_cancelled(MARIADB_PVIO* pvio)
{
    LoginDeadline* deadline = attached_deadline(pvio);
    if (deadline == nullptr || deadline->cancellation_handle() == -1) {
        return true;
    }
    my_socket socket{};
    if (library_methods(nullptr).get_handle(pvio, &socket) != 0) {
        return true;
    }
    const int limit = login_limit(pvio, true).value_or(-1);
    return !deadline->cancelled() &&
           wait_for_socket(socket, MYSQL_WAIT_READ, limit, deadline->cancellation_handle()) !=
               MYSQL_WAIT_TIMEOUT &&
           !deadline->cancelled();
}

// The layer's own read and write wait by the layer's limit (PVIO_READ_TIMEOUT,
// PVIO_WRITE_TIMEOUT) when the socket has nothing for them: within a login, by what is left of it.
class LayerLimit {
public:
    LayerLimit(MARIADB_PVIO* pvio, bool read)
        : pvio_{pvio}, slot_{read ? PVIO_READ_TIMEOUT : PVIO_WRITE_TIMEOUT},
          saved_{pvio->timeout[slot_]}
    {
        if (const std::optional<int> limit = login_limit(pvio, read); limit && *limit > 0) {
            pvio_->timeout[slot_] = *limit;
        }
    }
    ~LayerLimit() { pvio_->timeout[slot_] = saved_; }
    LayerLimit(const LayerLimit&) = delete;
    LayerLimit& operator=(const LayerLimit&) = delete;

private:
    MARIADB_PVIO* pvio_;
    int slot_;
    int saved_;
};

ssize_t read_within_login(MARIADB_PVIO* pvio, uchar* buffer, size_t length)
{
    if (!limit_transfer(pvio, true)) {
        return -1;
    }
    if (!wait_readable_unless_cancelled(pvio)) {
        set_socket_timeout_error();
        return -1;
    }
    const LayerLimit limit{pvio, true};
    return library_methods(nullptr).read(pvio, buffer, length);
}

// Connector/C leaves the connected socket blocking and reads it with MSG_DONTWAIT; the TLS
// library reads it as it is, and on a blocking socket would wait inside Connector/C, by the
// socket's limit for each read, where neither the caller's waits nor the deadline reach.
ssize_t async_read_within_login(MARIADB_PVIO* pvio, uchar* buffer, size_t length)
{
    my_socket socket{};
    if (LoginDeadline* deadline = attached_deadline(pvio);
        deadline != nullptr && !deadline->made_socket_nonblocking() &&
        library_methods(nullptr).get_handle(pvio, &socket) == 0) {
        deadline->make_socket_nonblocking(socket);
    }
    return library_methods(nullptr).async_read(pvio, buffer, length);
}

ssize_t write_within_login(MARIADB_PVIO* pvio, const uchar* buffer, size_t length)
{
    if (!limit_transfer(pvio, false)) {
        return -1;
    }
    const LayerLimit limit{pvio, false};
    return library_methods(nullptr).write(pvio, buffer, length);
}

int wait_within_login(MARIADB_PVIO* pvio, my_bool is_read, int timeout)
{
    if (const std::optional<int> limit = login_limit(pvio, is_read != 0)) {
        if (*limit == 0) {
            set_socket_timeout_error();
            return 0;
        }
        timeout = *limit;
    }
    if (is_read != 0 && !wait_readable_unless_cancelled(pvio)) {
        set_socket_timeout_error();
        return 0;
    }
    return library_methods(nullptr).wait(pvio, is_read, timeout);
}

// Puts the methods above in place of the socket layer's; its own methods, or none when the
// layer is not the one this was written for.
LibraryMethods replace_socket_transfers(MYSQL* connection)
{
    PVIO_METHODS* methods = socket_layer_methods(connection);
    if (methods == nullptr || methods->read == nullptr || methods->async_read == nullptr ||
        methods->write == nullptr || methods->wait_io_or_timeout == nullptr ||
        methods->get_handle == nullptr) {
        return {};
    }
    const LibraryMethods original{methods->read, methods->async_read, methods->write,
                                  methods->wait_io_or_timeout, methods->get_handle};
    methods->read = read_within_login;
    methods->async_read = async_read_within_login;
    methods->write = write_within_login;
    methods->wait_io_or_timeout = wait_within_login;
    return original;
}

// Replaced on the first call (which needs a connection for the plugin lookup); the method table
// is the library's, shared by every connection of the process.
const LibraryMethods& library_methods(MYSQL* connection)
{
    static const LibraryMethods original = replace_socket_transfers(connection);
    return original;
}

} // namespace

LoginDeadline::LoginDeadline(MYSQL* connection, std::chrono::milliseconds limit,
                             const Cancellation* cancellation, LoginClock clock)
    : connection_{connection}, limit_{limit}, cancellation_{cancellation}
{
    if (clock == LoginClock::now) {
        deadline_ = Clock::now() + limit_;
    }
    library_methods(connection);
    attached_ = store(connection_, this);
}

LoginDeadline::~LoginDeadline()
{
    // Replacing a stored pointer needs no memory, so this cannot fail once attached.
    store(connection_, &k_detached);
}

std::optional<int> LoginDeadline::left(bool read)
{
    if (cancelled()) {
        return 0;
    }
    const Clock::time_point now = Clock::now();
    if (!deadline_) {
        if (!read) {
            return std::nullopt;
        }
        deadline_ = now + limit_;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::numeric_limits<int>::max()));
}

void LoginDeadline::make_socket_nonblocking(my_socket socket)
{
    nonblocking_ = nonblocking_ || set_socket_blocking(socket, false);
}

bool LoginDeadline::expired() const
{
    return deadline_ && Clock::now() >= *deadline_;
}

bool login_given_up(MYSQL* connection)
{
    if (connection == nullptr) {
        return false;
    }
    void* data = nullptr;
    mysql_get_optionv(connection, MARIADB_OPT_USERDATA, const_cast<char*>(k_key), &data);
    const auto* deadline =
        data == nullptr || data == &k_detached ? nullptr : static_cast<LoginDeadline*>(data);
    return deadline != nullptr && (deadline->cancelled() || deadline->expired());
}

} // namespace inventario
