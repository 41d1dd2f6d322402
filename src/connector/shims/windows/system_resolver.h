// The system's resolver (getaddrinfo and its kin), for code that both platforms share.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
