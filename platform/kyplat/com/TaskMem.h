#ifndef KP_COM_TASKMEM_H
#define KP_COM_TASKMEM_H

#include <cstddef>
#include <string_view>

namespace kp::com {

// The allocator for memory that crosses an interface: the receiver of a
// string handed out through an out-parameter frees it with CoTaskMemFree.
// Live blocks are counted process-wide, so a test can prove nothing leaked
// across a component's boundary.
void *CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void *block);
size_t taskMemLiveBlocks();

// A zero-terminated task-memory copy; null when memory ran out.
char16_t *taskStrDup(std::u16string_view text);
char16_t *taskStrFromUtf8(std::string_view text);

} // namespace kp::com

#endif
