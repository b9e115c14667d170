#pragma once

#include <exception>
#include <string>

namespace quenvar {

// Every failure of the SQL Server client layer: a failed connect or login, a statement the server
// rejected, a time-out, a dropped link, a missing field. what() is the text a user should see: the
// server's own message when the server sent one, without the driver's "[vendor][component]" tags.
class OdbcError : public std::exception {
public:
    explicit OdbcError(std::string message, std::string sqlState = {}, long nativeError = 0);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    // The five-character SQLSTATE of the driver ("42000", "HYT00", "08S01" ...); empty when the
    // failure did not come from the driver.
    const std::string& SqlState() const { return sqlState_; }
    // SQL Server's error number (18456 for a failed login ...), 0 when none.
    long NativeError() const { return nativeError_; }

    // The statement ran past its command time-out and was cancelled.
    bool IsTimeout() const;
    // The link to the server is gone (SQLSTATE class 08): the connection must be opened again.
    bool IsConnectionLost() const;

private:
    std::string message_;
    std::string sqlState_;
    long nativeError_ = 0;
};

}  // namespace quenvar
