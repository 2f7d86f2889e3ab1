#ifndef KY_FORMABOUT_H
#define KY_FORMABOUT_H

#include "ui/Dialog.h"

// The about box: the program's icon, name and version, and OK.
class TFormAbout
{
public:
    enum : int {
        kProductName = 401,
        kVersion = 402,
        kIcon = 403,
        kOKButton = kp::ui::IDOK,
    };

    static kp::ui::DialogTemplate formTemplate();
    // Shows the box modally over `owner` until OK (or Escape).
    static void ShowModal(kp::ui::Window *owner);
    // Fills in the name and version of a created box.
    static void FormCreate(kp::ui::Dialog &form);
};

#endif
