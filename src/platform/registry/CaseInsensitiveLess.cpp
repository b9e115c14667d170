/*
 * Compares strings byte by byte with only ASCII A to Z folded to lower case, so "Run" and "RUN"
 * are equivalent and other bytes keep their unsigned order.
 */
#include "platform/registry/CaseInsensitiveLess.h"

#include <algorithm>

namespace quenvar {

namespace {

unsigned char Lower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

}  // namespace quenvar
