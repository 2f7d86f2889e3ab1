#ifndef KP_COM_SLOT_H
#define KP_COM_SLOT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kp::com {

// The vtable slot of a virtual method, read from its member-function
// pointer, so a test can check an interface's slot numbers against the
// ones its callers rely on. The pointer's first word is the slot's byte
// offset plus one for a virtual method; -1 for a method that is not.
template <class Method>
int slotOf(Method method)
{
    static_assert(sizeof(Method) == 2 * sizeof(void *), "a member-function pointer of the usual form");
    uintptr_t words[2];
    std::memcpy(words, &method, sizeof words);
    if ((words[0] & 1u) == 0)
        return -1;
    return static_cast<int>((words[0] - 1) / sizeof(void *));
}

} // namespace kp::com

#endif
