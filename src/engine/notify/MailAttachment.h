#pragma once

#include <string>

namespace quenvar {

// A file sent along with a mail, e.g. {"Blocking report.pdf", "application/pdf", <the bytes>}.
struct TMailAttachment {
    std::string FileName;
    std::string ContentType;  // a MIME type; empty means "application/octet-stream"
    std::string Data;         // the file's bytes, any values
};

}  // namespace quenvar
