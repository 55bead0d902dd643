/*
 * Turns the text of a peer's address into the key it is counted under, by parsing it to bytes and
 * printing those again, so different spellings of one address share a key.
 */
#include "AddressGroup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace ulklibrary {

namespace {

std::string PrintedV4(const in_addr& address) {
    char printed[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, printed, sizeof printed) ? printed : "";
}

} // namespace

std::string AddressGroup(std::string_view address) {
    // A zone ("fe80::1%eth0") names an interface of this host, not the client.
    const std::string text(address.substr(0, address.find('%')));
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return PrintedV4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return std::string(address);
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Must come before the /64 cut, which would clear the four IPv4 bytes and put every mapped
    // client in one group.
    if (std::memcmp(v6.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
        return PrintedV4(v4);
    }
    // Keeps the first 64 bits: fe80::1 and fe80::2 both give "fe80::/64".
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char printed[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, &v6, printed, sizeof printed))
        return std::string(address);
    return std::string(printed) + "/64";
}

} // namespace ulklibrary
