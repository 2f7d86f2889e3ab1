#ifndef KY_WINDOWMESSAGES_H
#define KY_WINDOWMESSAGES_H

#include "AsmPorts.h"

#include <string>

// The assembler's error and warning boxes as the window shell shows them:
// modal boxes with one OK button.
class WindowMessages : public MessageSink
{
public:
    void showError(const std::string &text) override;
    void showWarning(const std::string &text) override;
};

#endif
