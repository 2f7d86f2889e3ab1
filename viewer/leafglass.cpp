// leafglass: lists the release notes and help files installed around the
// program and shows them. It takes nothing from its command line.
#include "Leafglass.h"

#include "sys/VersionInfo.h"
#include "ui/Services.h"

#include <new>

KP_VERSION_INFO("1.00.09.00", "1.00.09.00", "Kyrandel IDE Document Viewer")

int main()
{
    try {
        return runLeafglass();
    } catch (const std::bad_alloc &) {
        kp::ui::messageBox(nullptr, "ERROR: Could not allocate required memory.", kLeafglassCaption,
                           kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return 0;
    }
}
