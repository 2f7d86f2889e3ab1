#ifndef KY_TEST_PRINTED_H
#define KY_TEST_PRINTED_H

#include <sstream>
#include <string>

namespace kytest {

// What an object's debugging print writes.
template <class T>
std::string dump(T &&object)
{
    std::ostringstream out;
    object.print(out);
    return out.str();
}

} // namespace kytest

#endif
