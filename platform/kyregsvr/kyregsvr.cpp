// kyregsvr [/u] <module>: runs a module's registration entry point (or, with
// /u, its unregistration entry point) and exits 0 when it succeeded, 1 when
// not.

#include "com/Hresult.h"
#include "com/Module.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

using namespace kp::com;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kyregsvr [/u] <module>\n");
    return 1;
}

bool isUnregisterOption(const std::string &arg)
{
    return arg == "/u" || arg == "/U" || arg == "-u" || arg == "-U";
}

} // namespace

int main(int argc, char **argv)
{
    bool unregister = false;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (isUnregisterOption(arg) && !unregister)
            unregister = true;
        else if (module.empty() && !arg.empty())
            module = arg;
        else
            return usage();
    }
    if (module.empty())
        return usage();

    // The module records its own path when it registers, so load it by its
    // absolute path, never through the library search path.
    char *resolved = realpath(module.c_str(), nullptr);
    if (!resolved) {
        std::fprintf(stderr, "kyregsvr: cannot find module '%s'\n", module.c_str());
        return 1;
    }
    const std::string path(resolved);
    std::free(resolved);
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        std::fprintf(stderr, "kyregsvr: cannot load module '%s': %s\n", module.c_str(), why ? why : "unknown reason");
        return 1;
    }
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto run = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
    if (!run) {
        std::fprintf(stderr, "kyregsvr: module '%s' has no entry point %s\n", module.c_str(), entry);
        dlclose(handle);
        return 1;
    }
    const HRESULT hr = run();
    dlclose(handle);
    if (failed(hr)) {
        std::fprintf(stderr, "kyregsvr: %s in '%s' failed with 0x%08X\n", entry, module.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s in '%s' succeeded.\n", entry, module.c_str());
    return 0;
}
