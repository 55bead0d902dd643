/*
 * Subtracts the descriptors already open and a reserve from the process's soft limit, and words a
 * warning when the remainder is below what was wanted.
 */
#include "DescriptorBudget.h"

#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>

namespace ulklibrary {

// Counts the entries of /proc/self/fd, leaving out "." and ".."; gives 0 when the directory cannot
// be opened.
std::size_t OpenDescriptors() {
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(directory))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(directory);
    return count > 0 ? count - 1 : 0; // not the one that read the directory
}

DescriptorBudget PlanDescriptors(std::size_t wanted, std::size_t reserved) {
    DescriptorBudget budget;
    budget.connections = wanted;
    rlimit limit{};
    // With no usable limit the plan grants all that was wanted, so Warning stays empty.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return budget;
    budget.limit = static_cast<std::size_t>(limit.rlim_cur);
    budget.open = OpenDescriptors();
    budget.reserved = reserved;
    // With a limit of 1024, 10 open and 54 reserved, 960 connections are left; wanted must be at
    // least 1, as clamp needs its bounds in order.
    const std::size_t used = budget.open + budget.reserved;
    // At least one, so that the server still answers, if slowly.
    budget.connections =
        std::clamp<std::size_t>(budget.limit > used ? budget.limit - used : 0, 1, wanted);
    return budget;
}

std::string DescriptorBudget::Warning(std::size_t wanted) const {
    if (connections >= wanted)
        return {};
    return "warning: open descriptors are limited to " + std::to_string(limit) +
           "; the server holds " + std::to_string(open) + " itself and keeps " +
           std::to_string(reserved) + " for its library files and threads, so it takes " +
           std::to_string(connections) + " connections at once, not " + std::to_string(wanted) +
           " (raise the limit with ulimit -n)";
}

} // namespace ulklibrary
