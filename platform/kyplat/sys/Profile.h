#ifndef KP_SYS_PROFILE_H
#define KP_SYS_PROFILE_H

#include <cstddef>
#include <string>

namespace kp::sys {

// Settings files of "[section]" lines and "key=value" lines. Section and
// key names compare without regard to ASCII case; blanks around names and
// values do not count; a value between matching quotes loses them.

// The value of `key` in `section`, or `defaultText` (its trailing blanks
// removed) when the file, the section or the key is missing; either cut to
// what a buffer of `bufferSize` characters holds with its terminating zero.
std::string getPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultText, size_t bufferSize, const std::string &file);

// Sets `key` in `section` (adding either where missing), removes the key
// when `value` is null and the whole section when `key` is null; every
// other line stays as it was. The file is written with CR LF line ends to a
// temporary file renamed over it. All three null is the flush call, which
// has nothing to do here. False when the file cannot be written.
bool writePrivateProfileString(const char *section, const char *key, const char *value, const std::string &file);

} // namespace kp::sys

#endif
