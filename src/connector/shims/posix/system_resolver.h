// The system's resolver (getaddrinfo and its kin), for code that both platforms share.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
