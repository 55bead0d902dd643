#pragma once

#include <cstdint>
#include <span>

// Receives the body of a reply as the transfer delivers it.
class BodySink {
public:
    virtual ~BodySink() = default;

    // False stops the transfer at once.
    virtual bool Consume(std::span<const std::uint8_t> bytes) = 0;

    // Called once at the end; transferComplete is false when the transfer
    // failed or was stopped. True when the body was read.
    virtual bool Finish(bool transferComplete) = 0;
};
