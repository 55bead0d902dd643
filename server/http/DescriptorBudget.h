#pragma once

#include <cstddef>
#include <string>

namespace ulklibrary {

// How many connections fit in the process's limit on open descriptors, once
// the server's own are counted: those open now (the library file, the
// listening socket, each thread's event queue, stdio) and a reserve for what
// it opens later (a library connection per thread, the log).
struct DescriptorBudget {
    std::size_t limit = 0;       // the soft limit; 0 when there is none
    std::size_t open = 0;        // open when planned
    std::size_t reserved = 0;    // kept for later
    std::size_t connections = 0; // what is left for connections, at most the number wanted

    // The start-up warning when fewer connections fit than wanted; empty otherwise.
    std::string Warning(std::size_t wanted) const;
};

// Plans for wanted connections with reserved descriptors kept back.
DescriptorBudget PlanDescriptors(std::size_t wanted, std::size_t reserved);

// Descriptors this process holds open now.
std::size_t OpenDescriptors();

} // namespace ulklibrary
