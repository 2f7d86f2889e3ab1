// The viewer's start-up: the hidden owner window, the text-pane factory
// and dialog 107, run in the terminal until the dialog is closed.
#include "Leafglass.h"

#include "ScanRoot.h"

#include "tui/FrontEnd.h"
#include "ui/Services.h"
#include "ui/Ui.h"

using namespace kp::ui;

Leafglass::Leafglass(TextPaneFactory &panes, std::optional<std::string> scanRoot)
    : cPanes(panes), cScanRoot(std::move(scanRoot))
{
}

Leafglass::~Leafglass()
{
    if (cOwner && isWindow(cOwner))
        destroyWindow(cOwner);
    if (cDialog && isWindow(cDialog))
        destroyWindow(cDialog);
}

Dialog *Leafglass::start()
{
    if (!CreateOwnerWindow()) {
        cEnded = true;
        return nullptr;
    }
    if (!cPanes.load()) {
        messageBox(nullptr, "ERROR: Could not load the RICHED32.DLL library.", kLeafglassCaption,
                   MB_OK | MB_ICONERROR);
        destroyWindow(cOwner);
        return nullptr;
    }
    cViewer = std::make_unique<ViewerDialog>(cScanRoot, *cOwner, cPanes);
    cDialog = cViewer->create();
    if (!cDialog) {
        messageBox(cOwner, "ERROR: Could not open this application.", kLeafglassCaption, MB_OK | MB_ICONWARNING);
        postMessage(cOwner, WM_CLOSE);
    }
    return cDialog;
}

// Never shown: it owns the dialog, and its end is the program's.
bool Leafglass::CreateOwnerWindow()
{
    cOwner = createTopLevel<Window>("MainWClass", nullptr, 0, "Pagemoor", 0u, Rect{0, 0, 100, 100});
    cOwner->subclass([this](Window &window, uint32_t message, WPARAM wParam, LPARAM lParam) {
        return OwnerWndProc(window, message, wParam, lParam);
    });
    return isWindow(cOwner);
}

LRESULT Leafglass::OwnerWndProc(Window &window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // Owned windows go with their owner.
        if (cDialog && isWindow(cDialog))
            destroyWindow(cDialog);
        cEnded = true;
        cExitCode = 0;
        return 0;
    }
    return window.defaultProc(message, wParam, lParam);
}

int runLeafglass()
{
    kp::tui::FrontEnd frontEnd;
    if (!frontEnd.open()) {
        // No message box can be shown without a terminal: it goes to
        // standard error.
        messageBox(nullptr, "ERROR: Could not open this application.", kLeafglassCaption, MB_OK | MB_ICONWARNING);
        return 0;
    }
    RichEditPanes panes;
    Leafglass program(panes, GetScanRoot());
    if (Dialog *dialog = program.start())
        frontEnd.run(*dialog);
    pumpUntilIdle();
    return program.exitCode();
}
