// CStimCtrlDlg: conversion of a list file (".fsti") naming ".ssti" files.

#include "StimCtrlDlg.h"

#include "TextLine.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <fstream>

namespace ky::stim {

bool CStimCtrlDlg::ConvertFstiFile(const std::string &path, size_t extensionAt)
{
    (void)extensionAt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error openeing file " + path + " for import.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    // A relative entry names a file beside the list, wherever the current
    // folder happens to be.
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    bool result = true;
    std::string line;
    while (ReadTextLine(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const std::string entry = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        const std::string extension = LastExtension(entry);
        if (extension != ".ssti")
            continue;
        const bool absolute = entry[0] == '/' || entry[0] == '\\';
        const std::string listed = absolute ? entry : folder + entry;
        // The first conversion makes its new file the SCL path, so every
        // further file is merged into it.
        result = ConvertSstiFile(listed, listed.size() - extension.size());
        if (!result)
            MessageBox("Failed to convert " + line + ".", kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    }
    return result;
}

} // namespace ky::stim
