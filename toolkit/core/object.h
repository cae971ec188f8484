#pragma once

#include <stdexcept>
#include <string>

namespace tk {

// The root of every toolkit class. Event handlers receive the object that raised
// the event as a TObject, so a handler can serve several controls.
class TObject {
public:
    virtual ~TObject() = default;

    // The class name as the form descriptions and error messages spell it.
    virtual const char* ClassName() const { return "TObject"; }
};

// The base of the toolkit's own exceptions. The message is what the error dialog shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Raised to abandon the current event handler quietly: the application ignores it
// without showing the error dialog.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A resource the program needs (a form description) is not built into it.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// An operation that is not allowed in the object's current state, such as showing a
// visible window modally.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A form description that cannot be read or applied. The message names the resource,
// the line and the column.
class EFormDescriptionError : public Exception {
public:
    EFormDescriptionError(const std::string& resource, int line, int column, const std::string& what);

    const std::string& Resource() const { return resource_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    std::string resource_;
    int line_;
    int column_;
};

}  // namespace tk
