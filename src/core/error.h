#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// Root of the engine's exceptions. Only the edges (CLI main, GUI) turn them into
// exit codes or message boxes.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that should have been a number (or another typed value) is not.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A configuration file or value is malformed.
class ConfigError : public Error {
public:
    using Error::Error;
};

// A file could not be opened, read, written or removed.
class IoError : public Error {
public:
    using Error::Error;
};

}  // namespace korvane
