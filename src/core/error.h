#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// What went wrong, for the edges that turn errors into exit statuses or messages. New error
// classes pick the kind that says how a person should react, not where the error arose.
enum class ErrorKind {
    Failure,    // the work failed; trying again or looking at the log may help
    BadInput,   // the caller gave something unusable: arguments, numbers, names, areas
    Io,         // a file or folder could not be opened, read, written or removed
    Network,    // a server could not be reached or answered wrongly
    Config,     // a configuration file or value is malformed
    Cancelled,  // the user interrupted the work; what was done is closed and reported
};

// Root of the engine's exceptions. Only the edges (CLI main, GUI) turn them into
// exit codes or message boxes.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what, ErrorKind kind = ErrorKind::Failure)
        : std::runtime_error(what), m_kind(kind) {}

    ErrorKind kind() const noexcept { return m_kind; }

private:
    ErrorKind m_kind;
};

// Text that should have been a number (or another typed value) is not.
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& what) : Error(what, ErrorKind::BadInput) {}
};

// A configuration file or value is malformed.
class ConfigError : public Error {
public:
    explicit ConfigError(const std::string& what) : Error(what, ErrorKind::Config) {}
};

// A file could not be opened, read, written or removed.
class IoError : public Error {
public:
    explicit IoError(const std::string& what) : Error(what, ErrorKind::Io) {}
};

// A request or a value from the caller cannot be used (an area without points, a task that
// does not exist, no zoom level in the map's range).
class BadInputError : public Error {
public:
    explicit BadInputError(const std::string& what) : Error(what, ErrorKind::BadInput) {}
};

// The user interrupted the work. Thrown after everything the work wrote is closed or removed
// and what was done is reported; the message may be empty.
class Cancelled : public Error {
public:
    explicit Cancelled(const std::string& what = std::string()) : Error(what, ErrorKind::Cancelled) {}
};

}  // namespace korvane
