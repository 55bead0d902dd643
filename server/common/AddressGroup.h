#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// What the server counts as one client, for the bound on connections per
// address and for every count of the login back-off: an IPv4 address, or
// the /64 network of an IPv6 one, since one IPv6 client commonly holds a
// whole /64 and picks new addresses in it at will. A v4-mapped IPv6 address
// (a dual-stack socket's IPv4 peer) counts as its IPv4 address. Text that is
// no address (a peer that could not be named) is a group of its own.
std::string AddressGroup(std::string_view address);

} // namespace ulklibrary
